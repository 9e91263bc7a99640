#include "tests/support/InputDriver.h"

#include "engine/input/Input.h"
#include "tests/support/TestWorld.h"

namespace meadow::test {

// The world's input phase already begins an input frame; the driver only starts and ends clean.
InputDriver::InputDriver(TestWorld& world) : _world(world) { Input::Reset(); }

InputDriver::~InputDriver() { Input::Reset(); }

void InputDriver::Tap(Vec2 p) {
    _script.Click(_script.frame(), p);
    _world.Step(2);
}

} // namespace meadow::test
