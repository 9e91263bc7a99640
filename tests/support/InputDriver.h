#pragma once
#include "engine/core/Math.h"
#include "engine/input/ScriptedInput.h"

namespace meadow::test {

class TestWorld;

// Plays scripted input into a TestWorld (whose input phase begins each input frame): the
// script's frame 0 is the world's next frame. Input starts and ends clean.
class InputDriver {
public:
    explicit InputDriver(TestWorld& world);
    ~InputDriver();
    InputDriver(const InputDriver&) = delete;
    InputDriver& operator=(const InputDriver&) = delete;

    ScriptedInput& script() { return _script; }
    // Pointer down in the next frame and up in the one after, at one screen point; runs
    // both frames.
    void Tap(Vec2 screenPoint);

private:
    TestWorld& _world;
    ScriptedInput _script;
};

} // namespace meadow::test
