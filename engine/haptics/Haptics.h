#pragma once
#include <span>
#include <string_view>
#include <vector>

namespace meadow {

// The short vibration patterns the game can ask for.
enum class HapticKind { Selection, Success, Warning, Failure, LightImpact, MediumImpact, HeavyImpact, SoftImpact };

std::string_view HapticKindName(HapticKind kind);

// A phone vibrator's pattern for a kind, in milliseconds: on, off, on, ... Confirmations are
// one short buzz, a failure three, a warning two; the impacts differ in length alone.
std::span<const int> VibrationPattern(HapticKind kind);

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

#if defined(__EMSCRIPTEN__)
// The browser's vibration (a phone's own vibrator) through the page; where the browser has
// none the page says so once and every pattern is dropped.
class BrowserHaptics final : public Haptics {
public:
    void Play(HapticKind kind) override;
};
#endif

} // namespace meadow
