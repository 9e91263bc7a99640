#pragma once
#include <cstdint>
#include <functional>

#include "engine/core/Math.h"
#include "engine/input/GamepadButton.h"
#include "engine/input/InputEvent.h"
#include "engine/input/KeyCode.h"

namespace meadow {

class ScriptedInput;

// What the player does this frame. The primary pointer is mouse button 0 or the first
// finger on a touch screen, whichever went down first; its position is in pixels from
// the bottom-left corner of the screen.
//
// Every press and every release shows for exactly one frame. When a control changes
// twice within one frame (a tap shorter than a frame), the second change waits for the
// next frame, so a press is never lost: down shows in one frame and up in the next.
// Changes are applied in the order they happened, so one that waits holds back the
// changes that came after it.
class Input {
public:
    // --- Primary pointer ---------------------------------------------------------------
    // Went down this frame.
    static bool GetPointerDown();
    // Is down (the press frame included, the release frame not).
    static bool GetPointer();
    // Went up this frame.
    static bool GetPointerUp();
    static Vec2 pointerPosition();

    // --- Keys --------------------------------------------------------------------------
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool anyKey();
    static bool anyKeyDown();

    // --- Gamepad (the first one connected) ---------------------------------------------
    static bool gamepadConnected();
    // (x right, y up), length at most 1, with a radial dead zone.
    static Vec2 gamepadLeftStick();
    static Vec2 gamepadRightStick();
    // 0 released to 1 fully pulled.
    static float gamepadLeftTrigger();
    static float gamepadRightTrigger();
    static bool GetGamepadButton(GamepadButton button);
    static bool GetGamepadButtonDown(GamepadButton button);
    static bool GetGamepadButtonUp(GamepadButton button);
    // Stick values below this length read as zero; the rest is rescaled to start at 0.
    static float stickDeadZone();
    static void SetStickDeadZone(float deadZone);

    // False after the window lost the focus, until it gains it again.
    static bool hasFocus();

    // --- Feeding -----------------------------------------------------------------------
    // Starts a frame: this frame's presses and releases become last frame's, changes that
    // waited for this frame are applied, then the scripted sources play this frame's events.
    // The frame loop calls it in its input phase, before the OS events are pumped.
    static void BeginFrame();
    // Decodes one SDL_Event (passed opaquely so SDL stays out of this header). Mouse events
    // that SDL makes up from touches are ignored: the touch itself drives the pointer.
    static void HandleSdlEvent(const void* sdlEvent);
    // Applies a change now, or on a later frame if the control already changed this frame.
    static void Submit(const InputEvent& event);
    // Told of every change submitted, from any source, before it is applied or set waiting:
    // what a session recorder writes. One observer; an empty function removes it.
    static void SetSubmitObserver(std::function<void(const InputEvent&)> observer);
    // Forgets every state, every waiting change and the frame count (tests, scene resets).
    // Scripted sources and the observer stay registered.
    static void Reset();
    // Input frames begun since the start (or the last Reset).
    static std::int64_t frameCount();
    // Changes still waiting for a later frame.
    static int pendingCount();

private:
    friend class ScriptedInput;
    static void AddSource(ScriptedInput* source);
    static void RemoveSource(ScriptedInput* source);
};

} // namespace meadow
