/*
 * Feeds scripted events to Input and checks what a frame reads back. Tests schedule events on a
 * ScriptedInput by frame number, call Input::BeginFrame once a frame to play them, then query the
 * phases. Behind most expectations lies one rule: a press and a release of the same button or key
 * show on separate frames, so the later one waits for a following BeginFrame. The last test leaves
 * the BeginFrame calls to the world's frame loop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/scene/Component.h"
#include "tests/support/InputDriver.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// Input is static state shared by the tests in the program, so it is cleared on both sides: a held
// key or waiting event from one test would show up in the next.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }
};

// One letter per phase seen in a frame: D down, H held, U up, '-' for none.
std::string PointerPhases() {
    std::string s;
    s += Input::GetPointerDown() ? 'D' : '-';
    s += Input::GetPointer() ? 'H' : '-';
    s += Input::GetPointerUp() ? 'U' : '-';
    return s;
}

struct PointerCase {
    const char* name;
    std::vector<std::pair<int, bool>> presses;  // (frame, down?) in the order added
    std::vector<std::string> frames;            // phases seen in frames 0, 1, 2, ...
};

// The frame of a press reads "DH-", since the pointer already counts as held, and the frame of a
// release reads "--U". Two taps scheduled in frame 0 therefore spread out: down in frame 0, up in
// 1, the second down in 2, its up in 3, then nothing.
TEST_F(InputTest, PointerPhasesEachShowOnTheirOwnFrame) {
    const std::vector<PointerCase> cases = {
        {"held for three frames", {{0, true}, {3, false}}, {"DH-", "-H-", "-H-", "--U", "---"}},
        {"released the next frame", {{0, true}, {1, false}}, {"DH-", "--U", "---"}},
        {"down and up within one frame", {{0, true}, {0, false}}, {"DH-", "--U", "---"}},
        {"two taps within one frame", {{0, true}, {0, false}, {0, true}, {0, false}},
         {"DH-", "--U", "DH-", "--U", "---"}},
        {"up, then down again in one frame", {{0, true}, {2, false}, {2, true}, {4, false}},
         {"DH-", "-H-", "--U", "DH-", "--U", "---"}},
        {"a release with nothing held", {{1, false}}, {"---", "---", "---"}},
        {"a second press while held", {{0, true}, {1, true}, {2, false}}, {"DH-", "-H-", "--U", "---"}},
    };
    for (const PointerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Input::Reset();
        ScriptedInput script;
        for (auto [frame, down] : c.presses) {
            if (down)
                script.PointerDown(frame, {10.f, 20.f});
            else
                script.PointerUp(frame, {10.f, 20.f});
        }
        for (std::size_t f = 0; f < c.frames.size(); ++f) {
            Input::BeginFrame();
            EXPECT_EQ(PointerPhases(), c.frames[f]) << "frame " << f;
        }
        // The listed frames must use up the queue; a release with nothing held is dropped, not
        // kept waiting.
        EXPECT_EQ(Input::pendingCount(), 0);
    }
}

// Frame 0 plays the press and the first move, ending at (6, 6). The release cannot share that
// frame, so it waits together with the move behind it, and frame 1 ends at that move's (70, 80).
TEST_F(InputTest, ADelayedReleaseKeepsItsOwnPosition) {
    ScriptedInput script;
    script.PointerDown(0, {5.f, 5.f}).PointerMove(0, {6.f, 6.f}).PointerUp(0, {40.f, 50.f});
    script.PointerMove(0, {70.f, 80.f});  // after the release, so it waits with it

    Input::BeginFrame();
    EXPECT_TRUE(Input::GetPointerDown());
    EXPECT_EQ(Input::pointerPosition(), Vec2(6.f, 6.f));
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetPointerUp());
    EXPECT_EQ(Input::pointerPosition(), Vec2(70.f, 80.f));

    // This release is given no position, unlike the one above, so the press's (1, 2) has to
    // survive it.
    script.PointerDown(script.frame(), {1.f, 2.f}).PointerUp(script.frame() + 1);
    Input::BeginFrame();
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetPointerUp());
    EXPECT_EQ(Input::pointerPosition(), Vec2(1.f, 2.f)) << "a release in place leaves the pointer where it was";
}

// Three steps make four positions, the start included: (0, 0), (10, 20), (20, 40), (30, 60) in
// frames 0 to 3. The release gets frame 4 to itself.
TEST_F(InputTest, DragMovesOneStepPerFrameAndReleasesAtTheEnd) {
    ScriptedInput script;
    script.Drag(0, {0.f, 0.f}, {30.f, 60.f}, 3);
    std::vector<Vec2> seen;
    std::string phases;
    for (int f = 0; f < 5; ++f) {
        Input::BeginFrame();
        seen.push_back(Input::pointerPosition());
        phases += PointerPhases() + " ";
    }
    EXPECT_EQ(phases, "DH- -H- -H- -H- --U ");
    EXPECT_EQ(seen[0], Vec2(0.f, 0.f));
    EXPECT_EQ(seen[1], Vec2(10.f, 20.f));
    EXPECT_EQ(seen[3], Vec2(30.f, 60.f));
    EXPECT_TRUE(script.finished());
}

TEST_F(InputTest, KeysFollowTheSameFrameRules) {
    ScriptedInput script;
    script.KeyPress(0, KeyCode::Space);                            // down 0, up 1
    script.KeyDown(2, KeyCode::Space).KeyUp(2, KeyCode::Space);    // within one frame
    // Added after events for frame 2, yet it plays in frame 0: the order of the calls need not
    // follow the frame numbers. Up in frame 5 leaves W held in frames 0 to 4, five letters.
    script.KeyDown(0, KeyCode::W).KeyUp(5, KeyCode::W);

    std::string space, w;
    for (int f = 0; f < 6; ++f) {
        Input::BeginFrame();
        // A key is also held in the frame it goes down, so D is tested before H.
        space += Input::GetKeyDown(KeyCode::Space) ? 'D' : (Input::GetKeyUp(KeyCode::Space) ? 'U' : (Input::GetKey(KeyCode::Space) ? 'H' : '-'));
        w += Input::GetKey(KeyCode::W) ? 'H' : '-';
    }
    EXPECT_EQ(space, "DUDU--");
    EXPECT_EQ(w, "HHHHH-");
    EXPECT_FALSE(Input::GetKey(KeyCode::None));
    // None and Count are accepted as arguments and read as not pressed.
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Count));
}

TEST_F(InputTest, SpacePressedInTwoFramesIsTwoPresses) {
    ScriptedInput script;
    script.KeyPress(0, KeyCode::Space).KeyPress(2, KeyCode::Space);
    int presses = 0;
    for (int f = 0; f < 5; ++f) {
        Input::BeginFrame();
        // True only in the frame of the press, so the sum counts presses and not frames held.
        presses += Input::GetKeyDown(KeyCode::Space);
    }
    EXPECT_EQ(presses, 2);
}

// The stick is judged by its length. Rescaling 0.6 to 0.5 while 1 stays 1 fits a dead zone of 0.2:
// (0.6 - 0.2) / 0.8 = 0.5. A diagonal of (1, 1) is longer than 1 and is cut back to unit length.
TEST_F(InputTest, GamepadStickHasARadialDeadZoneAndDisconnectReleases) {
    struct Case {
        Vec2 raw, expected;
    };
    const Case cases[] = {
        {{0.1f, 0.1f}, {0.f, 0.f}},
        {{0.6f, 0.f}, {0.5f, 0.f}},
        {{0.f, -1.f}, {0.f, -1.f}},
        {{1.f, 1.f}, Vec2(1.f, 1.f).normalized()},
    };
    for (const Case& c : cases) {
        // Submitted directly, a change acts at once, without a BeginFrame.
        Input::Submit(InputEvent::AxisValue(InputEvent::Axis::LeftStick, c.raw));
        Vec2 got = Input::gamepadLeftStick();
        EXPECT_NEAR(got.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(got.y, c.expected.y, 1e-5f);
    }

    ScriptedInput script;
    script.GamepadConnect(0).GamepadButtonDown(0, GamepadButton::South);
    Input::BeginFrame();
    EXPECT_TRUE(Input::gamepadConnected());
    EXPECT_TRUE(Input::GetGamepadButtonDown(GamepadButton::South));
    // Puts the press in an earlier frame, so that the release made by the disconnect can show
    // immediately.
    Input::BeginFrame();
    Input::Submit(InputEvent{InputEvent::Kind::GamepadDisconnected});
    EXPECT_FALSE(Input::gamepadConnected());
    EXPECT_TRUE(Input::GetGamepadButtonUp(GamepadButton::South));
    EXPECT_EQ(Input::gamepadLeftStick(), Vec2(0.f, 0.f));
}

// What a component sees in its Update when the frame loop drives the input phase.
class PointerRecorder : public Component {
public:
    std::string log;
    void Update() override { log += PointerPhases() + " "; }
};

TEST_F(InputTest, TheFrameLoopShowsScriptedInputToUpdate) {
    test::TestWorld world;
    test::InputDriver input(world);
    auto* rec = world.Create("recorder")->AddComponent<PointerRecorder>();
    // Frame 1 is the second step, hence the empty first group in the log.
    input.script().PointerDown(1, {3.f, 4.f}).PointerUp(2);
    world.Step(4);
    EXPECT_EQ(rec->log, "--- DH- --U --- ");
    EXPECT_EQ(Input::frameCount(), 4);
}

} // namespace
} // namespace meadow
