#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/NavTestKit.h"

namespace meadow::test {
namespace {

constexpr float kRadius = NavBuildSettings{}.agentRadius;
constexpr float kCell = NavBuildSettings{}.cellSize;

// A meadow that runs from z = 0 to z = -length, centred on x = 0, as the fence lays it out.
void SetMeadow(NavMeshSurface& ground, float width, float length) {
    ground.transform().SetPosition({0.f, 0.f, -length * 0.5f});
    ground.transform().SetLocalScale({width, 1.f, length});
}

// Frames run faster than the wall clock here, so each one waits a little for the worker;
// `each` runs after every frame. False when the update is not in after five seconds.
bool StepUntilSwapped(TestWorld& world, NavWorld& nav, const std::function<void()>& each = {}) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        world.Step();
        if (each) each();
        if (!nav.updating()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

struct Meadow {
    TestWorld world;
    NavMeshSurface* ground = AddGround(world, {}, {1.f, 1.f, 1.f});
    NavWorld& nav = world.scene().GetSystem<NavWorld>();
};

TEST(NavUpdateTest, AGrowthRebuildsOnlyTheTilesItTouchedAndSwapsThemInLater) {
    Meadow m;
    SetMeadow(*m.ground, 80.f, 80.f);
    m.ground->UpdateNavMesh();  // no mesh yet: at once
    ASSERT_TRUE(m.nav.hasNavMesh());
    EXPECT_FALSE(m.nav.updating());
    const int allTiles = m.nav.lastBuild().tiles;
    EXPECT_EQ(m.nav.lastBuild().tilesBuilt, allTiles);

    SetMeadow(*m.ground, 82.f, 82.f);
    m.ground->UpdateNavMesh();
    const Vec3 newStrip{-40.3f, 0.f, -20.f};
    EXPECT_FALSE(m.nav.IsOnNavMesh(newStrip, 0.05f)) << "the old mesh serves until the update is in";
    ASSERT_TRUE(StepUntilSwapped(m.world, m.nav));
    EXPECT_TRUE(m.nav.IsOnNavMesh(newStrip, 0.05f));
    EXPECT_LT(m.nav.lastBuild().tilesBuilt, m.nav.lastBuild().tiles - allTiles / 3)
        << "tiles inside the old edges are kept";
    EXPECT_GT(m.nav.lastBuild().tilesBuilt, 0);

    // The mesh is the new rectangle less the clearance, to within a cell of the first grid.
    const Aabb b = m.nav.lastBuild().bounds;
    EXPECT_NEAR(b.min().x, -41.f + kRadius, kCell + 0.01f);
    EXPECT_NEAR(b.max().x, 41.f - kRadius, kCell + 0.01f);
    EXPECT_NEAR(b.min().z, -82.f + kRadius, kCell + 0.01f);
    EXPECT_NEAR(b.max().z, -kRadius, kCell + 0.01f);
    for (const Vec3 p : {Vec3{0.f, 0.f, -41.f}, Vec3{40.2f, 0.f, -1.f}, Vec3{-40.2f, 0.f, -81.2f}})
        EXPECT_TRUE(m.nav.IsOnNavMesh(p, 0.05f)) << p.x << ", " << p.z;
    EXPECT_FALSE(m.nav.IsOnNavMesh({0.f, 0.f, 0.2f}, 0.05f));

    // The same ground again changes nothing.
    const int builds = m.nav.lastBuild().builds;
    m.ground->UpdateNavMesh();
    EXPECT_FALSE(m.nav.updating());
    EXPECT_EQ(m.nav.lastBuild().builds, builds);
}

TEST(NavUpdateTest, AgentsKeepWalkingToTheirDestinationsAcrossTheSwap) {
    Meadow m;
    SetMeadow(*m.ground, 60.f, 60.f);
    m.ground->UpdateNavMesh();
    // One crosses the middle, one walks along the edge that moves, one stands still.
    NavMeshAgent* across = AddAgent(m.world, {-20.f, 0.f, -30.f}, "across");
    NavMeshAgent* edge = AddAgent(m.world, {-29.f, 0.f, -5.f}, "edge");
    NavMeshAgent* idle = AddAgent(m.world, {10.f, 0.f, -10.f}, "idle");
    const Vec3 acrossTo{20.f, 0.f, -30.f}, edgeTo{-29.f, 0.f, -55.f};
    ASSERT_TRUE(across->SetDestination(acrossTo));
    ASSERT_TRUE(edge->SetDestination(edgeTo));
    m.world.Step(20);

    SetMeadow(*m.ground, 64.f, 64.f);
    m.ground->UpdateNavMesh();
    const Vec3 idleAt = idle->transform().position();
    Vec3 acrossAt = across->transform().position();
    bool jumped = false;
    ASSERT_TRUE(StepUntilSwapped(m.world, m.nav, [&] {
        const Vec3 p = across->transform().position();
        jumped = jumped || FlatDistance(p, acrossAt) > 0.2f;  // more than a frame's walk
        acrossAt = p;
    }));
    EXPECT_FALSE(jumped);
    EXPECT_TRUE(across->hasPath());
    EXPECT_TRUE(edge->hasPath());
    EXPECT_TRUE(edge->isOnNavMesh());
    EXPECT_LT(FlatDistance(idle->transform().position(), idleAt), 1e-3f);

    ASSERT_TRUE(RunUntil(m.world, 30.0, [&] { return !across->hasPath() && !edge->hasPath(); }));
    EXPECT_LT(FlatDistance(across->transform().position(), acrossTo), 0.1f);
    EXPECT_LT(FlatDistance(edge->transform().position(), edgeTo), 0.1f);
}

TEST(NavUpdateTest, UpdatesAskedForWhileOneBuildsEndWithTheNewestGround) {
    Meadow m;
    SetMeadow(*m.ground, 40.f, 40.f);
    m.ground->UpdateNavMesh();
    NavMeshAgent* outside = AddAgent(m.world, {-22.f, 0.f, -20.f}, "outside");
    EXPECT_FALSE(outside->isOnNavMesh());
    SetMeadow(*m.ground, 42.f, 42.f);
    m.ground->UpdateNavMesh();
    SetMeadow(*m.ground, 48.f, 48.f);
    m.ground->UpdateNavMesh();
    m.nav.FinishUpdate();
    EXPECT_FALSE(m.nav.updating());
    EXPECT_NEAR(m.nav.lastBuild().bounds.min().x, -24.f + kRadius, kCell + 0.01f);
    EXPECT_TRUE(outside->isOnNavMesh()) << "new ground under an agent that stood off the mesh";

    // A full build replaces an update in flight.
    SetMeadow(*m.ground, 50.f, 50.f);
    m.ground->UpdateNavMesh();
    SetMeadow(*m.ground, 30.f, 30.f);
    ASSERT_TRUE(m.ground->BuildNavMesh());
    EXPECT_FALSE(m.nav.updating());
    m.world.Step(3);
    EXPECT_NEAR(m.nav.lastBuild().bounds.min().x, -15.f + kRadius, 0.01f);
}

TEST(NavUpdateTest, ShrinkingAndObstaclesRebuildWhatTheyReach) {
    Meadow m;
    SetMeadow(*m.ground, 60.f, 60.f);
    m.ground->UpdateNavMesh();
    NavMeshAgent* cut = AddAgent(m.world, {-28.f, 0.f, -30.f}, "cut");

    // An obstacle added later reaches the mesh at the next update, and only its tiles.
    AddObstacle(m.world, {0.f, 0.f, -30.f}, {4.f, 2.f, 4.f});
    m.ground->UpdateNavMesh();
    m.nav.FinishUpdate();
    EXPECT_FALSE(m.nav.IsOnNavMesh({0.f, 0.f, -30.f}, 0.05f));
    EXPECT_LE(m.nav.lastBuild().tilesBuilt, 4);

    SetMeadow(*m.ground, 40.f, 60.f);
    m.ground->UpdateNavMesh();
    m.nav.FinishUpdate();
    EXPECT_FALSE(m.nav.IsOnNavMesh({-25.f, 0.f, -30.f}, 0.05f));
    ASSERT_TRUE(cut->isOnNavMesh()) << "an agent on ground that went away moves to the nearest ground";
    EXPECT_NEAR(cut->transform().position().x, -20.f + kRadius, kCell + 0.02f);
}

}  // namespace
}  // namespace meadow::test
