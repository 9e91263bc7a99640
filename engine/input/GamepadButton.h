#pragma once
#include <cstdint>

namespace meadow {

// Buttons of a standard gamepad, named by position so every make maps the same way
// (South is the bottom face button).
enum class GamepadButton : std::uint8_t {
    South, East, West, North,
    Back, Guide, Start,
    LeftStick, RightStick, LeftShoulder, RightShoulder,
    DpadUp, DpadDown, DpadLeft, DpadRight,
    Count
};

inline constexpr int kGamepadButtonCount = static_cast<int>(GamepadButton::Count);

} // namespace meadow
