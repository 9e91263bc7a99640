/*
 * Keeps a timeline of events sorted by frame and feeds it to Input. The constructor and destructor
 * register and unregister the object, and the builder methods all end in At, which inserts an
 * event. Play, run once per input frame, submits whatever is due and then advances the script's
 * own frame counter. The index _next separates played events from waiting ones.
 */
#include "engine/input/ScriptedInput.h"

#include <algorithm>

#include "engine/input/Input.h"

namespace meadow {

ScriptedInput::ScriptedInput() { Input::AddSource(this); }
ScriptedInput::~ScriptedInput() { Input::RemoveSource(this); }

// The frame counter keeps running, so events added afterwards still count from the script's
// creation.
void ScriptedInput::Clear() {
    _events.clear();
    _next = 0;
}

ScriptedInput& ScriptedInput::At(int frame, const InputEvent& event) {
    Timed t{frame, _seq++, event};
    // Keep (frame, seq) order; nothing before `_next` is ever revisited.
    auto it = std::upper_bound(_events.begin() + static_cast<std::ptrdiff_t>(_next), _events.end(), t,
                               [](const Timed& a, const Timed& b) { return a.frame < b.frame; });
    // The search compares frames alone, and upper_bound lands after equal ones, so events of one
    // frame stay in the order added. An event for frame 3 added when the script is at 10 goes
    // ahead of those for later frames and plays next.
    _events.insert(it, t);
    return *this;
}

ScriptedInput& ScriptedInput::PointerDown(int frame, Vec2 p) { return At(frame, InputEvent::PointerDown(p)); }
ScriptedInput& ScriptedInput::PointerUp(int frame, Vec2 p) { return At(frame, InputEvent::PointerUp(p)); }
ScriptedInput& ScriptedInput::PointerUp(int frame) { return At(frame, InputEvent::PointerUpInPlace()); }
ScriptedInput& ScriptedInput::PointerMove(int frame, Vec2 p) { return At(frame, InputEvent::PointerMove(p)); }

ScriptedInput& ScriptedInput::Click(int frame, Vec2 p) {
    PointerDown(frame, p);
    return PointerUp(frame + 1, p);
}

ScriptedInput& ScriptedInput::Drag(int frame, Vec2 from, Vec2 to, int frames) {
    PointerDown(frame, from);
    // A count of 0 or less gives no moves and no division, just a release one frame after the
    // press. With 4, the moves fall on frame + 1 to frame + 4 and the release on frame + 5.
    frames = std::max(frames, 0);
    for (int i = 1; i <= frames; ++i)
        PointerMove(frame + i, from + (to - from) * (static_cast<float>(i) / static_cast<float>(frames)));
    return PointerUp(frame + frames + 1, to);
}

ScriptedInput& ScriptedInput::KeyDown(int frame, KeyCode key) { return At(frame, InputEvent::Key(key, true)); }
ScriptedInput& ScriptedInput::KeyUp(int frame, KeyCode key) { return At(frame, InputEvent::Key(key, false)); }
ScriptedInput& ScriptedInput::KeyPress(int frame, KeyCode key) {
    KeyDown(frame, key);
    return KeyUp(frame + 1, key);
}

ScriptedInput& ScriptedInput::GamepadButtonDown(int frame, GamepadButton b) {
    return At(frame, InputEvent::Button(b, true));
}
ScriptedInput& ScriptedInput::GamepadButtonUp(int frame, GamepadButton b) {
    return At(frame, InputEvent::Button(b, false));
}
ScriptedInput& ScriptedInput::GamepadLeftStick(int frame, Vec2 v) {
    return At(frame, InputEvent::AxisValue(InputEvent::Axis::LeftStick, v));
}
ScriptedInput& ScriptedInput::GamepadConnect(int frame) {
    return At(frame, InputEvent{InputEvent::Kind::GamepadConnected});
}

void ScriptedInput::Play() {
    while (_next < _events.size() && _events[_next].frame <= _frame) {
        InputEvent e = _events[_next++].event;
        Input::Submit(e);
    }
    ++_frame;
    // Played events are never read again. Dropping them once they are half of what is held
    // keeps a script that is fed for hours at the size of what is still to come, and costs
    // at most one move per played event.
    if (_next > 0 && _next * 2 >= _events.size()) {
        // With 10 events held, 5 played triggers the drop while 4 does not.
        _events.erase(_events.begin(), _events.begin() + static_cast<std::ptrdiff_t>(_next));
        _next = 0;
    }
}

} // namespace meadow
