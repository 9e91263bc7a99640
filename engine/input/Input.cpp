/*
 * Keeps the state of pointer, keys and gamepad for the current frame and answers the game's
 * queries from it. Changes arrive through Submit, from the SDL decoder or a script, and are either
 * applied at once or queued in `pending`. BeginFrame must run once per frame: it clears the
 * one-frame flags, then drains the queue as far as it can, then lets the scripted sources submit.
 * Everything lives in one shared state with no locking, so all calls belong on one thread.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <bitset>
#include <deque>
#include <functional>
#include <vector>

#include "engine/input/ScriptedInput.h"
#include "engine/input/SdlInputDecoder.h"

namespace meadow {

namespace {

struct Buttons {
    // `held` lasts until the release; the other three are true only in the frame of the change,
    // and `changed` is what makes a second change wait.
    bool held = false, down = false, up = false, changed = false;
};

template <std::size_t N>
struct ButtonSet {
    std::bitset<N> held, down, up, changed;
    // Leaves `held` alone, since a button stays down across frames.
    void Roll() {
        down.reset();
        up.reset();
        changed.reset();
    }
};

struct State {
    Buttons pointer;
    Vec2 pointerPosition;
    ButtonSet<kKeyCodeCount> keys;
    ButtonSet<kGamepadButtonCount> pad;
    bool padConnected = false;
    bool focused = true;
    Vec2 leftStick, rightStick;
    float leftTrigger = 0.f, rightTrigger = 0.f;
    float deadZone = 0.2f;
    std::deque<InputEvent> pending;
    // Not owned: a source has to be removed before it dies, or BeginFrame would call into a dead
    // object.
    std::vector<ScriptedInput*> sources;
    std::vector<ScriptedInput*> playing;  // the copy of `sources` a frame walks, kept to reuse
    std::int64_t frames = 0;
    std::function<void(const InputEvent&)> observer;
};

State& S() {
    // Built on first use, so a call made during static initialisation still finds a ready state.
    static State s;
    return s;
}

int KeyIndex(KeyCode k) {
    // Index 0 is refused as well as out-of-range codes, so such a key never reads as held and
    // never sets a bit.
    int i = static_cast<int>(k);
    return i > 0 && i < kKeyCodeCount ? i : -1;
}
int PadIndex(GamepadButton b) {
    int i = static_cast<int>(b);
    return i >= 0 && i < kGamepadButtonCount ? i : -1;
}

// True when applying `e` would be a second change of its control within this frame.
bool MustWait(const State& s, const InputEvent& e) {
    using K = InputEvent::Kind;
    switch (e.kind) {
        // A press waits only if the pointer was released in this same frame. A repeated press
        // while held passes through, because Apply finds nothing to change.
        case K::PointerDown: return !s.pointer.held && s.pointer.changed;
        case K::PointerUp: return s.pointer.held && s.pointer.changed;
        case K::KeyDown:
        case K::KeyUp: {
            int i = KeyIndex(e.key);
            // SetButton ignores an unknown key, so holding it back would only block the queue.
            if (i < 0) return false;
            bool wantHeld = e.kind == K::KeyDown;
            return s.keys.held[i] != wantHeld && s.keys.changed[i];
        }
        case K::GamepadButtonDown:
        case K::GamepadButtonUp: {
            int i = PadIndex(e.button);
            if (i < 0) return false;
            bool wantHeld = e.kind == K::GamepadButtonDown;
            return s.pad.held[i] != wantHeld && s.pad.changed[i];
        }
        case K::GamepadDisconnected:
            // Its releases must not merge with presses of this frame.
            return (s.pad.held & s.pad.changed).any();
        // Moves, axes and focus changes just overwrite a value, so they never wait on their own
        // account, though they can queue behind a change that does.
        default: return false;
    }
}

template <std::size_t N>
void SetButton(ButtonSet<N>& set, int i, bool held) {
    // A repeat of the present state returns here, so it raises no second down or up flag.
    if (i < 0 || set.held[i] == held) return;
    set.held[i] = held;
    set.changed[i] = true;
    (held ? set.down : set.up)[i] = true;
}

void Apply(State& s, const InputEvent& e) {
    using K = InputEvent::Kind;
    switch (e.kind) {
        case K::PointerDown:
            // The position is taken even when the press itself is a repeat and changes nothing
            // else.
            if (e.hasPosition) s.pointerPosition = e.position;
            if (!s.pointer.held) {
                s.pointer.held = s.pointer.down = s.pointer.changed = true;
            }
            break;
        case K::PointerUp:
            if (e.hasPosition) s.pointerPosition = e.position;
            if (s.pointer.held) {
                s.pointer.held = false;
                s.pointer.up = s.pointer.changed = true;
            }
            break;
        case K::PointerMove: s.pointerPosition = e.position; break;
        case K::KeyDown: SetButton(s.keys, KeyIndex(e.key), true); break;
        case K::KeyUp: SetButton(s.keys, KeyIndex(e.key), false); break;
        case K::GamepadButtonDown: SetButton(s.pad, PadIndex(e.button), true); break;
        case K::GamepadButtonUp: SetButton(s.pad, PadIndex(e.button), false); break;
        case K::GamepadAxis:
            switch (e.axis) {
                case InputEvent::Axis::LeftStick: s.leftStick = e.value; break;
                case InputEvent::Axis::RightStick: s.rightStick = e.value; break;
                case InputEvent::Axis::LeftTrigger: s.leftTrigger = math::Clamp01(e.value.x); break;
                case InputEvent::Axis::RightTrigger: s.rightTrigger = math::Clamp01(e.value.x); break;
            }
            break;
        case K::GamepadConnected: s.padConnected = true; break;
        case K::GamepadDisconnected:
            s.padConnected = false;
            // Going through SetButton gives each button still held its up flag, so the game sees
            // the release.
            for (int i = 0; i < kGamepadButtonCount; ++i) SetButton(s.pad, i, false);
            s.leftStick = s.rightStick = Vec2{};
            s.leftTrigger = s.rightTrigger = 0.f;
            break;
        case K::FocusGained: s.focused = true; break;
        case K::FocusLost: s.focused = false; break;
    }
}

// Keeps the direction and rescales the length. With a dead zone of 0.2, a length of 0.6 becomes
// (0.6 - 0.2) / 0.8 = 0.5; a corner reading of (1, 1), about 1.41 long, is cut to 1.
Vec2 DeadZoned(Vec2 v, float dz) {
    float m = v.magnitude();
    if (m <= dz || m <= 0.f) return {};
    float scaled = std::min(1.f, (m - dz) / (1.f - dz));
    return v * (scaled / m);
}

} // namespace

bool Input::GetPointerDown() { return S().pointer.down; }
bool Input::GetPointer() { return S().pointer.held; }
bool Input::GetPointerUp() { return S().pointer.up; }
Vec2 Input::pointerPosition() { return S().pointerPosition; }

bool Input::GetKey(KeyCode key) {
    int i = KeyIndex(key);
    return i >= 0 && S().keys.held[i];
}
bool Input::GetKeyDown(KeyCode key) {
    int i = KeyIndex(key);
    return i >= 0 && S().keys.down[i];
}
bool Input::GetKeyUp(KeyCode key) {
    int i = KeyIndex(key);
    return i >= 0 && S().keys.up[i];
}
bool Input::anyKey() { return S().keys.held.any(); }
bool Input::anyKeyDown() { return S().keys.down.any(); }

bool Input::gamepadConnected() { return S().padConnected; }
bool Input::hasFocus() { return S().focused; }
Vec2 Input::gamepadLeftStick() { return DeadZoned(S().leftStick, S().deadZone); }
Vec2 Input::gamepadRightStick() { return DeadZoned(S().rightStick, S().deadZone); }
float Input::gamepadLeftTrigger() { return S().leftTrigger; }
float Input::gamepadRightTrigger() { return S().rightTrigger; }
bool Input::GetGamepadButton(GamepadButton b) {
    int i = PadIndex(b);
    return i >= 0 && S().pad.held[i];
}
bool Input::GetGamepadButtonDown(GamepadButton b) {
    int i = PadIndex(b);
    return i >= 0 && S().pad.down[i];
}
bool Input::GetGamepadButtonUp(GamepadButton b) {
    int i = PadIndex(b);
    return i >= 0 && S().pad.up[i];
}
float Input::stickDeadZone() { return S().deadZone; }
// The upper bound keeps the divisor 1 - dz in DeadZoned well away from zero.
void Input::SetStickDeadZone(float deadZone) { S().deadZone = math::Clamp(deadZone, 0.f, 0.95f); }

void Input::BeginFrame() {
    State& s = S();
    ++s.frames;
    // Cleared before the queue is drained, since MustWait reads `changed` and last frame's flags
    // would hold everything back again.
    s.pointer.down = s.pointer.up = s.pointer.changed = false;
    s.keys.Roll();
    s.pad.Roll();
    // Oldest first; stop at the first change that must wait again, to keep the order.
    while (!s.pending.empty() && !MustWait(s, s.pending.front())) {
        // A tap inside one frame has its down applied at once and its up queued; here, one frame
        // later, the up is applied. A second queued tap then stops at its down until the frame
        // after.
        Apply(s, s.pending.front());
        s.pending.pop_front();
    }
    // A source may remove itself while playing: walk a copy.
    s.playing.assign(s.sources.begin(), s.sources.end());
    // The lookup skips a source that an earlier one removed during this walk.
    for (ScriptedInput* src : s.playing)
        if (std::find(s.sources.begin(), s.sources.end(), src) != s.sources.end()) src->Play();
}

void Input::Submit(const InputEvent& event) {
    State& s = S();
    if (s.observer) s.observer(event);
    // A free control still queues while anything is waiting. For down, up and move in one frame,
    // the up waits and the move waits behind it, so the release is not seen at a later position.
    if (s.pending.empty() && !MustWait(s, event))
        Apply(s, event);
    else
        s.pending.push_back(event);
}

void Input::HandleSdlEvent(const void* sdlEvent) { SdlInputDecoder::Decode(sdlEvent); }

void Input::Reset() {
    State& s = S();
    // Taken out first, because assigning a fresh State would drop the registrations along with the
    // rest.
    std::vector<ScriptedInput*> sources = std::move(s.sources);
    auto observer = std::move(s.observer);
    float dz = s.deadZone;
    s = State{};
    s.sources = std::move(sources);
    s.observer = std::move(observer);
    s.deadZone = dz;
    // The decoder remembers who holds the pointer; left as it was, it would refuse the next press
    // from anyone else.
    SdlInputDecoder::Reset();
}

std::int64_t Input::frameCount() { return S().frames; }
void Input::SetSubmitObserver(std::function<void(const InputEvent&)> observer) { S().observer = std::move(observer); }
int Input::pendingCount() { return static_cast<int>(S().pending.size()); }

void Input::AddSource(ScriptedInput* source) {
    auto& v = S().sources;
    // Adding a source twice has no effect, so it plays once per frame.
    if (std::find(v.begin(), v.end(), source) == v.end()) v.push_back(source);
}
void Input::RemoveSource(ScriptedInput* source) { std::erase(S().sources, source); }

} // namespace meadow
