/*
 * Walks navigation agents over a baked surface in a TestWorld and checks where they go, how fast,
 * and what they report. A test places agents, gives orders through SetDestination, Move or Warp,
 * and lets world.Step, world.Advance or RunUntil carry them out; hasPath() turning false is read
 * as arrival. The agents share one NavWorld, which holds back path requests and keeps the crowd in
 * which they avoid each other. Obstacles and ground changes count only after another BuildNavMesh,
 * so tests bake again before placing agents.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/NavTestKit.h"

namespace meadow::test {
namespace {

// A 20 x 30 meadow at the origin: with the default half-metre clearance agents stand within
// x in [-9.5, 9.5] and z in [-14.5, 14.5].
class NavMeshAgentTest : public ::testing::Test {
public:
    TestWorld world;
    NavMeshSurface* ground = nullptr;
    void SetUp() override {
        ground = AddGround(world, {0.f, 0.f, 0.f}, {20.f, 1.f, 30.f});
        // A fatal failure in SetUp keeps the test body from running, so a test that leaves the
        // ground alone can rely on this bake.
        ASSERT_TRUE(ground->BuildNavMesh());
    }
    NavWorld& nav() { return world.scene().GetSystem<NavWorld>(); }
    Vec3 Pos(const NavMeshAgent* a) const { return a->transform().position(); }
};

// Only the part of a move that leads off the surface is lost. The slanted case asks for x = 8 + 5
// = 13 and gets 9.5 but keeps its full 3 in z; in the corner 12 and 17 are cut to 9.5 and 14.5.
TEST_F(NavMeshAgentTest, MoveSlidesAlongTheSurfaceAndStopsOnItsEdge) {
    struct Case {
        const char* name;
        Vec3 start, offset, end;
    };
    const std::vector<Case> cases = {
        {"free move", {0.f, 0.f, 0.f}, {1.f, 0.f, 2.f}, {1.f, 0.f, 2.f}},
        {"straight into the edge", {8.f, 0.f, 0.f}, {5.f, 0.f, 0.f}, {9.5f, 0.f, 0.f}},
        {"slanted into the edge slides along it", {8.f, 0.f, 0.f}, {5.f, 0.f, 3.f}, {9.5f, 0.f, 3.f}},
        {"into the corner", {8.f, 0.f, 13.f}, {4.f, 0.f, 4.f}, {9.5f, 0.f, 14.5f}},
        {"far across the meadow", {0.f, 0.f, 0.f}, {-40.f, 0.f, 0.f}, {-9.5f, 0.f, 0.f}},
        {"vertical part is ignored", {0.f, 0.f, 0.f}, {0.f, 3.f, -1.f}, {0.f, 0.f, -1.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshAgent* a = AddAgent(world, c.start);
        ASSERT_TRUE(a->isOnNavMesh());
        a->Move(c.offset);
        // At once, before any navigation step.
        EXPECT_NEAR(Pos(a).x, c.end.x, 0.02f);
        EXPECT_NEAR(Pos(a).y, c.end.y, 0.02f);
        EXPECT_NEAR(Pos(a).z, c.end.z, 0.02f);
        // Pushing on keeps it inside.
        for (int i = 0; i < 5; ++i) a->Move(c.offset);
        // A navigation step after the pushes must not carry the agent over the edge either.
        world.Step();
        EXPECT_LE(std::fabs(Pos(a).x), 9.5f + 0.02f);
        EXPECT_LE(std::fabs(Pos(a).z), 14.5f + 0.02f);
        EXPECT_TRUE(a->isOnNavMesh());
        // Several cases share a start point, and an agent left behind would push the next one
        // aside.
        world.scene().DestroyImmediate(&a->gameObject());
    }
}

TEST_F(NavMeshAgentTest, MoveIntoAnObstacleStopsAtItsClearance) {
    AddObstacle(world, {3.f, 1.f, 0.f}, {2.f, 2.f, 4.f});
    ASSERT_TRUE(ground->BuildNavMesh());
    NavMeshAgent* a = AddAgent(world, {0.f, 0.f, 0.f});
    a->Move({5.f, 0.f, 0.f});
    // The box reaches from x = 2 to 4, so with 0.5 clearance the agent stops at 1.5. The target x
    // = 5 is free ground beyond the box, so this also shows that Move does not jump across.
    EXPECT_NEAR(Pos(a).x, 3.f - 1.f - 0.5f, 0.05f);
}

TEST_F(NavMeshAgentTest, VelocityReportsMovesAndTheWalk) {
    NavMeshAgent* a = AddAgent(world, {0.f, 0.f, 0.f});
    const float dt = world.frameTime();
    // Half a metre per second for one frame: velocity() is the distance moved divided by the frame
    // time.
    a->Move({0.5f * dt, 0.f, 0.f});
    world.Step();
    EXPECT_NEAR(a->velocity().x, 0.5f, 1e-3f);
    // A step without a Move reads zero again; the earlier one does not linger.
    world.Step();
    EXPECT_NEAR(a->velocity().magnitude(), 0.f, 1e-4f);
    ASSERT_TRUE(a->SetDestination({0.f, 0.f, 10.f}));
    world.Advance(1.0);
    EXPECT_NEAR(a->velocity().z, a->speed(), 0.05f);
}

// An agent is placed on the nearest mesh within reach: 1.5 above still drops to the ground, 5
// above does not. At x = 9.9 it is over the ground, which ends at 10, but inside the clearance,
// and is drawn in to 9.5.
TEST_F(NavMeshAgentTest, AgentsOffTheMeshReportItAndIgnoreOrders) {
    struct Case {
        const char* name;
        Vec3 position;
        bool onMesh;
        Vec3 placed;  // where an agent on the mesh ends up
    };
    const std::vector<Case> cases = {
        {"on the ground", {2.f, 0.f, 3.f}, true, {2.f, 0.f, 3.f}},
        {"hovering just above", {2.f, 1.5f, 3.f}, true, {2.f, 0.f, 3.f}},
        {"in the edge clearance", {9.9f, 0.f, 0.f}, true, {9.5f, 0.f, 0.f}},
        {"beyond the meadow", {30.f, 0.f, 0.f}, false, {}},
        {"high above", {0.f, 5.f, 0.f}, false, {}},
        {"below the ground", {0.f, -4.f, 0.f}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshAgent* a = AddAgent(world, c.position);
        // Asked before any step, so the agent is already placed when AddAgent returns.
        EXPECT_EQ(a->isOnNavMesh(), c.onMesh);
        if (c.onMesh) {
            EXPECT_LT((Pos(a) - c.placed).magnitude(), 0.02f);
        } else {
            EXPECT_FALSE(a->SetDestination({0.f, 0.f, 5.f}));
            EXPECT_FALSE(a->hasPath());
            a->Move({1.f, 0.f, 0.f});
            world.Step(10);
            // Compared exactly: an agent off the mesh must not have its transform written at all,
            // not even by a rounding error.
            EXPECT_EQ(Pos(a), c.position);
            EXPECT_EQ(a->velocity(), Vec3{});
            EXPECT_FALSE(a->Warp(c.position));
        }
        world.scene().DestroyImmediate(&a->gameObject());
    }
}

TEST_F(NavMeshAgentTest, AgentSentAcrossAnObstacleWalksAroundItAndStopsWithinItsStoppingDistance) {
    // A wall across the way, 2 wide and 14 deep.
    const Vec3 wallCenter{0.f, 1.f, 0.f}, wallSize{2.f, 2.f, 14.f};
    AddObstacle(world, wallCenter, wallSize);
    ASSERT_TRUE(ground->BuildNavMesh());
    const Vec3 start{-6.f, 0.f, 0.f}, goal{6.f, 0.f, 0.f};
    for (float stopping : {0.f, 0.5f, 1.5f, 4.f}) {
        SCOPED_TRACE("stoppingDistance " + std::to_string(stopping));
        NavMeshAgent* a = AddAgent(world, start, "sheep", [&](NavMeshAgent& x) { x.SetStoppingDistance(stopping); });
        ASSERT_TRUE(a->SetDestination(goal));
        EXPECT_TRUE(a->hasPath());
        float walked = 0.f, closestToWall = 1e9f;
        Vec3 last = Pos(a);
        // The condition is also the probe: each time it is asked, it adds to the distance walked
        // and keeps the smallest gap to the wall.
        const bool arrived = RunUntil(world, 20.0, [&] {
            Vec3 p = Pos(a);
            walked += FlatDistance(p, last);
            last = p;
            // Distance from the agent's centre to the wall's footprint.
            const float dx = std::max(0.f, std::fabs(p.x - wallCenter.x) - wallSize.x * 0.5f);
            const float dz = std::max(0.f, std::fabs(p.z - wallCenter.z) - wallSize.z * 0.5f);
            // Beside the wall one of the two parts is 0; past a corner both count. At (2.5, 7.5)
            // they are 1.5 and 0.5, a distance of about 1.58.
            closestToWall = std::min(closestToWall, std::sqrt(dx * dx + dz * dz));
            return !a->hasPath();
        });
        ASSERT_TRUE(arrived);
        EXPECT_GT(closestToWall, a->radius() * 0.8f) << "kept clear of the wall";
        // The shortest way turns at about (-1.5, 7.5) and (1.5, 7.5), or their mirror images: 8.75
        // + 3 + 8.75 = 20.5 m. Stopping 4 m early still leaves 16.5, while the straight line is
        // only 12.
        EXPECT_GT(walked, 16.f) << "went around, not through";
        const float left = FlatDistance(Pos(a), goal);
        // With a stopping distance of 0, ending within 5 cm of the goal counts as arrived.
        EXPECT_LE(left, std::max(stopping, 0.05f) + 0.01f);
        EXPECT_GT(left, stopping - 0.3f) << "did not overshoot the stopping point";
        // Zero because the path is gone, even when the agent stopped 4 m before the goal.
        EXPECT_FLOAT_EQ(a->remainingDistance(), 0.f);
        const Vec3 stoppedAt = Pos(a);
        world.Advance(1.0);
        EXPECT_LT(FlatDistance(Pos(a), stoppedAt), 0.01f) << "stays put";
        EXPECT_LT(a->velocity().magnitude(), 0.01f);
        world.scene().DestroyImmediate(&a->gameObject());
    }
}

TEST_F(NavMeshAgentTest, ArrivingAgentsBrakeAtTheirAccelerationRatherThanStopDead) {
    for (float stopping : {0.f, 2.f}) {
        SCOPED_TRACE("stoppingDistance " + std::to_string(stopping));
        NavMeshAgent* a = AddAgent(world, {0.f, 0.f, -12.f}, "a", [&](NavMeshAgent& x) { x.SetStoppingDistance(stopping); });
        ASSERT_TRUE(a->SetDestination({0.f, 0.f, 12.f}));
        std::vector<float> speeds;
        ASSERT_TRUE(RunUntil(world, 20.0, [&] {
            // Recorded before the arrival check, so the final entry belongs to the step in which
            // the path ended.
            speeds.push_back(a->velocity().magnitude());
            return !a->hasPath();
        }));
        // The most speed one frame of braking can take off, with a little room for rounding.
        const float maxDrop = a->acceleration() * world.frameTime() + 0.01f;
        // Also keeps the index size() - 2 below in range.
        ASSERT_GT(speeds.size(), 10u);
        EXPECT_NEAR(*std::max_element(speeds.begin(), speeds.end()), a->speed(), 0.05f);
        // The final entry is left out: on arrival the remaining speed may go to zero in one step,
        // which is why the entry before it has to be a crawl.
        for (std::size_t i = 1; i + 1 < speeds.size(); ++i) EXPECT_LE(speeds[i - 1] - speeds[i], maxDrop) << i;
        // The last step stops it from a crawl.
        EXPECT_LT(speeds[speeds.size() - 2], 0.6f);
        world.scene().DestroyImmediate(&a->gameObject());
    }
}

TEST_F(NavMeshAgentTest, RemainingDistanceFollowsThePathAroundTheObstacle) {
    AddObstacle(world, {0.f, 1.f, 0.f}, {2.f, 2.f, 14.f});
    ASSERT_TRUE(ground->BuildNavMesh());
    NavMeshAgent* a = AddAgent(world, {-6.f, 0.f, 0.f});
    ASSERT_TRUE(a->SetDestination({6.f, 0.f, 0.f}));
    // Gives the queued request time to be answered; the distance is read only once the path is no
    // longer pending.
    world.Step(2);
    ASSERT_FALSE(a->pathPending());
    // Around the wall's end (7 + clearance) and back: well over the 12 m straight line.
    EXPECT_GT(a->remainingDistance(), 2.f * std::sqrt(6.f * 6.f + 7.5f * 7.5f) - 1.f);
    float previous = a->remainingDistance();
    for (int i = 0; i < 30; ++i) {
        world.Step();
        EXPECT_LT(a->remainingDistance(), previous);
        previous = a->remainingDistance();
    }
}

// Each agent's goal is the other's start, so both paths run along the same line and neither can
// arrive without giving way.
TEST_F(NavMeshAgentTest, TwoAgentsHeadingIntoEachOtherKeepApartByTheirRadii) {
    struct Case {
        float ra, rb;
    };
    for (const Case& c : std::vector<Case>{{0.5f, 0.5f}, {0.3f, 0.8f}, {0.6f, 0.6f}}) {
        SCOPED_TRACE(std::to_string(c.ra) + " and " + std::to_string(c.rb));
        NavMeshAgent* a = AddAgent(world, {0.f, 0.f, -8.f}, "a", [&](NavMeshAgent& x) { x.SetRadius(c.ra); });
        NavMeshAgent* b = AddAgent(world, {0.f, 0.f, 8.f}, "b", [&](NavMeshAgent& x) { x.SetRadius(c.rb); });
        ASSERT_TRUE(a->SetDestination({0.f, 0.f, 8.f}));
        ASSERT_TRUE(b->SetDestination({0.f, 0.f, -8.f}));
        float closest = 1e9f;
        const bool done = RunUntil(world, 20.0, [&] {
            closest = std::min(closest, FlatDistance(Pos(a), Pos(b)));
            return !a->hasPath() && !b->hasPath();
        });
        EXPECT_TRUE(done) << "both got past each other";
        // Centres may come as near as the two radii added, less 5 percent: for 0.3 and 0.8 that is
        // 1.1 * 0.95 = 1.045.
        EXPECT_GT(closest, (c.ra + c.rb) * 0.95f);
        world.scene().DestroyImmediate(&a->gameObject());
        world.scene().DestroyImmediate(&b->gameObject());
    }
}

TEST_F(NavMeshAgentTest, AnIdleAgentHoldsItsGroundWhileAnotherWalksRoundIt) {
    // The shepherd stands (it only moves by Move); a sheep's way runs right through it.
    NavMeshAgent* shepherd = AddAgent(world, {0.f, 0.f, 0.f}, "shepherd");
    NavMeshAgent* sheep = AddAgent(world, {-6.f, 0.f, 0.f}, "sheep");
    ASSERT_TRUE(sheep->SetDestination({6.f, 0.f, 0.f}));
    float closest = 1e9f;
    ASSERT_TRUE(RunUntil(world, 15.0, [&] {
        closest = std::min(closest, FlatDistance(Pos(shepherd), Pos(sheep)));
        return !sheep->hasPath();
    }));
    // Avoidance must not shift an agent that has no destination; the one walking does all the
    // yielding.
    EXPECT_LT(FlatDistance(Pos(shepherd), {0.f, 0.f, 0.f}), 0.05f);
    EXPECT_GT(closest, 0.95f) << "the walker went round";
}

TEST_F(NavMeshAgentTest, SpeedAndStoppingDistanceChangesActAtOnce) {
    NavMeshAgent* a = AddAgent(world, {0.f, 0.f, -14.f});
    ASSERT_TRUE(a->SetDestination({0.f, 0.f, 14.f}));
    world.Advance(1.0);
    ASSERT_NEAR(a->velocity().magnitude(), 3.5f, 0.05f);
    a->SetSpeed(1.f);
    // Braking at the agent's acceleration from the next step on.
    const float dt = world.frameTime();
    float previous = a->velocity().magnitude();
    // The drop is the full acceleration only while the speed is still above the new 1 m/s, so just
    // a few steps are compared.
    for (int i = 0; i < 5; ++i) {
        world.Step();
        const float v = a->velocity().magnitude();
        EXPECT_NEAR(v, previous - a->acceleration() * dt, 0.01f);
        previous = v;
    }
    world.Advance(0.5);
    EXPECT_NEAR(a->velocity().magnitude(), 1.f, 0.01f);
    a->SetSpeed(2.f);
    world.Advance(0.5);
    EXPECT_NEAR(a->velocity().magnitude(), 2.f, 0.01f);

    // Ask it to stop 6 m short while it is further away than that: it stops there.
    a->SetStoppingDistance(6.f);
    ASSERT_TRUE(RunUntil(world, 20.0, [&] { return !a->hasPath(); }));
    // Measured to the destination, not to the stopping point: the agent has to halt between 5.7
    // and 6 m away from it.
    const float left = FlatDistance(Pos(a), {0.f, 0.f, 14.f});
    EXPECT_LE(left, 6.f);
    EXPECT_GT(left, 5.7f);
}

// At 0.8 apart, radii of 0.3 need only 0.6. Raised to 0.6 each they need 1.2, so the same two idle
// agents now overlap and must be pushed apart without an order or a new agent.
TEST_F(NavMeshAgentTest, RadiusChangesActAtOnce) {
    NavMeshAgent* a = AddAgent(world, {0.f, 0.f, 0.f}, "a", [](NavMeshAgent& x) { x.SetRadius(0.3f); });
    NavMeshAgent* b = AddAgent(world, {0.8f, 0.f, 0.f}, "b", [](NavMeshAgent& x) { x.SetRadius(0.3f); });
    world.Step(10);
    EXPECT_NEAR(FlatDistance(Pos(a), Pos(b)), 0.8f, 0.01f) << "apart already: nothing pushes";
    a->SetRadius(0.6f);
    b->SetRadius(0.6f);
    world.Step(10);
    EXPECT_GT(FlatDistance(Pos(a), Pos(b)), 1.2f * 0.95f);
}

TEST_F(NavMeshAgentTest, TheTransformFacesTheMotionAtTheAngularSpeed) {
    struct Case {
        float angularSpeed;
        float secondsToFace;  // 180 degrees
    };
    // Half a turn takes 180 / 90 = 2 s and 180 / 360 = 0.5 s. Infinity is a valid setting and
    // turns the agent at once.
    for (const Case& c : std::vector<Case>{{90.f, 2.f}, {360.f, 0.5f}, {std::numeric_limits<float>::infinity(), 0.f}}) {
        SCOPED_TRACE("angularSpeed " + std::to_string(c.angularSpeed));
        // Facing +z, sent towards -z.
        NavMeshAgent* a = AddAgent(world, {0.f, 0.f, 10.f}, "a", [&](NavMeshAgent& x) {
            x.SetAngularSpeed(c.angularSpeed);
            // The transform turns towards the motion, so the agent gets up to speed almost at
            // once; a slow start would be added to the measured time.
            x.SetAcceleration(1000.f);
        });
        ASSERT_TRUE(a->SetDestination({0.f, 0.f, -12.f}));
        int frames = 0;
        float turned = 0.f;
        // The cap ends the loop if the agent never comes round; the checks below then fail.
        while (frames < 600) {
            const Quat before = a->transform().rotation();
            world.Step();
            ++frames;
            const float step = Quat::Angle(before, a->transform().rotation());
            EXPECT_LE(step, c.angularSpeed * world.frameTime() + 0.01f);
            turned += step;
            if (Vec3::Angle(a->transform().forward(), Vec3::back()) < 0.5f) break;
        }
        // Adds up the size of each step, so swinging past the goal and back would come to more
        // than 180.
        EXPECT_NEAR(turned, 180.f, 1.f);
        // Allows two and a half frames for setting off and for counting in whole frames.
        EXPECT_NEAR(static_cast<float>(frames) * world.frameTime(), c.secondsToFace, 2.5f * world.frameTime());
        EXPECT_NEAR(a->transform().forward().y, 0.f, 1e-4f) << "turns about the vertical only";
        world.scene().DestroyImmediate(&a->gameObject());
    }
}

// Writes down where the agent's object is when Update and LateUpdate run.
class PoseProbe : public Component {
public:
    // Each list gets one entry a frame, so equal indexes mean the same frame.
    std::vector<Vec3> atUpdate, atLateUpdate;
    void Update() override { atUpdate.push_back(transform().position()); }
    void LateUpdate() override { atLateUpdate.push_back(transform().position()); }
};

TEST_F(NavMeshAgentTest, AgentsMoveAfterUpdateAndBeforeLateUpdate) {
    NavMeshAgent* a = AddAgent(world, {0.f, 0.f, 0.f});
    auto* probe = a->gameObject().AddComponent<PoseProbe>();
    ASSERT_TRUE(a->SetDestination({0.f, 0.f, 10.f}));
    world.Step(20);
    ASSERT_EQ(probe->atUpdate.size(), 20u);
    // The first frames are skipped, as the agent may still be waiting for its path or hardly
    // moving.
    for (std::size_t i = 5; i < 20; ++i) {
        EXPECT_GT(probe->atLateUpdate[i].z, probe->atUpdate[i].z) << "moved between them in frame " << i;
        if (i + 1 < 20) {
            EXPECT_EQ(probe->atUpdate[i + 1], probe->atLateUpdate[i]) << "nothing moves it elsewhere";
        }
    }
}

TEST_F(NavMeshAgentTest, StoppedAgentsKeepTheirPathAndResetAgentsDropIt) {
    NavMeshAgent* a = AddAgent(world, {0.f, 0.f, -10.f});
    ASSERT_TRUE(a->SetDestination({0.f, 0.f, 10.f}));
    world.Advance(1.0);
    a->SetStopped(true);
    world.Advance(1.0);
    EXPECT_LT(a->velocity().magnitude(), 1e-3f);
    EXPECT_TRUE(a->hasPath());
    // Taken after the agent has come to rest, so that braking does not count as progress.
    const float held = a->remainingDistance();
    world.Advance(0.5);
    EXPECT_NEAR(a->remainingDistance(), held, 1e-3f);
    a->SetStopped(false);
    world.Advance(1.0);
    EXPECT_LT(a->remainingDistance(), held - 1.f);

    // The path goes at once, but the agent still has its speed and needs the steps that follow to
    // lose it.
    a->ResetPath();
    EXPECT_FALSE(a->hasPath());
    EXPECT_FLOAT_EQ(a->remainingDistance(), 0.f);
    world.Advance(1.0);
    EXPECT_LT(a->velocity().magnitude(), 1e-3f) << "brakes to a halt";
}

TEST_F(NavMeshAgentTest, WarpAndMovingTheTransformPutTheAgentThere) {
    NavMeshAgent* a = AddAgent(world, {0.f, 0.f, 0.f});
    ASSERT_TRUE(a->SetDestination({5.f, 0.f, 5.f}));
    world.Step();
    // Half a metre above the mesh is near enough; the agent is put down on the surface at y = 0.
    ASSERT_TRUE(a->Warp({-5.f, 0.5f, -5.f}));
    EXPECT_LT((Pos(a) - Vec3{-5.f, 0.f, -5.f}).magnitude(), 0.01f);
    EXPECT_TRUE(a->hasPath()) << "keeps its destination";
    // A refused warp must leave the agent where it was and its way to the destination intact.
    EXPECT_FALSE(a->Warp({50.f, 0.f, 0.f}));
    EXPECT_LT((Pos(a) - Vec3{-5.f, 0.f, -5.f}).magnitude(), 0.01f);
    ASSERT_TRUE(RunUntil(world, 10.0, [&] { return !a->hasPath(); }));
    EXPECT_LT(FlatDistance(Pos(a), {5.f, 0.f, 5.f}), 0.06f);

    // Unlike Warp, a position written to the transform reaches the agent only with the next step.
    a->transform().SetPosition({-3.f, 0.f, 8.f});
    world.Step();
    EXPECT_LT(FlatDistance(Pos(a), {-3.f, 0.f, 8.f}), 0.01f);
    EXPECT_TRUE(a->isOnNavMesh());
    a->transform().SetPosition({40.f, 0.f, 0.f});
    world.Step();
    EXPECT_FALSE(a->isOnNavMesh()) << "put by hand where there is no mesh";
    a->transform().SetPosition({1.f, 0.f, 1.f});
    world.Step();
    EXPECT_TRUE(a->isOnNavMesh()) << "and back";
}

TEST_F(NavMeshAgentTest, DisabledAgentsLeaveTheCrowdAndComeBackWithoutAPath) {
    NavMeshAgent* a = AddAgent(world, {0.f, 0.f, 0.f});
    ASSERT_TRUE(a->SetDestination({0.f, 0.f, 10.f}));
    world.Step(10);
    a->gameObject().SetActive(false);
    // The agent leaves as soon as its object is deactivated; no step is run first.
    EXPECT_EQ(nav().agentCount(), 0);
    EXPECT_FALSE(a->isOnNavMesh());
    // Moved while it is out of the crowd, so coming back has to start from the transform and not
    // from the last position walked to.
    a->transform().SetPosition({4.f, 0.f, -4.f});
    a->gameObject().SetActive(true);
    EXPECT_TRUE(a->isOnNavMesh());
    EXPECT_FALSE(a->hasPath());
    const Vec3 at = Pos(a);
    world.Step(10);
    EXPECT_EQ(Pos(a), at);
}

TEST_F(NavMeshAgentTest, AgentsOnARaisedSurfaceStandAtItsHeight) {
    ground->transform().SetPosition({0.f, 2.f, 0.f});
    // The bake from SetUp lies at the old height, so it is redone before an agent is placed.
    ASSERT_TRUE(ground->BuildNavMesh());
    NavMeshAgent* a = AddAgent(world, {1.f, 2.3f, 1.f});
    EXPECT_NEAR(Pos(a).y, 2.f, 0.01f);
    ASSERT_TRUE(a->SetDestination({-5.f, 2.f, 6.f}));
    world.Advance(1.0);
    EXPECT_NEAR(Pos(a).y, 2.f, 0.01f);
}

TEST_F(NavMeshAgentTest, DestinationsAreHandedToTheCrowdAFewAFrameOldestFirst) {
    nav().maxPathRequestsPerFrame = 2;
    std::vector<NavMeshAgent*> agents;
    // Starts at x = -8, -4, 0, 4 and 8 with goals straight ahead, so the agents have lanes of
    // their own and do not hold each other up.
    for (int i = 0; i < 5; ++i) agents.push_back(AddAgent(world, {-8.f + 4.f * i, 0.f, -10.f}));
    for (NavMeshAgent* a : agents) ASSERT_TRUE(a->SetDestination(Pos(a) + Vec3{0.f, 0.f, 20.f}));
    // A second order for a waiting agent replaces its first, it does not queue again.
    ASSERT_TRUE(agents[4]->SetDestination(Pos(agents[4]) + Vec3{0.f, 0.f, 15.f}));
    // Six orders were given, but the fifth agent's second one took the place of its first. At two
    // a frame the five go down to 3, 1 and 0.
    EXPECT_EQ(nav().pendingRequests(), 5);
    for (int expected : {3, 1, 0}) {
        world.Step();
        EXPECT_EQ(nav().pendingRequests(), expected);
    }
    ASSERT_TRUE(RunUntil(world, 15.0, [&] {
        return std::none_of(agents.begin(), agents.end(), [](NavMeshAgent* a) { return a->hasPath(); });
    }));
    // This agent follows its second order, -10 + 15 = 5, while the others go the full 20 to z =
    // 10.
    EXPECT_NEAR(Pos(agents[4]).z, 5.f, 0.06f);
    EXPECT_NEAR(Pos(agents[0]).z, 10.f, 0.06f);
}

TEST_F(NavMeshAgentTest, TheCrowdGrowsWhenMoreAgentsJoinThanItHolds) {
    // Set far below the number to come, so the crowd has to grow while one agent is already on its
    // way.
    nav().SetMaxAgents(2);
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 5; ++i) agents.push_back(AddAgent(world, {-6.f + 3.f * i, 0.f, 0.f}));
    ASSERT_TRUE(agents[0]->SetDestination({-6.f, 0.f, 10.f}));
    world.Step();
    // Adds agents at x = -6 and -4, five metres behind the first row, after a step has run.
    for (int i = 5; i < 7; ++i) agents.push_back(AddAgent(world, {-6.f + 2.f * i - 10.f, 0.f, -5.f}));
    // A lower bound, so the crowd may grow by more than it needs at the moment.
    EXPECT_GE(nav().maxAgents(), 7);
    EXPECT_EQ(nav().agentsOnMesh(), 7);
    for (NavMeshAgent* a : agents) EXPECT_TRUE(a->isOnNavMesh());
    EXPECT_TRUE(agents[0]->hasPath()) << "a remade crowd keeps destinations";
    EXPECT_TRUE(RunUntil(world, 10.0, [&] { return !agents[0]->hasPath(); }));
}

// A refused value leaves the former setting in place, here the defaults 3.5, 0.5 and 0, and the
// diagnostic names the setting. Infinity is refused as a stopping distance although it is allowed
// as an angular speed.
TEST_F(NavMeshAgentTest, BadSettingsAreRefusedByName) {
    NavMeshAgent* a = AddAgent(world, {0.f, 0.f, 0.f});
    a->SetSpeed(-1.f);
    a->SetRadius(std::nanf(""));
    a->SetStoppingDistance(std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(a->speed(), 3.5f);
    EXPECT_FLOAT_EQ(a->radius(), 0.5f);
    EXPECT_FLOAT_EQ(a->stoppingDistance(), 0.f);
    EXPECT_TRUE(world.log().DiagContains("speed"));
    EXPECT_TRUE(world.log().DiagContains("radius"));
    EXPECT_TRUE(world.log().DiagContains("stoppingDistance"));
}

} // namespace
} // namespace meadow::test
