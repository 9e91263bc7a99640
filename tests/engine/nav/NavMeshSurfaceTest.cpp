/*
 * Builds navigation meshes from ground surfaces in small test worlds and checks where agents can
 * then walk. A test places ground, obstacles and agents, calls BuildNavMesh on a surface, then
 * reads the result through the scene's NavWorld or from the agents. The mesh is a snapshot:
 * moving, scaling or adding objects shows up only after another build, so the order of edits and
 * builds is part of what is tested. Later tests rebuild with agents present and check who stays,
 * who moves and whose path survives.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/NavTestKit.h"

namespace meadow::test {
namespace {

// Expected edges are worked out from this radius, so it has to match the one the surfaces are
// built with.
constexpr float kRadius = NavBuildSettings{}.agentRadius;

TEST(NavMeshSurfaceTest, ScaleAndPositionGiveTheWalkableRectangleLessTheAgentRadius) {
    struct Case {
        Vec3 center;
        Vec3 scale;
    };
    const std::vector<Case> cases = {
        {{0.f, 0.f, 0.f}, {20.f, 1.f, 30.f}},
        {{35.f, 2.f, -12.f}, {20.f, 1.f, 30.f}},   // moved centre, raised ground
        {{-4.f, 0.f, 7.f}, {30.f, 5.f, 20.f}},     // y scale plays no part
        {{0.f, -1.f, 0.f}, {50.f, 1.f, 50.f}},     // several tiles
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("center " + std::to_string(c.center.x) + "," + std::to_string(c.center.z) + " scale " +
                     std::to_string(c.scale.x) + "x" + std::to_string(c.scale.z));
        // A fresh world for each case keeps ground and mesh of the previous case out of the
        // probes.
        TestWorld world;
        NavMeshSurface* ground = AddGround(world, c.center, c.scale);
        ASSERT_TRUE(ground->BuildNavMesh());
        NavWorld& nav = world.scene().GetSystem<NavWorld>();

        // Half sizes of the expected mesh. For the second case hx is 10 - kRadius, so x runs from
        // 25 + kRadius to 45 - kRadius, and z from -27 + kRadius to 3 - kRadius.
        const float hx = c.scale.x * 0.5f - kRadius, hz = c.scale.z * 0.5f - kRadius;
        const Aabb b = nav.lastBuild().bounds;
        EXPECT_NEAR(b.min().x, c.center.x - hx, 0.01f);
        EXPECT_NEAR(b.max().x, c.center.x + hx, 0.01f);
        EXPECT_NEAR(b.min().z, c.center.z - hz, 0.01f);
        EXPECT_NEAR(b.max().z, c.center.z + hz, 0.01f);
        // The walkable rectangle, before the agent's clearance, is the surface's size.
        EXPECT_NEAR(b.size().x + 2.f * kRadius, c.scale.x, 0.02f);
        EXPECT_NEAR(b.size().z + 2.f * kRadius, c.scale.z, 0.02f);

        struct Probe {
            float x, z;
            bool walkable;
        };
        // Offsets from the centre. Those near an edge lie 0.1 to either side of it, more than the
        // 0.05 passed to IsOnNavMesh, so the tolerance cannot flip the answer.
        const std::vector<Probe> probes = {
            {0.f, 0.f, true},
            {hx - 0.1f, hz - 0.1f, true},
            {-(hx - 0.1f), hz - 0.1f, true},
            {hx - 0.1f, -(hz - 0.1f), true},
            {-(hx - 0.1f), -(hz - 0.1f), true},
            {hx + 0.1f, 0.f, false},          // inside the rectangle, within the clearance
            {0.f, -(hz + 0.1f), false},
            {c.scale.x * 0.5f + 0.5f, 0.f, false},  // outside the rectangle
            {0.f, c.scale.z * 0.5f + 0.5f, false},
            {-c.scale.x, -c.scale.z, false},
        };
        for (const Probe& p : probes) {
            const Vec3 at{c.center.x + p.x, c.center.y, c.center.z + p.z};
            EXPECT_EQ(nav.IsOnNavMesh(at, 0.05f), p.walkable) << "probe " << p.x << ", " << p.z;
        }
        // The mesh lies at the object's height.
        Vec3 onMesh;
        // The sample point is 1 above the ground, so a result at center.y shows that the height
        // comes from the mesh and not from the input.
        ASSERT_TRUE(nav.SamplePosition(c.center + Vec3{1.f, 1.f, 1.f}, {1.f, 2.f, 1.f}, onMesh));
        EXPECT_NEAR(onMesh.y, c.center.y, 0.01f);
    }
}

TEST(NavMeshSurfaceTest, TurnedSurfaceWalksTheTurnedRectangle) {
    TestWorld world;
    NavMeshSurface* ground = AddGround(world, {0.f, 0.f, 0.f}, {20.f, 1.f, 4.f});
    // The 20 by 4 rectangle now covers x from -2 to 2 and z from -10 to 10, before the clearance.
    ground->transform().SetRotation(Quat::Euler(0.f, 90.f, 0.f));  // long side now along z
    ASSERT_TRUE(ground->BuildNavMesh());
    NavWorld& nav = world.scene().GetSystem<NavWorld>();
    EXPECT_TRUE(nav.IsOnNavMesh({0.f, 0.f, 9.f}, 0.05f));
    EXPECT_TRUE(nav.IsOnNavMesh({1.f, 0.f, -9.f}, 0.05f));
    // This point would be walkable on the unturned rectangle, so the check fails if the build
    // ignores rotation.
    EXPECT_FALSE(nav.IsOnNavMesh({9.f, 0.f, 0.f}, 0.05f));
    EXPECT_FALSE(nav.IsOnNavMesh({0.f, 0.f, 10.2f}, 0.05f));
}

TEST(NavMeshSurfaceTest, ObstacleAreasAreCarvedWithTheAgentsClearance) {
    struct Case {
        const char* name;
        Vec3 center;
        Vec3 size;
        bool blocks;
    };
    // With the ground at y = 0 the boxes span these heights: wall 0 to 2, pond 0 to 0.02, low box
    // 0 to 0.2, sunk box -1.1 to 0.1, roof 3.5 to 4.5. Only the roof leaves the ground below it
    // walkable.
    const std::vector<Case> cases = {
        {"wall", {0.f, 1.f, 0.f}, {4.f, 2.f, 4.f}, true},
        {"flat area (a pond)", {0.f, 0.01f, 0.f}, {4.f, 0.02f, 4.f}, true},
        {"low box under the climb", {0.f, 0.1f, 0.f}, {4.f, 0.2f, 4.f}, true},
        {"sunk box poking up", {0.f, -0.5f, 0.f}, {4.f, 1.2f, 4.f}, true},
        {"roof high overhead", {0.f, 4.f, 0.f}, {4.f, 1.f, 4.f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        NavMeshSurface* ground = AddGround(world, {0.f, 0.f, 0.f}, {20.f, 1.f, 20.f});
        AddObstacle(world, c.center, c.size);
        ASSERT_TRUE(ground->BuildNavMesh());
        NavWorld& nav = world.scene().GetSystem<NavWorld>();
        // Half the box plus the clearance, 2 + kRadius here. One value serves both axes because x
        // and z sizes are equal in each case; a case with an oblong box would need two.
        const float edge = c.size.x * 0.5f + kRadius;
        EXPECT_EQ(nav.IsOnNavMesh({0.f, 0.f, 0.f}, 0.05f), !c.blocks);
        EXPECT_EQ(nav.IsOnNavMesh({edge - 0.1f, 0.f, 0.f}, 0.05f), !c.blocks);
        EXPECT_EQ(nav.IsOnNavMesh({0.f, 0.f, -(edge - 0.1f)}, 0.05f), !c.blocks);
        // Holds for blocking and non-blocking boxes alike: the hole must not reach further than
        // the clearance.
        EXPECT_TRUE(nav.IsOnNavMesh({edge + 0.1f, 0.f, 0.f}, 0.05f));
        EXPECT_TRUE(nav.IsOnNavMesh({0.f, 0.f, -(edge + 0.1f)}, 0.05f));
    }
}

TEST(NavMeshSurfaceTest, InactiveObstaclesAndObstaclesAddedAfterTheBuildDoNotCarve) {
    TestWorld world;
    NavMeshSurface* ground = AddGround(world, {0.f, 0.f, 0.f}, {20.f, 1.f, 20.f});
    NavMeshObstacleArea* off = AddObstacle(world, {-5.f, 1.f, 0.f}, {2.f, 2.f, 2.f});
    // Must come before the build, which is when obstacles are read.
    off->gameObject().SetActive(false);
    ASSERT_TRUE(ground->BuildNavMesh());
    AddObstacle(world, {5.f, 1.f, 0.f}, {2.f, 2.f, 2.f});
    NavWorld& nav = world.scene().GetSystem<NavWorld>();
    EXPECT_TRUE(nav.IsOnNavMesh({-5.f, 0.f, 0.f}, 0.05f));
    EXPECT_TRUE(nav.IsOnNavMesh({5.f, 0.f, 0.f}, 0.05f));
    // The same obstacle at x = 5 takes effect now, which shows that it was missing above only
    // because of the timing.
    ASSERT_TRUE(ground->BuildNavMesh());
    EXPECT_FALSE(nav.IsOnNavMesh({5.f, 0.f, 0.f}, 0.05f));
}

TEST(NavMeshSurfaceTest, SurfacesThatTouchJoinIntoOneMesh) {
    TestWorld world;
    NavMeshSurface* a = AddGround(world, {0.f, 0.f, 0.f}, {10.f, 1.f, 10.f});
    AddGround(world, {10.f, 0.f, 0.f}, {10.f, 1.f, 10.f});
    // Only one surface is asked to build, yet the mesh has to cover both: x from -5 to 5 and from
    // 5 to 15.
    ASSERT_TRUE(a->BuildNavMesh());
    NavWorld& nav = world.scene().GetSystem<NavWorld>();
    // No clearance strip where they meet.
    EXPECT_TRUE(nav.IsOnNavMesh({5.f, 0.f, 0.f}, 0.05f));
    NavMeshAgent* agent = AddAgent(world, {-3.f, 0.f, 0.f});
    ASSERT_TRUE(agent->SetDestination({13.f, 0.f, 0.f}));
    EXPECT_TRUE(RunUntil(world, 10.0, [&] { return !agent->hasPath(); }));
    // A path can also end because the goal is unreachable, so hasPath() going false does not prove
    // arrival; the distance does.
    EXPECT_LT(FlatDistance(agent->transform().position(), {13.f, 0.f, 0.f}), 0.1f);
}

TEST(NavMeshSurfaceTest, BadSettingsAreNamedAndReplacedByDefaults) {
    TestWorld world;
    NavBuildSettings s;
    s.cellSize = -1.f;
    s.agentMaxSlope = 120.f;
    NavMeshSurface* ground = AddGround(world, {0.f, 0.f, 0.f}, {20.f, 1.f, 30.f}, s);
    ASSERT_TRUE(ground->BuildNavMesh());
    EXPECT_TRUE(world.log().DiagContains("cellSize"));
    EXPECT_TRUE(world.log().DiagContains("agentMaxSlope"));
    EXPECT_TRUE(world.log().DiagContains("'ground'"));
    // Close to the corner at (10, 15), so the replaced settings still have to give a mesh of the
    // full size.
    EXPECT_TRUE(world.scene().GetSystem<NavWorld>().IsOnNavMesh({9.f, 0.f, 14.f}, 0.05f));
}

TEST(NavMeshSurfaceTest, AZeroAreaSurfaceLeavesNoMeshAndAgentsOffIt) {
    TestWorld world;
    NavMeshSurface* ground = AddGround(world, {0.f, 0.f, 0.f}, {0.f, 1.f, 0.f});
    NavMeshAgent* agent = AddAgent(world, {0.f, 0.f, 0.f});
    // An empty result counts as a successful build, so callers must ask hasNavMesh() to learn
    // whether there is ground.
    EXPECT_TRUE(ground->BuildNavMesh());
    EXPECT_FALSE(world.scene().GetSystem<NavWorld>().hasNavMesh());
    EXPECT_FALSE(agent->isOnNavMesh());
}

// The land grows: the ground moves to the new centre and takes the new size, and the mesh is
// rebuilt at once while the herd is walking.
TEST(NavMeshSurfaceTest, AfterARebuildAtALargerSizeAgentsKeepTheirPlacesAndWalkTheNewArea) {
    TestWorld world;
    NavMeshSurface* ground = AddGround(world, {0.f, 0.f, 0.f}, {20.f, 1.f, 20.f});
    ASSERT_TRUE(ground->BuildNavMesh());
    NavMeshAgent* walker = AddAgent(world, {-8.f, 0.f, -8.f}, "walker");
    NavMeshAgent* idle = AddAgent(world, {3.f, 0.f, 4.f}, "idle");
    NavMeshAgent* outside = AddAgent(world, {20.f, 0.f, 3.f}, "outside");
    EXPECT_FALSE(outside->isOnNavMesh());
    // Outside the first land, which ends at 10, and inside the second, which spans x from -15 to
    // 35 and z from -15 to 25.
    const Vec3 far{25.f, 0.f, 20.f};
    ASSERT_TRUE(walker->SetDestination({8.f, 0.f, -8.f}));
    // Few enough steps to leave the walker short of its goal 16 away; the check after the rebuild
    // needs a path still in progress.
    world.Step(30);
    // Beyond the old land nothing is reachable.
    ASSERT_TRUE(idle->SetDestination(far));
    world.Step(2);
    EXPECT_FALSE(idle->hasPath());

    // No step runs between here and the comparison, so any difference in position is the rebuild's
    // doing.
    const Vec3 walkerBefore = walker->transform().position();
    const Vec3 idleBefore = idle->transform().position();
    ground->transform().SetPosition({10.f, 0.f, 5.f});
    ground->transform().SetLocalScale({50.f, 1.f, 40.f});
    ASSERT_TRUE(ground->BuildNavMesh());

    EXPECT_TRUE(walker->isOnNavMesh());
    EXPECT_TRUE(idle->isOnNavMesh());
    EXPECT_TRUE(outside->isOnNavMesh()) << "new ground under an agent that was off the mesh";
    EXPECT_LT((walker->transform().position() - walkerBefore).magnitude(), 1e-3f);
    EXPECT_LT((idle->transform().position() - idleBefore).magnitude(), 1e-3f);
    EXPECT_TRUE(walker->hasPath()) << "the destination survives the rebuild";

    // Its earlier request to the same point was dropped, so it has to be asked again now that the
    // ground reaches there.
    ASSERT_TRUE(idle->SetDestination(far));
    ASSERT_TRUE(outside->SetDestination({-12.f, 0.f, -12.f}));
    EXPECT_TRUE(RunUntil(world, 20.0, [&] { return !walker->hasPath() && !idle->hasPath() && !outside->hasPath(); }));
    EXPECT_LT(FlatDistance(walker->transform().position(), {8.f, 0.f, -8.f}), 0.1f);
    EXPECT_LT(FlatDistance(idle->transform().position(), far), 0.1f);
    EXPECT_LT(FlatDistance(outside->transform().position(), {-12.f, 0.f, -12.f}), 0.1f);
}

TEST(NavMeshSurfaceTest, AgentsLeftOutsideASmallerMeshGoToTheirNearestPointOnIt) {
    TestWorld world;
    NavMeshSurface* ground = AddGround(world, {0.f, 0.f, 0.f}, {40.f, 1.f, 40.f});
    ASSERT_TRUE(ground->BuildNavMesh());
    NavMeshAgent* agent = AddAgent(world, {15.f, 0.f, 2.f});
    // Off the larger mesh as well as the smaller one, unlike the other agent, which loses the
    // ground it stood on.
    NavMeshAgent* away = AddAgent(world, {60.f, 0.f, 0.f}, "away");
    ground->transform().SetLocalScale({20.f, 1.f, 20.f});
    ASSERT_TRUE(ground->BuildNavMesh());
    EXPECT_FALSE(away->isOnNavMesh()) << "an agent that was off the mesh is not pulled onto it";
    EXPECT_EQ(away->transform().position(), Vec3(60.f, 0.f, 0.f));
    ASSERT_TRUE(agent->isOnNavMesh());
    const Vec3 p = agent->transform().position();
    // The edge moves from x = 20 to x = 10, less the clearance. The nearest point is straight
    // across, so x changes from 15 to 10 - kRadius while z stays 2.
    EXPECT_NEAR(p.x, 10.f - kRadius, 0.02f);
    EXPECT_NEAR(p.z, 2.f, 0.02f);
}

} // namespace
} // namespace meadow::test
