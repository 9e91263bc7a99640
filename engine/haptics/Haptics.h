#pragma once
#include <string_view>
#include <vector>

namespace meadow {

// The short vibration patterns the game can ask for.
enum class HapticKind { Selection, Success, Warning, Failure, LightImpact, MediumImpact, HeavyImpact, SoftImpact };

std::string_view HapticKindName(HapticKind kind);

// Plays one pattern of a kind. Backends: gamepad rumble, a recorder for tests, none.
class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void Play(HapticKind kind) = 0;
};

class NoHaptics final : public Haptics {
public:
    void Play(HapticKind) override {}
};

class RecordingHaptics final : public Haptics {
public:
    void Play(HapticKind kind) override { played.push_back(kind); }
    std::vector<HapticKind> played;
};

// Rumbles the first connected game controller; silently does nothing without one.
class GamepadHaptics final : public Haptics {
public:
    GamepadHaptics();
    ~GamepadHaptics() override;
    void Play(HapticKind kind) override;

private:
    void* _controller = nullptr;
    bool _initialised = false;
};

} // namespace meadow
