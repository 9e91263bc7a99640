/*
 * Checks the events a joystick raises, and where its ring and knob end up, by playing scripted
 * pointer input through the engine. The tests build a world, an input driver and a joystick rig,
 * script presses, moves and releases by frame number, step the world and then read what the rig's
 * recorder collected. Fixed mode reports the finger's offset from the press point as a share of a
 * travel radius, while dynamic mode reports a unit direction from an origin that trails the
 * finger. That direction lives in the static Joystick::moveVector, so it passes from one press to
 * the next and even from one world to another.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/Input.h"
#include "tests/src/player/PlayerTestKit.h"
#include "tests/support/InputDriver.h"
#include "tests/support/ScopedScreenSize.h"

namespace meadow {
namespace {

using test::DragRecord;
using Kind = test::DragRecord::Kind;

// Compares the axes separately, so a failure shows which one is off. Callers pass a looser
// tolerance for screen positions, where values in the hundreds of pixels leave a float less
// precision than deflections between -1 and 1.
void ExpectVec(Vec2 got, Vec2 want, const char* what, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
}

// A 1080 x 1920 screen: the reference canvas scales by 2, and dynamic full deflection
// (0.2 of the width) is 216 pixels.
class JoystickTest : public ::testing::Test {
protected:
    // The direction is static and survives the joystick that set it. Without this reset, and the
    // one in TearDown, the first held frame of a dynamic press could carry a direction left by an
    // earlier test.
    void SetUp() override { Joystick::moveVector = {}; }
    void TearDown() override { Joystick::moveVector = {}; }
    test::ScopedScreenSize screen{1080, 1920};
};

// The offset is divided by the radius and its length is capped at 1. For example {-30, 40} is 50
// pixels long and gives {-0.3, 0.4} over 100 pixels, while {0, -500} is cut to {0, -1} with the
// knob held 100 pixels below the press point.
TEST_F(JoystickTest, FixedModeScalesTheOffsetToTheTravelRadius) {
    struct Case {
        const char* name;
        Vec2 offset;  // finger from the press point, pixels
        Vec2 value;   // what onDrag carries
        Vec2 knob;    // knob from the press point
    };
    // _maxLength 50 canvas units is 100 pixels.
    const std::vector<Case> cases = {
        {"on the press point", {0, 0}, {0, 0}, {0, 0}},
        {"half the radius right", {50, 0}, {0.5f, 0}, {50, 0}},
        {"the radius right", {100, 0}, {1, 0}, {100, 0}},
        {"twice the radius right", {200, 0}, {1, 0}, {100, 0}},
        {"half the radius up and left", {-30, 40}, {-0.3f, 0.4f}, {-30, 40}},
        {"far down", {0, -500}, {0, -1}, {0, -100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case makes script frame 0 the first frame stepped and starts the
        // recorder empty, so the records can be checked by index.
        test::TestWorld world;
        test::InputDriver input(world);
        test::JoystickRig rig(world, false, 50.f);
        const Vec2 press{400, 600};
        input.script().PointerDown(0, press).PointerMove(1, press + c.offset).PointerUp(3);
        world.Step(4);

        const auto& r = rig.recorder.records;
        ASSERT_EQ(r.size(), 4u);
        EXPECT_EQ(r[0].kind, Kind::Start);
        ExpectVec(r[0].value, {0, 0}, "start");
        // The finger moves on frame 1 and rests on frame 2, yet both raise a drag: drags follow
        // held frames, not movement.
        for (int i : {1, 2}) {
            EXPECT_EQ(r[i].kind, Kind::Drag);
            EXPECT_EQ(r[i].frame, r[0].frame + i);
            ExpectVec(r[i].value, c.value, "drag");
        }
        EXPECT_EQ(r[3].kind, Kind::End);
        EXPECT_EQ(r[3].frame, r[0].frame + 3) << "the release frame raises no drag";
        ExpectVec(r[3].value, {0, 0}, "end");

        // These positions are read after the release frame, so they also show that letting go does
        // not send the ring or the knob elsewhere.
        const Vec3 ring = rig.ring->transform().position(), knob = rig.knob->transform().position();
        ExpectVec({ring.x, ring.y}, press, "ring stays on the press point");
        ExpectVec({knob.x, knob.y}, press + c.knob, "knob follows within the radius", 1e-3f);
        EXPECT_FLOAT_EQ(knob.z, 0.f);
    }
}

// The radius is given in canvas units and turned into pixels in place, in _maxLength itself. With
// 50 units that is 100 pixels at scale 2 and 50 at scale 1; scaling again on re-enabling would
// give 200 on the larger screen.
TEST_F(JoystickTest, TravelRadiusIsScaledOnceByTheCanvas) {
    struct Case {
        int width, height;
        float pixels;
    };
    for (const Case c : {Case{1080, 1920, 100.f}, Case{540, 960, 50.f}}) {
        SCOPED_TRACE(c.width);
        test::ScopedScreenSize size(c.width, c.height);
        test::TestWorld world;
        test::InputDriver input(world);
        test::JoystickRig rig(world, false, 50.f);
        world.Step();
        EXPECT_FLOAT_EQ(rig.joystick->_maxLength, c.pixels);
        // Switching the joystick off and on again does not scale it a second time.
        rig.canvas->gameObject().SetActive(false);
        world.Step();
        rig.canvas->gameObject().SetActive(true);
        world.Step();
        EXPECT_FLOAT_EQ(rig.joystick->_maxLength, c.pixels);
        // A finger at half the radius reads as half.
        input.script()
            .PointerDown(input.script().frame(), {300, 300})
            .PointerMove(input.script().frame() + 1, {300 + c.pixels / 2, 300});
        // Two frames are enough: the press raises only the start, and the move raises the drag.
        // Half the radius is 50 pixels on the wide screen and 25 on the narrow one, and both must
        // read as 0.5.
        world.Step(2);
        ASSERT_FALSE(rig.recorder.Of(Kind::Drag).empty());
        ExpectVec(rig.recorder.Of(Kind::Drag).back().value, {0.5f, 0}, "half deflection");
    }
}

// The release comes on the frame right after the press, so there is no held frame in between and
// neither mode has a drag to raise, not even the dynamic one with its remembered direction.
TEST_F(JoystickTest, ATapRaisesOnlyStartAndEnd) {
    for (bool dynamic : {false, true}) {
        SCOPED_TRACE(dynamic ? "dynamic" : "fixed");
        test::TestWorld world;
        test::InputDriver input(world);
        test::JoystickRig rig(world, dynamic, 50.f);
        input.Tap({500, 500});
        world.Step(3);
        const auto& r = rig.recorder.records;
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[0].kind, Kind::Start);
        EXPECT_EQ(r[1].kind, Kind::End);
        EXPECT_EQ(r[1].frame, r[0].frame + 1);
    }
}

// Each held frame publishes the direction found on the frame before, then trails the origin, then
// finds the new direction. Trailing keeps each axis within 216 pixels of the finger: at {648, 0}
// the origin moves to 432, so 442 is still right of it and 422 is left, and the turn shows one
// frame later. At {432, 324} the origin goes to {216, 108} first, leaving {216, 216} and an even
// diagonal; measured before trailing it would be {0.8, 0.6}.
TEST_F(JoystickTest, DynamicModeSteersByDirectionFromATrailingOrigin) {
    struct Case {
        const char* name;
        Vec2 previous;              // the class's direction before the press
        std::vector<Vec2> fingers;  // from the press point, one per held frame
        std::vector<Vec2> values;   // onDrag, one per held frame
        Vec2 origin;                // the trailing origin at the end, from the press point
    };
    const float h = 0.70710678f;
    // Full deflection is 216 pixels.
    const std::vector<Case> cases = {
        {"the first held frame carries the last press's direction",
         {0, -1},
         {{100, 0}, {100, 0}},
         {{0, -1}, {1, 0}},
         {0, 0}},
        {"with no direction since launch the first held frame carries zero",
         {0, 0},
         {{100, 0}, {100, 0}},
         {{0, 0}, {1, 0}},
         {0, 0}},
        {"a still finger off the origin keeps the same unit vector",
         {0, 0},
         {{30, 40}, {30, 40}, {30, 40}, {30, 40}},
         {{0, 0}, {0.6f, 0.8f}, {0.6f, 0.8f}, {0.6f, 0.8f}},
         {0, 0}},
        {"back exactly on the origin keeps the last direction",
         {0, 0},
         {{50, 50}, {0, 0}, {0, 0}},
         {{0, 0}, {h, h}, {h, h}},
         {0, 0}},
        {"three widths right drags the origin and a return of more than a width turns it",
         {0, 0},
         {{648, 0}, {648, 0}, {442, 0}, {422, 0}, {422, 0}},
         {{0, 0}, {1, 0}, {1, 0}, {1, 0}, {-1, 0}},
         {432, 0}},
        {"three widths left, the mirror of right",
         {0, 0},
         {{-648, 0}, {-648, 0}, {-442, 0}, {-422, 0}, {-422, 0}},
         {{0, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {1, 0}},
         {-432, 0}},
        {"three widths up drags the origin up and a return turns it",
         {0, 0},
         {{0, 648}, {0, 648}, {0, 442}, {0, 422}, {0, 422}},
         {{0, 0}, {0, 1}, {0, 1}, {0, 1}, {0, -1}},
         {0, 432}},
        {"three widths down, the mirror of up",
         {0, 0},
         {{0, -648}, {0, -648}, {0, -442}, {0, -422}, {0, -422}},
         {{0, 0}, {0, -1}, {0, -1}, {0, -1}, {0, 1}},
         {0, -432}},
        {"just within a width on every side the origin stays",
         {0, 0},
         {{215, 0}, {-215, 0}, {0, 215}, {0, -215}, {0, -215}},
         {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}},
         {0, 0}},
        {"each axis trails on its own", {0, 0}, {{432, 324}, {432, 324}}, {{0, 0}, {h, h}}, {216, 108}},
        {"each axis trails on its own down and left", {0, 0}, {{-432, -324}, {-432, -324}}, {{0, 0}, {-h, -h}}, {-216, -108}},
        {"right and down", {0, 0}, {{432, -324}, {432, -324}}, {{0, 0}, {h, -h}}, {216, -108}},
        {"left and up", {0, 0}, {{-432, 324}, {-432, 324}}, {{0, 0}, {-h, h}}, {-216, 108}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestWorld world;
        test::InputDriver input(world);
        test::JoystickRig rig(world, true, 50.f);
        // Set before the first step, because the first held frame publishes this value whatever
        // the finger does.
        Joystick::moveVector = c.previous;
        const Vec2 press{300, 700};
        input.script().PointerDown(0, press);
        for (std::size_t i = 0; i < c.fingers.size(); ++i)
            input.script().PointerMove(static_cast<int>(i) + 1, press + c.fingers[i]);
        // One frame for the press and one for each finger position, so the step ends with the
        // finger still down and startPos is read before a release can touch it.
        world.Step(static_cast<int>(c.fingers.size()) + 1);
        EXPECT_NEAR(rig.joystick->maxWidth, 216.f, 1e-3f);

        const auto drags = rig.recorder.Of(Kind::Drag);
        ASSERT_EQ(drags.size(), c.values.size());
        for (std::size_t i = 0; i < drags.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectVec(drags[i].value, c.values[i], "drag");
        }
        ExpectVec(rig.joystick->startPos, press + c.origin, "origin", 1e-3f);

        // The direction outlives the press.
        const Vec2 last = Joystick::moveVector;
        // The script has no release until here. The extra frames after it show that the press ends
        // once and that no late drag follows.
        input.script().PointerUp(input.script().frame());
        world.Step(3);
        ExpectVec(Joystick::moveVector, last, "after release");
        ASSERT_EQ(rig.recorder.Of(Kind::End).size(), 1u);
        EXPECT_EQ(rig.recorder.Of(Kind::Drag).size(), c.values.size()) << "the release frame raises no drag";
    }
}

// With visual on, the container is shown for the press and hidden afterwards. With it off, the
// joystick leaves the container as it found it, so one that was already active must stay active
// throughout.
TEST_F(JoystickTest, ShowsRingAndKnobOnlyWhenVisual) {
    struct Case {
        bool visual;
        bool containerActive;  // before the press
    };
    std::vector<std::vector<DragRecord>> seen;
    for (const Case c : {Case{true, false}, Case{false, false}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << "visual " << c.visual << ", container active " << c.containerActive);
        test::TestWorld world;
        test::InputDriver input(world);
        test::JoystickRig rig(world, false, 50.f, c.visual);
        rig.container->SetActive(c.containerActive);
        const Vec3 ringBefore = rig.ring->transform().position();
        // The finger moves 60 pixels, inside the 100-pixel radius, so the knob is not held back
        // and its centre should sit exactly on the finger at x = 260.
        input.script().PointerDown(0, {200, 300}).PointerMove(1, {260, 300}).PointerUp(3);
        world.Step(2);
        EXPECT_EQ(rig.container->activeSelf(), c.visual || c.containerActive) << "while held";
        if (c.visual) {
            // Drawn where the finger is: the ring's rectangle centres on the press point.
            const Rect ring = rig.ring->screenRect(), knob = rig.knob->screenRect();
            ExpectVec({ring.x + ring.width / 2, ring.y + ring.height / 2}, {200, 300}, "ring", 1e-2f);
            ExpectVec({knob.x + knob.width / 2, knob.y + knob.height / 2}, {260, 300}, "knob", 1e-2f);
        } else {
            EXPECT_EQ(rig.ring->transform().position(), ringBefore);
        }
        world.Step(2);
        EXPECT_EQ(rig.container->activeSelf(), c.visual ? false : c.containerActive) << "after release";
        seen.push_back(rig.recorder.records);
    }
    // The events do not depend on the drawing.
    for (std::size_t i = 1; i < seen.size(); ++i) {
        // The first case, the one with drawing, is the reference the two without it are compared
        // to. The sizes are asserted first so that the indexing below stays in range.
        ASSERT_EQ(seen[i].size(), seen[0].size());
        for (std::size_t k = 0; k < seen[0].size(); ++k) {
            EXPECT_EQ(seen[i][k].kind, seen[0][k].kind);
            ExpectVec(seen[i][k].value, seen[0][k].value, "same events");
        }
    }
}

TEST_F(JoystickTest, ZeroRadiiGiveFullDeflectionsNotNaN) {
    for (bool dynamic : {false, true}) {
        SCOPED_TRACE(dynamic ? "dynamic, no width" : "fixed, no radius");
        test::TestWorld world;
        test::InputDriver input(world);
        test::JoystickRig rig(world, dynamic, 0.f);
        // The rig's zero length covers the fixed mode, and this covers the width the dynamic mode
        // works from. It has to be set before the first step, when the joystick starts up.
        rig.joystick->maxDist = 0.f;
        input.script().PointerDown(0, {400, 400}).PointerMove(1, {400, 430}).PointerMove(2, {400, 430});
        world.Step(3);
        const auto drags = rig.recorder.Of(Kind::Drag);
        ASSERT_EQ(drags.size(), 2u);
        // Only the last drag is compared, since in dynamic mode the first one carries the
        // direction from before the press.
        ExpectVec(drags.back().value, {0, 1}, "straight up, full length");
    }
}

}  // namespace
}  // namespace meadow
