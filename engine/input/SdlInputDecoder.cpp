/*
 * Translates SDL events into InputEvents, in the game's own key codes, button names and
 * bottom-left pixel coordinates, and submits them to Input. A small shared state remembers what
 * single events don't tell: which device holds the pointer, which finger, which controller is open
 * and where both its sticks stand. The pointer belongs to whichever of mouse or finger pressed
 * first, and presses from others are dropped until it is released. Losing the window focus
 * releases the pointer and the held keys, because their real releases may go to another window.
 */
#include "engine/input/SdlInputDecoder.h"

#include <SDL.h>

#include "engine/core/Screen.h"
#include "engine/input/Input.h"

namespace meadow {

namespace {

// Whoever presses while this is None takes the pointer; only that owner's release, a focus loss or
// a Reset gives it back.
enum class PointerOwner { None, Mouse, Finger };

constexpr InputEvent::Origin kMouse = InputEvent::Origin::Mouse;
constexpr InputEvent::Origin kTouch = InputEvent::Origin::Touch;
constexpr InputEvent::Origin kPad = InputEvent::Origin::Gamepad;

struct DecoderState {
    PointerOwner owner = PointerOwner::None;
    // Means something only while the owner is Finger; 0 can be a real finger id, so test the owner
    // first.
    SDL_FingerID finger = 0;
    SDL_GameController* pad = nullptr;
    // SDL's instance id of the open controller, which its later events carry; -1 matches none.
    SDL_JoystickID padId = -1;
    // SDL reports one axis per event while an InputEvent carries the whole stick, so the other
    // axis is remembered here.
    Vec2 leftStick, rightStick;
};

DecoderState& D() {
    static DecoderState d;
    return d;
}

// Window coordinates (top-left origin, in window points) to drawable pixels from the
// bottom-left corner; on a high-density display the two differ.
Vec2 MouseToPixels(Uint32 windowId, int x, int y) {
    // Used as they are when the window is unknown or reports an empty size: no scaling, and the
    // height from Screen.
    float sx = 1.f, sy = 1.f;
    float height = static_cast<float>(Screen::height());
    if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
        int ww = 0, wh = 0, dw = 0, dh = 0;
        SDL_GetWindowSize(w, &ww, &wh);
        SDL_GL_GetDrawableSize(w, &dw, &dh);
        if (ww > 0 && wh > 0 && dw > 0 && dh > 0) {
            // A 540x960 window with a 1080x1920 drawable gives a scale of 2 both ways, so a click
            // at (100, 200) becomes (200, 1920 - 400) = (200, 1520).
            sx = static_cast<float>(dw) / static_cast<float>(ww);
            sy = static_cast<float>(dh) / static_cast<float>(wh);
            height = static_cast<float>(dh);
        }
    }
    return {static_cast<float>(x) * sx, height - static_cast<float>(y) * sy};
}

// Touch coordinates are normalised to the window, top-left origin.
Vec2 FingerToPixels(float x, float y) {
    // On a 540x960 screen, a touch at (0.5, 0.25), a quarter of the way down, becomes (270, 720).
    return {x * static_cast<float>(Screen::width()), (1.f - y) * static_cast<float>(Screen::height())};
}

KeyCode MapKey(SDL_Keycode k) {
    // These four ranges map by offset, so KeyCode must list its letters, digits, function keys and
    // keypad digits consecutively, in SDL's order.
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (k - SDLK_KP_1));
    switch (k) {
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_RETURN: return KeyCode::Return;
        case SDLK_ESCAPE: return KeyCode::Escape;
        case SDLK_AC_BACK: return KeyCode::Escape;  // a phone's back key means what Escape does
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_DELETE: return KeyCode::Delete;
        case SDLK_INSERT: return KeyCode::Insert;
        case SDLK_HOME: return KeyCode::Home;
        case SDLK_END: return KeyCode::End;
        case SDLK_PAGEUP: return KeyCode::PageUp;
        case SDLK_PAGEDOWN: return KeyCode::PageDown;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LALT: return KeyCode::LeftAlt;
        case SDLK_RALT: return KeyCode::RightAlt;
        case SDLK_MINUS: return KeyCode::Minus;
        case SDLK_EQUALS: return KeyCode::Equals;
        case SDLK_COMMA: return KeyCode::Comma;
        case SDLK_PERIOD: return KeyCode::Period;
        case SDLK_SLASH: return KeyCode::Slash;
        case SDLK_BACKSLASH: return KeyCode::Backslash;
        case SDLK_SEMICOLON: return KeyCode::Semicolon;
        case SDLK_QUOTE: return KeyCode::Quote;
        case SDLK_LEFTBRACKET: return KeyCode::LeftBracket;
        case SDLK_RIGHTBRACKET: return KeyCode::RightBracket;
        case SDLK_BACKQUOTE: return KeyCode::BackQuote;
        // Apart from the keypad range above, because SDL numbers keypad 0 after 9 rather than
        // before 1.
        case SDLK_KP_0: return KeyCode::Keypad0;
        case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
        case SDLK_KP_PLUS: return KeyCode::KeypadPlus;
        case SDLK_KP_MINUS: return KeyCode::KeypadMinus;
        case SDLK_KP_MULTIPLY: return KeyCode::KeypadMultiply;
        case SDLK_KP_DIVIDE: return KeyCode::KeypadDivide;
        case SDLK_KP_PERIOD: return KeyCode::KeypadPeriod;
        // Decode drops None, so an unmapped key never reaches Input.
        default: return KeyCode::None;
    }
}

