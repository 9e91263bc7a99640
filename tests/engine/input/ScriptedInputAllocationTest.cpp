// A script fed for hours, as the built-in player feeds its own, keeps only what is still to
// come. The input test program's allocations are counted on the calling thread
// (tests/support/CountedMalloc.h).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "tests/support/CountedMalloc.h"


namespace meadow {
namespace {

// Every frame the pointer moves; every 90th it taps (down now, up on the next frame), and one
// key press waits far ahead the whole time, so the script never runs dry.
TEST(ScriptedInputAllocation, AScriptFedEveryFrameForHoursAllocatesNothingOnceWarm) {
    if (!test::kCountsMalloc) GTEST_SKIP() << "a sanitizer's allocator replaces the counting one";
    Input::Reset();
    constexpr int kWarm = 5'000, kFrames = 216'001;  // an hour at 60 frames a second, ending on a tap
    constexpr int kKeyFrame = 200'000;
    ScriptedInput script;
    script.KeyPress(kKeyFrame, KeyCode::Space);

    int taps = 0, keyDownAt = -1;
    Vec2 lastMove;
    auto play = [&](int f) {
        lastMove = {static_cast<float>(f % 640), static_cast<float>((f * 7) % 960)};
        if (f % 90 == 0) script.PointerDown(f, lastMove).PointerUp(f + 1, lastMove);
        script.PointerMove(f, lastMove);
        Input::BeginFrame();
        taps += Input::GetPointerDown();
        if (Input::GetKeyDown(KeyCode::Space)) keyDownAt = f;
    };
    for (int f = 0; f < kWarm; ++f) play(f);

    // The counter sees what operator new does, so the zero below means something.
    ASSERT_TRUE(test::CountsLibcAndNew());

    const std::uint64_t before = test::ThreadAllocations();
    for (int f = kWarm; f < kFrames; ++f) play(f);
    EXPECT_EQ(test::ThreadAllocations() - before, 0u);

    // Nothing scheduled was lost or moved in time by dropping what was played.
    EXPECT_EQ(taps, (kFrames + 89) / 90);
    EXPECT_EQ(keyDownAt, kKeyFrame);
    EXPECT_EQ(Input::pointerPosition(), lastMove);
    EXPECT_FALSE(script.finished()) << "the last tap's release is still to come";
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetPointerUp());
    EXPECT_TRUE(script.finished());
    Input::Reset();
}

}  // namespace
}  // namespace meadow
