#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/InputEvent.h"

namespace meadow {

// A timeline of input changes played into Input, for tests and bots. Frames count input
// frames from the moment the script is made: frame 0 is the next frame that begins, 1 the
// one after, and so on. The events of a frame are played in the order they were added,
// through the same rules as OS input (a second change of a control within one frame
// waits for the next). Events scheduled for a frame that has already passed play at the
// next frame. Registered with Input while alive.
class ScriptedInput {
public:
    ScriptedInput();
    ~ScriptedInput();
    ScriptedInput(const ScriptedInput&) = delete;
    ScriptedInput& operator=(const ScriptedInput&) = delete;

    // The frame that begins next, in this script's count.
    int frame() const { return _frame; }
    // True once every scheduled event has been played.
    bool finished() const { return _next >= _events.size(); }
    void Clear();

    ScriptedInput& At(int frame, const InputEvent& event);

    ScriptedInput& PointerDown(int frame, Vec2 position);
    ScriptedInput& PointerUp(int frame, Vec2 position);
    // Releases wherever the pointer is when the frame comes.
    ScriptedInput& PointerUp(int frame);
    ScriptedInput& PointerMove(int frame, Vec2 position);
    // Down at `frame`, up at `frame + 1`, both at `position`.
    ScriptedInput& Click(int frame, Vec2 position);
    // Down at `from` on `frame`, then one move per frame along the straight line, reaching
    // `to` on `frame + frames`; released there on the frame after.
    ScriptedInput& Drag(int frame, Vec2 from, Vec2 to, int frames);

    ScriptedInput& KeyDown(int frame, KeyCode key);
    ScriptedInput& KeyUp(int frame, KeyCode key);
    // Down at `frame`, up at `frame + 1`.
    ScriptedInput& KeyPress(int frame, KeyCode key);

    ScriptedInput& GamepadButtonDown(int frame, GamepadButton button);
    ScriptedInput& GamepadButtonUp(int frame, GamepadButton button);
    ScriptedInput& GamepadLeftStick(int frame, Vec2 value);
    ScriptedInput& GamepadConnect(int frame);

private:
    friend class Input;
    // Called by Input::BeginFrame.
    void Play();

    struct Timed {
        int frame;
        std::uint64_t seq;
        InputEvent event;
    };
    std::vector<Timed> _events;  // sorted by (frame, seq); the first `_next` are played
    std::size_t _next = 0;
    std::uint64_t _seq = 0;
    int _frame = 0;
};

} // namespace meadow