// On false `out` is left untouched, so the caller must not read it.
bool MapPadButton(Uint8 b, GamepadButton& out) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: out = GamepadButton::South; return true;
        case SDL_CONTROLLER_BUTTON_B: out = GamepadButton::East; return true;
        case SDL_CONTROLLER_BUTTON_X: out = GamepadButton::West; return true;
        case SDL_CONTROLLER_BUTTON_Y: out = GamepadButton::North; return true;
        case SDL_CONTROLLER_BUTTON_BACK: out = GamepadButton::Back; return true;
        case SDL_CONTROLLER_BUTTON_GUIDE: out = GamepadButton::Guide; return true;
        case SDL_CONTROLLER_BUTTON_START: out = GamepadButton::Start; return true;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: out = GamepadButton::LeftStick; return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: out = GamepadButton::RightStick; return true;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: out = GamepadButton::LeftShoulder; return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: out = GamepadButton::RightShoulder; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: out = GamepadButton::DpadUp; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = GamepadButton::DpadDown; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = GamepadButton::DpadLeft; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = GamepadButton::DpadRight; return true;
        default: return false;
    }
}

// The range is lopsided, -32768 to 32767; a divisor for each side makes both ends land exactly on
// -1 and 1.
float AxisValue(Sint16 v) { return v < 0 ? static_cast<float>(v) / 32768.f : static_cast<float>(v) / 32767.f; }

// Submits the releases that the window may never receive. Gamepad buttons are not touched here.
void ReleaseEverything() {
    DecoderState& d = D();
    // No event supplies a position at this point, so the pointer is released where it last was.
    if (d.owner != PointerOwner::None) Input::Submit(InputEvent::PointerUpInPlace().From(InputEvent::Origin::Window));
    d.owner = PointerOwner::None;
    // The decoder keeps no key state of its own and asks Input which keys are held. Counting
    // starts at 1 because Input refuses index 0.
    for (int i = 1; i < kKeyCodeCount; ++i)
        if (Input::GetKey(static_cast<KeyCode>(i))) Input::Submit(InputEvent::Key(static_cast<KeyCode>(i), false).From(InputEvent::Origin::Window));
}

} // namespace

// Called by Input::Reset. The controller and its id are kept, so events from the open device are
// still recognised afterwards.
void SdlInputDecoder::Reset() {
    DecoderState& d = D();
    d.owner = PointerOwner::None;
    d.finger = 0;
    d.leftStick = d.rightStick = Vec2{};
}

