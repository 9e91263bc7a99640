/*
 * Turns a haptic kind into a name, a phone vibration pattern or a gamepad rumble, each through its
 * own switch, so a new kind needs a case in all three. The gamepad backend starts SDL's controller
 * subsystem when built, opens a controller on the first Play that finds one, and keeps that handle
 * until it is destroyed.
 */
#include "engine/haptics/Haptics.h"

#include <SDL.h>

#include <cstdint>

namespace meadow {

std::string_view HapticKindName(HapticKind kind) {
    switch (kind) {
        case HapticKind::Selection: return "selection";
        case HapticKind::Success: return "success";
        case HapticKind::Warning: return "warning";
        case HapticKind::Failure: return "failure";
        case HapticKind::LightImpact: return "light";
        case HapticKind::MediumImpact: return "medium";
        case HapticKind::HeavyImpact: return "heavy";
        case HapticKind::SoftImpact: return "soft";
    }
    return "unknown";
}

std::span<const int> VibrationPattern(HapticKind kind) {
    // Static storage, because the returned span only points at these arrays and would dangle if
    // they lived on the stack.
    static constexpr int selection[] = {10};
    static constexpr int success[] = {20, 60, 40};
    static constexpr int warning[] = {40, 80, 40};
    static constexpr int failure[] = {50, 50, 50, 50, 80};
    static constexpr int light[] = {15};
    static constexpr int medium[] = {30};
    static constexpr int heavy[] = {50};
    static constexpr int soft[] = {25};
    switch (kind) {
        case HapticKind::Selection: return selection;
        case HapticKind::Success: return success;
        case HapticKind::Warning: return warning;
        case HapticKind::Failure: return failure;
        case HapticKind::LightImpact: return light;
        case HapticKind::MediumImpact: return medium;
        case HapticKind::HeavyImpact: return heavy;
        case HapticKind::SoftImpact: return soft;
    }
    return selection;
}

GamepadHaptics::GamepadHaptics() {
    // SDL counts the starts of a subsystem, so the destructor quits it once, and only if this
    // start succeeded.
    _initialised = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

GamepadHaptics::~GamepadHaptics() {
    // The handle belongs to the subsystem, so it is closed before that is quit.
    if (_controller) SDL_GameControllerClose(static_cast<SDL_GameController*>(_controller));
    if (_initialised) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void GamepadHaptics::Play(HapticKind kind) {
    if (!_initialised) return;
    // Searched again on each call until one opens, so a controller plugged in later is still
    // found.
    if (!_controller) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_IsGameController(i)) {
                _controller = SDL_GameControllerOpen(i);
                break;
            }
        if (!_controller) return;
    }
    // Low and high frequency motor strengths and a duration per pattern.
    struct Pattern {
        // Full strength is 0xFFFF, so Success, with 0x4000 and 0x8000, runs at about a quarter and
        // a half.
        std::uint16_t low, high;
        std::uint32_t ms;
    };
    Pattern p{};
    switch (kind) {
        case HapticKind::Selection: p = {0x2000, 0x4000, 20}; break;
        case HapticKind::Success: p = {0x4000, 0x8000, 80}; break;
        case HapticKind::Warning: p = {0x6000, 0x6000, 120}; break;
        case HapticKind::Failure: p = {0xA000, 0x4000, 200}; break;
        case HapticKind::LightImpact: p = {0x3000, 0x2000, 30}; break;
        case HapticKind::MediumImpact: p = {0x7000, 0x4000, 45}; break;
        case HapticKind::HeavyImpact: p = {0xC000, 0x6000, 60}; break;
        case HapticKind::SoftImpact: p = {0x2800, 0x0800, 50}; break;
    }
    SDL_GameControllerRumble(static_cast<SDL_GameController*>(_controller), p.low, p.high, p.ms);
}

} // namespace meadow
