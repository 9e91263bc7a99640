#include "tests/support/InputDriver.h"

#include "engine/input/Input.h"
#include "tests/support/TestWorld.h"

namespace meadow::test {

InputDriver::InputDriver(TestWorld& world) : _world(world) {
    Input::Reset();
    _world.loop().pollInput = [] { Input::BeginFrame(); };
}

InputDriver::~InputDriver() {
    _world.loop().pollInput = nullptr;
    Input::Reset();
}

void InputDriver::Tap(Vec2 p) {
    _script.Click(_script.frame(), p);
    _world.Step(2);
}

} // namespace meadow::test
