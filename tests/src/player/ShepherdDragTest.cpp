#include <gtest/gtest.h>

#include <vector>

#include "engine/haptics/Haptics.h"
#include "tests/src/player/PlayerTestKit.h"
#include "tests/support/InputDriver.h"
#include "tests/support/ScopedScreenSize.h"

namespace meadow {
namespace {

// Pointer drags played through the engine's input, the way a finger or the bot gives them:
// the joystick turns them into steering, the shepherd walks the navigation mesh and a zone on
// its way notices it.
TEST(ShepherdDragTest, ScriptedDragsWalkTheShepherdIntoAZoneAndOut) {
    Joystick::moveVector = {};
    test::ScopedScreenSize screen{1080, 1920};  // full deflection 216 pixels
    test::TestWorld world;
    test::InputDriver input(world);
    test::ShepherdScene scene(world);
    Interactable* zone = scene.AddZone(world, {3, 0, 0}, {2, 2, 2});
    int enters = 0, exits = 0;
    zone->onActorEnter.AddListener([&] { ++enters; });
    zone->onActorExit.AddListener([&] { ++exits; });
    const float step = test::ShepherdScene::kMaxSpeed * world.frameTime();
    world.Step();

    // Right across the screen in ten frames, then held still: 70 held frames, of which the
    // first carries the (zero) direction from before.
    const int start = input.script().frame();
    input.script().PointerDown(start, {540, 600});
    for (int i = 1; i <= 10; ++i) input.script().PointerMove(start + i, {540.f + 30.f * i, 600});
    input.script().PointerUp(start + 71);
    world.Step(72);
    EXPECT_NEAR(scene.position().x, 69 * step, 1e-3f);
    EXPECT_NEAR(scene.position().z, 0.f, 1e-3f);
    EXPECT_NEAR(scene.agent->transform().forward().x, 1.f, 1e-5f);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(zone->currentInteractor(), scene.shepherd);
    EXPECT_FALSE(scene.joystick.container->activeSelf()) << "ring and knob hidden after the release";

    // Released: it stands still.
    const Vec3 stood = scene.position();
    world.Step(10);
    EXPECT_EQ(scene.position(), stood);

    // Down the screen: it turns to world -z at once and walks out of the zone.
    const int f = input.script().frame();
    input.script().PointerDown(f, {300, 1200}).PointerMove(f + 1, {300, 1000}).PointerUp(f + 41);
    world.Step(42);
    EXPECT_NEAR(scene.position().x, stood.x + step, 1e-3f) << "the first held frame carries the last direction";
    EXPECT_NEAR(scene.position().z, -39 * step, 1e-3f);
    EXPECT_NEAR(scene.agent->transform().forward().z, -1.f, 1e-5f);
    EXPECT_EQ(exits, 1);
    int softs = 0;
    for (HapticKind k : world.haptics().played) softs += k == HapticKind::SoftImpact;
    EXPECT_EQ(softs, 2);
    Joystick::moveVector = {};
}

}  // namespace
}  // namespace meadow
