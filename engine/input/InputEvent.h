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
        // The window gained or lost the keyboard and pointer focus.
        FocusGained,
        FocusLost,
    };
    enum class Axis : std::uint8_t { LeftStick, RightStick, LeftTrigger, RightTrigger };
    // Where a change came from; the rules treat every origin alike, a session record keeps it.
    enum class Origin : std::uint8_t { Script, Mouse, Touch, Keyboard, Gamepad, Window };

    Kind kind = Kind::PointerMove;
    Vec2 position;
    KeyCode key = KeyCode::None;
    GamepadButton button = GamepadButton::South;
    Axis axis = Axis::LeftStick;
    Vec2 value;
    // A pointer change without a position leaves the pointer where it is.
    bool hasPosition = true;
    Origin origin = Origin::Script;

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
    InputEvent& From(Origin o) {
        origin = o;
        return *this;
    }
};

} // namespace meadow
