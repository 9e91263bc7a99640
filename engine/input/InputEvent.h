#pragma once
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/input/GamepadButton.h"
#include "engine/input/KeyCode.h"

namespace meadow {

// One change of an input control, from any source (the OS or a script). Positions are
// pixels from the bottom-left corner of the screen.
struct InputEvent {
    enum class Kind : std::uint8_t {
        PointerDown,
        PointerUp,
        PointerMove,
        KeyDown,
        KeyUp,
        GamepadButtonDown,
        GamepadButtonUp,
        // `axis` says which value changes; `value` holds the new stick (x, y) or trigger (x).
        GamepadAxis,
        GamepadConnected,
        // Releases every button and centres the sticks.
        GamepadDisconnected,
    };
    enum class Axis : std::uint8_t { LeftStick, RightStick, LeftTrigger, RightTrigger };

    Kind kind = Kind::PointerMove;
    Vec2 position;
    KeyCode key = KeyCode::None;
    GamepadButton button = GamepadButton::South;
    Axis axis = Axis::LeftStick;
    Vec2 value;
    // A pointer change without a position leaves the pointer where it is.
    bool hasPosition = true;

    static InputEvent PointerDown(Vec2 p) { return {Kind::PointerDown, p}; }
    static InputEvent PointerUp(Vec2 p) { return {Kind::PointerUp, p}; }
    static InputEvent PointerMove(Vec2 p) { return {Kind::PointerMove, p}; }
    static InputEvent PointerUpInPlace() {
        InputEvent e{Kind::PointerUp};
        e.hasPosition = false;
        return e;
    }
    static InputEvent Key(KeyCode k, bool down) {
        InputEvent e{down ? Kind::KeyDown : Kind::KeyUp};
        e.key = k;
        return e;
    }
    static InputEvent Button(GamepadButton b, bool down) {
        InputEvent e{down ? Kind::GamepadButtonDown : Kind::GamepadButtonUp};
        e.button = b;
        return e;
    }
    static InputEvent AxisValue(Axis a, Vec2 v) {
        InputEvent e{Kind::GamepadAxis};
        e.axis = a;
        e.value = v;
        return e;
    }
};

} // namespace meadow
