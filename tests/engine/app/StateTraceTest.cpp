/*
 * Checks the per-frame trace that environment variables switch on, by setting them, configuring a
 * StateTrace and reading what it prints. The order matters: EnvGuard comes first, then Configure,
 * then Frame, whose output is captured from stdout. The tests hold the trace to three things: its
 * digest reacts to the smallest change of a transform, it prints what was asked for, and it leaves
 * the random sequence of the run untouched.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/StateTrace.h"
#include "engine/core/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// Sets both variables for one test, where null means unset, so a value from the developer's shell
// cannot leak in. The destructor clears both and does not bring earlier values back.
struct EnvGuard {
    EnvGuard(const char* trace, const char* objects) {
        if (trace) setenv("MEADOW_TRACE", trace, 1); else unsetenv("MEADOW_TRACE");
        if (objects) setenv("MEADOW_TRACE_OBJECTS", objects, 1); else unsetenv("MEADOW_TRACE_OBJECTS");
    }
    ~EnvGuard() {
        unsetenv("MEADOW_TRACE");
        unsetenv("MEADOW_TRACE_OBJECTS");
    }
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The frame's digest (the line's last field).
std::string DigestOf(StateTrace& trace, long long frame, const Scene& scene) {
    // Each capture has to be closed by GetCapturedStdout before the next one starts, so the whole
    // exchange is kept inside this helper.
    testing::internal::CaptureStdout();
    trace.Frame(frame, 0.0, scene);
    const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStdout());
    // With the trace off nothing is printed, and an empty digest is returned instead of reading
    // the last of no lines.
    if (lines.empty()) return "";
    return lines.back().substr(lines.back().rfind(' ') + 1);
}

TEST(StateTraceTest, TheDigestSeesOneFloatOfOneObjectMove) {
    EnvGuard env("1", nullptr);
    test::TestWorld world;
    GameObject* sheep = world.scene().CreateObject("Sheep");
    GameObject* head = world.scene().CreateObject("Head", &sheep->transform());
    sheep->transform().SetPosition({1.f, 0.f, 2.f});
    head->transform().SetLocalPosition({0.f, 0.5f, 0.3f});
    StateTrace trace;
    ASSERT_TRUE(trace.Configure());
    const std::string before = DigestOf(trace, 0, world.scene());
    EXPECT_EQ(DigestOf(trace, 1, world.scene()), before) << "the same state gives the same digest";

    // nextafter gives the closest float above 1, about 1.00000012, so a digest built from rounded
    // or printed positions would miss the move.
    sheep->transform().SetPosition({std::nextafter(1.f, 2.f), 0.f, 2.f});
    const std::string moved = DigestOf(trace, 2, world.scene());
    EXPECT_NE(moved, before);
    // Going back to the old position has to bring the old digest back: it depends on the present
    // state alone, not on the frame number or on earlier frames.
    sheep->transform().SetPosition({1.f, 0.f, 2.f});
    EXPECT_EQ(DigestOf(trace, 3, world.scene()), before);

    head->transform().SetLocalRotation(Quat::Euler(0.f, 1e-3f, 0.f));
    EXPECT_NE(DigestOf(trace, 4, world.scene()), before) << "a turn counts too";
}

TEST(StateTraceTest, ObjectsArePrintedForTheFramesAskedOnly) {
    EnvGuard env(nullptr, "5-6");
    test::TestWorld world;
    world.scene().CreateObject("Shepherd")->transform().SetPosition({3.f, 0.f, -1.f});
    StateTrace trace;
    ASSERT_TRUE(trace.Configure()) << "a frame range alone turns the trace on";
    // Frames 4 to 7 reach one past the range at either end, which shows that both 5 and 6 belong
    // to it. The summary line is expected for all four, the object line only for those two.
    for (long long frame = 4; frame <= 7; ++frame) {
        testing::internal::CaptureStdout();
        trace.Frame(frame, 0.0, world.scene());
        const std::string out = testing::internal::GetCapturedStdout();
        const bool listed = out.find("trace-object " + std::to_string(frame) + " Shepherd ") != std::string::npos;
        EXPECT_EQ(listed, frame == 5 || frame == 6) << frame << ": " << out;
        EXPECT_NE(out.find("trace " + std::to_string(frame) + " "), std::string::npos) << out;
    }
}

TEST(StateTraceTest, OffUnlessAskedAndABadRangeIsNamed) {
    {
        EnvGuard env(nullptr, nullptr);
        StateTrace trace;
        EXPECT_FALSE(trace.Configure());
        test::TestWorld world;
        testing::internal::CaptureStdout();
        trace.Frame(0, 0.0, world.scene());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    {
        // A range that cannot be read leaves the trace off, and the message on stderr names the
        // variable to correct.
        EnvGuard env(nullptr, "ten-twenty");
        StateTrace trace;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(trace.Configure());
        EXPECT_NE(testing::internal::GetCapturedStderr().find("MEADOW_TRACE_OBJECTS"), std::string::npos);
    }
}

// The probe reads the generator's next draw without taking it.
TEST(StateTraceTest, TracingLeavesTheRunsDrawsAlone) {
    EnvGuard env("1", nullptr);
    test::TestWorld world;
    StateTrace trace;
    trace.Configure();
    Random::Seed(42);
    const float first = Random::value();
    // Seeding again rewinds the generator, so the draw after the traced frame must equal the one
    // taken without a trace. If Frame used up a draw, the second value of the sequence would come
    // out here.
    Random::Seed(42);
    testing::internal::CaptureStdout();
    trace.Frame(0, 0.0, world.scene());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Random::value(), first);
}

} // namespace
} // namespace meadow