void SdlInputDecoder::Decode(const void* sdlEvent) {
    if (!sdlEvent) return;
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    DecoderState& d = D();
    // Controllers announce themselves only once their subsystem runs; the platform starts
    // video, so start it beside video the first time events flow.
    static bool padsStarted = false;
    // Checked on each event until video is up, then done once for the life of the process.
    if (!padsStarted && SDL_WasInit(SDL_INIT_VIDEO)) {
        // Set before the attempt, so a failed start is not repeated with every event.
        padsStarted = true;
        // Another user, such as GamepadHaptics, may have started it already.
        if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // A mouse press that SDL makes up from a touch could otherwise claim the pointer as
            // Mouse and shut out the finger itself.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            // A click while a finger is down is ignored, and so is its release, since the owner is
            // not Mouse.
            if (d.owner != PointerOwner::None) break;
            d.owner = PointerOwner::Mouse;
            Input::Submit(InputEvent::PointerDown(MouseToPixels(e.button.windowID, e.button.x, e.button.y)).From(kMouse));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            // After a focus loss has already released the pointer, the owner is None and a late
            // button-up stops here.
            if (d.owner != PointerOwner::Mouse) break;
            d.owner = PointerOwner::None;
            Input::Submit(InputEvent::PointerUp(MouseToPixels(e.button.windowID, e.button.x, e.button.y)).From(kMouse));
            break;
        case SDL_MOUSEMOTION:
            // A hovering mouse moves the pointer too; a finger that holds it does not yield.
            if (e.motion.which == SDL_TOUCH_MOUSEID || d.owner == PointerOwner::Finger) break;
            Input::Submit(InputEvent::PointerMove(MouseToPixels(e.motion.windowID, e.motion.x, e.motion.y)).From(kMouse));
            break;
        case SDL_FINGERDOWN:
            if (d.owner != PointerOwner::None) break;
            d.owner = PointerOwner::Finger;
            // Ties the pointer to this finger: a second one touching, moving or lifting meanwhile
            // changes nothing.
            d.finger = e.tfinger.fingerId;
            Input::Submit(InputEvent::PointerDown(FingerToPixels(e.tfinger.x, e.tfinger.y)).From(kTouch));
            break;
        case SDL_FINGERMOTION:
            if (d.owner != PointerOwner::Finger || e.tfinger.fingerId != d.finger) break;
            Input::Submit(InputEvent::PointerMove(FingerToPixels(e.tfinger.x, e.tfinger.y)).From(kTouch));
            break;
        case SDL_FINGERUP:
            // Only the finger that pressed can release; if a second finger lifts first, the
            // pointer stays down.
            if (d.owner != PointerOwner::Finger || e.tfinger.fingerId != d.finger) break;
            d.owner = PointerOwner::None;
            Input::Submit(InputEvent::PointerUp(FingerToPixels(e.tfinger.x, e.tfinger.y)).From(kTouch));
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is not a change. Input would ignore a repeated down for a held key, but
            // the submit observer would still be told of it, and a key released by a focus loss
            // would go down again.
            if (e.key.repeat) break;
            KeyCode k = MapKey(e.key.keysym.sym);
            if (k != KeyCode::None) Input::Submit(InputEvent::Key(k, e.type == SDL_KEYDOWN).From(InputEvent::Origin::Keyboard));
            break;
        }
        case SDL_WINDOWEVENT:
            // Releases that happen while another window has focus never reach us.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                Input::Submit(InputEvent{InputEvent::Kind::FocusLost}.From(InputEvent::Origin::Window));
                ReleaseEverything();
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                Input::Submit(InputEvent{InputEvent::Kind::FocusGained}.From(InputEvent::Origin::Window));
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // One controller at a time: others that arrive while one is open are ignored.
            if (d.pad) break;
            // For an added device `which` is a device index, but in the removal, axis and button
            // events it is an instance id, hence the conversion stored in `padId`.
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                d.pad = pad;
                d.padId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
                Input::Submit(InputEvent{InputEvent::Kind::GamepadConnected}.From(kPad));
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (!d.pad || e.cdevice.which != d.padId) break;
            SDL_GameControllerClose(d.pad);
            d.pad = nullptr;
            d.padId = -1;
            // Otherwise the next controller's first one-axis event would carry the old one's other
            // axis along.
            d.leftStick = d.rightStick = Vec2{};
            Input::Submit(InputEvent{InputEvent::Kind::GamepadDisconnected}.From(kPad));
            break;
        case SDL_CONTROLLERAXISMOTION: {
            // Only the open controller is heard; input from a second one is dropped here.
            if (!d.pad || e.caxis.which != d.padId) break;
            float v = AxisValue(e.caxis.value);
            using A = InputEvent::Axis;
            switch (e.caxis.axis) {
                // SDL's stick y grows downwards; ours grows upwards.
                case SDL_CONTROLLER_AXIS_LEFTX: d.leftStick.x = v; Input::Submit(InputEvent::AxisValue(A::LeftStick, d.leftStick).From(kPad)); break;
                // A stick pushed fully up reads -32768, which AxisValue makes -1 and the minus
                // sign turns into +1.
                case SDL_CONTROLLER_AXIS_LEFTY: d.leftStick.y = -v; Input::Submit(InputEvent::AxisValue(A::LeftStick, d.leftStick).From(kPad)); break;
                case SDL_CONTROLLER_AXIS_RIGHTX: d.rightStick.x = v; Input::Submit(InputEvent::AxisValue(A::RightStick, d.rightStick).From(kPad)); break;
                case SDL_CONTROLLER_AXIS_RIGHTY: d.rightStick.y = -v; Input::Submit(InputEvent::AxisValue(A::RightStick, d.rightStick).From(kPad)); break;
                // SDL's triggers run from 0 to 32767, so `v` is already 0 to 1 and travels in x
                // alone.
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT: Input::Submit(InputEvent::AxisValue(A::LeftTrigger, {v, 0.f}).From(kPad)); break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: Input::Submit(InputEvent::AxisValue(A::RightTrigger, {v, 0.f}).From(kPad)); break;
                default: break;
            }
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            if (!d.pad || e.cbutton.which != d.padId) break;
            GamepadButton b;
            // `b` is set only when the mapping succeeds; a button outside the standard set is
            // dropped without being read.
            if (MapPadButton(e.cbutton.button, b)) Input::Submit(InputEvent::Button(b, e.type == SDL_CONTROLLERBUTTONDOWN).From(kPad));
            break;
        }
        default: break;
    }
}

} // namespace meadow
