/*
 * Starts timed fence growths, steps the world and checks what changes when. The size moves at the
 * whole distance per second, whatever duration is given, and the fence is rebuilt as it goes,
 * while the ground and the navigation mesh wait for the end of the duration. Growth first builds
 * the starting land at once, so a test has a finished state to compare with. A frame is 1/60 s, so
 * 30 steps are half a second.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/nav/NavMeshSurface.h"
#include "engine/nav/NavWorld.h"
#include "engine/time/Time.h"
#include "src/land/FenceGenerator.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

using test::TestWorld;

// The completion callback captures this, so a Growth must stay where it is while one runs. ground
// is declared before fence, whose set-up reads it.
struct Growth {
    TestWorld world;
    NavMeshSurface* ground = world.Create("Ground")->AddComponent<NavMeshSurface>();
    FenceGenerator* fence = world.Create("Fence")->AddComponent<FenceGenerator>(
        [&](FenceGenerator& f) { f._groundNavigationSurface = ground; });
    NavWorld& nav = world.scene().GetSystem<NavWorld>();
    std::vector<float> completions;  // game time of each completion

    // The land as it stands before the growth: built at once, with its ground.
    explicit Growth(Vec2 start) { fence->CreateFence(start, {0.f, 0.f, -start.y * 0.5f}, true); }
    void Grow(Vec2 to, float duration) {
        fence->CreateFence(
            to, {0.f, 0.f, -to.y * 0.5f}, duration, [this] { completions.push_back(Time::time()); }, 0.f, Ease::Linear);
    }
};

void ExpectSize(Vec2 actual, Vec2 expected, const char* when) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << when;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << when;
}

TEST(FenceGrowthTest, GrowsAtTheWholeDistancePerSecondTrailingByOneUpdateAndEndsAtTheTarget) {
    Growth g({10.f, 10.f});
    const int buildsBefore = g.nav.lastBuild().builds;
    const float start = Time::time();
    g.Grow({13.f, 14.f}, 1.f);
    // Speed 5 (the distance from (10, 10) to (13, 14)): 30 frames add up 0.5 s, and the update
    // after them builds the size they reached.
    g.world.Step(30);
    // A frame adds 5 / 60 along (3, 4) / 5, that is 0.05 and 0.0667. 30 frames make (11.5, 12),
    // and the built size is one such step behind.
    ExpectSize(g.fence->size(), {11.5f - 0.05f, 12.f - 1.f / 15.f}, "the 30th update builds the size after 29 steps");
    g.world.Step(1);
    ExpectSize(g.fence->size(), {11.5f, 12.f}, "after 0.5 s of frame time");
    EXPECT_EQ(g.ground->transform().localScale(), Vec3(10.f, 1.f, 10.f)) << "the ground waits for the end";
    EXPECT_EQ(g.nav.lastBuild().builds, buildsBefore);
    EXPECT_FALSE(g.nav.updating());

    while (g.completions.empty() && Time::time() - start < 2.f) g.world.Step();
    // The loop above gives up after 2 s, so a callback that does not come fails here instead of
    // hanging the test.
    ASSERT_EQ(g.completions.size(), 1u);
    EXPECT_NEAR(g.completions[0] - start, 1.f, g.world.frameTime() + 1e-4f);
    ExpectSize(g.fence->size(), {13.f, 14.f}, "the completion builds the target");
    EXPECT_EQ(g.fence->transform().position(), Vec3(0.f, 0.f, -7.f));
    EXPECT_EQ(g.ground->transform().localScale(), Vec3(13.f, 1.f, 14.f));
    EXPECT_EQ(g.ground->transform().position(), Vec3(0.f, 0.f, -7.f));
    // The navigation mesh is rebuilt from the completion on, off the main thread.
    EXPECT_TRUE(g.nav.updating() || g.nav.lastBuild().builds > buildsBefore);
    // The queries need the finished mesh. Their point lies outside the old land, which ended at x
    // = 5 and z = -10, and inside the new one, which ends at 6.5 and -14.
    g.nav.FinishUpdate();
    EXPECT_TRUE(g.nav.IsOnNavMesh({5.8f, 0.f, -13.3f}, 0.05f));
    g.world.Step(60);
    EXPECT_EQ(g.completions.size(), 1u) << "called back once";
}

TEST(FenceGrowthTest, ALongerGrowthReachesItsSizeAfterASecondAndRebuildsTheGroundOnlyAtItsEnd) {
    Growth g({10.f, 10.f});
    const int buildsBefore = g.nav.lastBuild().builds;
    const float start = Time::time();
    g.Grow({13.f, 14.f}, 3.f);
    // 60 frames cover the distance and one more builds the result, which leaves one to spare.
    g.world.Step(62);
    ExpectSize(g.fence->size(), {13.f, 14.f}, "the size stops after 1 s");
    // Stops short of 3 s, so that the completion cannot fall inside a loop that still expects the
    // old ground.
    while (Time::time() - start < 2.95f) {
        g.world.Step();
        ExpectSize(g.fence->size(), {13.f, 14.f}, "later updates rebuild the same size");
        ASSERT_EQ(g.ground->transform().localScale(), Vec3(10.f, 1.f, 10.f));
        ASSERT_EQ(g.nav.lastBuild().builds, buildsBefore);
        ASSERT_FALSE(g.nav.updating());
    }
    while (g.completions.empty() && Time::time() - start < 4.f) g.world.Step();
    ASSERT_EQ(g.completions.size(), 1u);
    EXPECT_NEAR(g.completions[0] - start, 3.f, g.world.frameTime() + 1e-3f);
    EXPECT_EQ(g.ground->transform().localScale(), Vec3(13.f, 1.f, 14.f));
    g.nav.FinishUpdate();
    EXPECT_GT(g.nav.lastBuild().builds, buildsBefore);
}

TEST(FenceGrowthTest, GrowingToTheSameSizeStillUpgradesTheGroundAndCallsBack) {
    Growth g({10.f, 10.f});
    // Somewhere else at the start, so the glide shows; the height stays with a jump of 0.
    g.fence->transform().SetPosition({2.f, 0.f, 3.f});
    g.Grow({10.f, 10.f}, 1.f);
    g.world.Step(30);
    // The glide keeps each move's own curve (out-quad) under the sequence's linear one.
    const float share = EaseValue(Ease::OutQuad, 0.5f);
    EXPECT_NEAR(g.fence->transform().position().x, 2.f - 2.f * share, 0.05f);
    EXPECT_NEAR(g.fence->transform().position().z, 3.f - 8.f * share, 0.05f);
    EXPECT_EQ(g.fence->transform().position().y, 0.f);
    ExpectSize(g.fence->size(), {10.f, 10.f}, "every update rebuilds the same size");
    // Makes 70 frames in all, past the 60 that the duration of 1 s takes.
    g.world.Step(40);
    ASSERT_EQ(g.completions.size(), 1u);
    EXPECT_EQ(g.fence->transform().position(), Vec3(0.f, 0.f, -5.f));
    EXPECT_EQ(g.fence->transform().position().y, 0.f);
}

TEST(FenceGrowthTest, AGrowthWithoutACallbackEndsNormallyAndAJumpComesBackDown) {
    Growth g({10.f, 10.f});
    // The null callback is accepted, and the 2 after it is the height of the hop, reached at half
    // the duration, which is frame 30.
    g.fence->CreateFence({12.f, 12.f}, {0.f, 0.f, -6.f}, 1.f, nullptr, 2.f, Ease::Linear);
    g.world.Step(30);
    EXPECT_NEAR(g.fence->transform().position().y, 2.f, 0.1f) << "half way up the hop";
    g.world.Step(40);
    ExpectSize(g.fence->size(), {12.f, 12.f}, "done");
    EXPECT_NEAR(g.fence->transform().position().y, 0.f, 1e-4f);
    EXPECT_EQ(g.ground->transform().localScale(), Vec3(12.f, 1.f, 12.f));
}

}  // namespace
}  // namespace meadow
