/*
 * Checks how the desktop controls become a steering direction and how they share the shepherd with
 * the on-screen joystick. The first test asks DesktopSteering directly for each mix of keys and
 * stick. The second plays a whole shepherd scene and measures the distance walked, since who
 * steers shows only in the movement. Joystick::moveVector is static and outlives a test, so it is
 * cleared before and after.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/Input.h"
#include "tests/src/player/PlayerTestKit.h"
#include "tests/support/InputDriver.h"
#include "tests/support/ScopedScreenSize.h"

namespace meadow {
namespace {

TEST(DesktopSteeringTest, KeysAndStickGiveAUnitDirectionOrZero) {
    struct Case {
        const char* name;
        std::vector<KeyCode> keys;
        Vec2 stick;  // raw left stick; zero leaves the pad unplugged
        Vec2 direction;
    };
    // One over the square root of two, the share of each axis in a diagonal of length 1.
    const float h = 0.70710678f;
    // Opposite keys cancel before the length is set to 1: W, S and D add up to (1, 0), not to a
    // shortened diagonal. The stick is treated alike, so 0.5 to the right becomes 1, and (-0.6,
    // -0.6) becomes (-h, -h).
    const std::vector<Case> cases = {
        {"nothing held", {}, {}, {0, 0}},
        {"W", {KeyCode::W}, {}, {0, 1}},
        {"up arrow", {KeyCode::UpArrow}, {}, {0, 1}},
        {"A", {KeyCode::A}, {}, {-1, 0}},
        {"S", {KeyCode::S}, {}, {0, -1}},
        {"right arrow", {KeyCode::RightArrow}, {}, {1, 0}},
        {"W and D", {KeyCode::W, KeyCode::D}, {}, {h, h}},
        {"down and left arrows", {KeyCode::DownArrow, KeyCode::LeftArrow}, {}, {-h, -h}},
        {"W and the up arrow count once", {KeyCode::W, KeyCode::UpArrow}, {}, {0, 1}},
        {"A and D cancel", {KeyCode::A, KeyCode::D}, {}, {0, 0}},
        {"W, S and D", {KeyCode::W, KeyCode::S, KeyCode::D}, {}, {1, 0}},
        {"half a stick right is full steering", {}, {0.5f, 0}, {1, 0}},
        {"stick down and left", {}, {-0.6f, -0.6f}, {-h, -h}},
        {"stick inside its dead zone", {}, {0.1f, 0.05f}, {0, 0}},
        {"a key held overrides the stick", {KeyCode::W}, {0.9f, 0}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new world and driver, so no key or pad is carried over from the case
        // before.
        test::TestWorld world;
        test::InputDriver input(world);
        for (KeyCode k : c.keys) input.script().KeyDown(0, k);
        if (c.stick != Vec2{}) input.script().GamepadConnect(0).GamepadLeftStick(0, c.stick);
        // The script takes effect only when a frame is played, so one step must come before the
        // read.
        world.Step();
        const Vec2 d = DesktopSteering::ReadDirection();
        EXPECT_NEAR(d.x, c.direction.x, 1e-5f);
        EXPECT_NEAR(d.y, c.direction.y, 1e-5f);
    }
}

// D is held throughout; a finger drags up the screen in the middle of it.
TEST(DesktopSteeringTest, TheJoystickWinsWhileThePointerWorksIt) {
    Joystick::moveVector = {};
    test::ScopedScreenSize screen{1080, 1920};
    test::TestWorld world;
    test::InputDriver input(world);
    test::ShepherdScene scene(world);
    // The way covered in one frame at full steering, the unit for the distances below.
    const float step = test::ShepherdScene::kMaxSpeed * world.frameTime();
    input.script().KeyDown(0, KeyCode::D);
    world.Step(10);
    const Vec3 afterKeys = scene.position();
    EXPECT_NEAR(afterKeys.x, 10 * step, 1e-3f);
    EXPECT_NEAR(afterKeys.z, 0.f, 1e-4f);

    const int f = input.script().frame();
    // The 300-pixel drag is enough for full deflection, as each frame it steers covers a full
    // step. Of the 22 frames, the press, the first held frame and the release add no way, which
    // leaves 19.
    input.script().PointerDown(f, {500, 500}).PointerMove(f + 1, {500, 800}).PointerUp(f + 21);
    world.Step(22);  // press, 20 held frames, release
    const Vec3 afterDrag = scene.position();
    EXPECT_NEAR(afterDrag.x, afterKeys.x, 1e-4f) << "the keys are ignored from press to release";
    EXPECT_NEAR(afterDrag.z, 19 * step, 1e-3f) << "the first held frame carries the direction from before";
    EXPECT_NEAR(scene.agent->transform().forward().z, 1.f, 1e-5f);

    world.Step(5);
    // D was never released, so the keys take over again without a new press.
    EXPECT_NEAR(scene.position().x, afterDrag.x + 5 * step, 1e-3f) << "the keys steer again";
    EXPECT_NEAR(scene.position().z, afterDrag.z, 1e-4f);
    Joystick::moveVector = {};
}

}  // namespace
}  // namespace meadow
