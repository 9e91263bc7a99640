#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/Animator.h"
#include "src/player/AgentMovement.h"
#include "tests/support/NavTestKit.h"

namespace meadow {
namespace {

// Calls Move every frame from Update, as the joystick's events do.
class Steer : public Component {
public:
    AgentMovement* movement = nullptr;
    Vec2 value;
    void Update() override { movement->Move(value); }
};

// A 20 x 30 meadow: with the agent's half-metre clearance the shepherd stands within
// x in [-9.5, 9.5] and z in [-14.5, 14.5].
class AgentMovementTest : public ::testing::Test {
protected:
    test::TestWorld world;
    NavMeshAgent* agent = nullptr;
    Animator* animator = nullptr;
    AgentMovement* movement = nullptr;
    Steer* steer = nullptr;
    const float maxSpeed = 3.f;

    void SetUp() override {
        ASSERT_TRUE(test::AddGround(world, {0, 0, 0}, {20, 1, 30})->BuildNavMesh());
        agent = test::AddAgent(world, {0, 0, 0}, "shepherd");
        GameObject& go = agent->gameObject();
        go.transform().SetEulerAngles({0, 30, 0});
        animator = go.AddComponent<Animator>([](Animator& a) { a.AddParameter("speed", -1.f); });
        movement = go.AddComponent<AgentMovement>([&](AgentMovement& m) {
            m._maxSpeed = maxSpeed;
            m._targetAnimator = animator;
        });
        steer = go.AddComponent<Steer>([&](Steer& s) { s.movement = movement; });
    }
    Vec3 Pos() const { return agent->transform().position(); }
};

TEST_F(AgentMovementTest, MovesBySquaredDeflectionAndFacesTheSteering) {
    struct Case {
        const char* name;
        Vec2 direction;
        float speedParameter;
        Vec3 facing;     // zero: the facing stays as it was
        float distance;  // in units of _maxSpeed x frame time
    };
    const std::vector<Case> cases = {
        {"half right", {0.5f, 0}, 0.5f, {1, 0, 0}, 0.25f},
        {"full up the screen is world +z", {0, 1}, 1.f, {0, 0, 1}, 1.f},
        {"full down and left", {-0.6f, -0.8f}, 1.f, {-0.6f, 0, -0.8f}, 1.f},
        {"a little up", {0, 0.2f}, 0.2f, {0, 0, 1}, 0.04f},
        {"nothing", {0, 0}, 0.f, {}, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Quat before = agent->transform().rotation();
        const Vec3 from = Pos();
        steer->value = c.direction;
        world.Step();
        EXPECT_FLOAT_EQ(animator->GetFloat("speed"), c.speedParameter);
        const Vec3 moved = Pos() - from;
        EXPECT_NEAR(moved.magnitude(), c.distance * maxSpeed * world.frameTime(), 1e-4f);
        EXPECT_NEAR(moved.y, 0.f, 1e-5f);
        if (c.facing == Vec3{}) {
            EXPECT_EQ(agent->transform().rotation(), before) << "no turn";
        } else {
            const Vec3 f = agent->transform().forward();
            EXPECT_NEAR(f.x, c.facing.x, 1e-5f);
            EXPECT_NEAR(f.y, 0.f, 1e-5f);
            EXPECT_NEAR(f.z, c.facing.z, 1e-5f);
            EXPECT_NEAR(Vec3::Dot(moved.normalized(), c.facing), 1.f, 1e-3f) << "walks where it faces";
        }
        // Back to the middle, facing somewhere else, for the next case.
        steer->value = {};
        world.Step();
        agent->Warp({0, 0, 0});
        agent->transform().SetEulerAngles({0, 30, 0});
    }
}

TEST_F(AgentMovementTest, SteeredAtAWallStaysOnTheMesh) {
    const Vec2 pushes[] = {{1, 0}, {0.6f, 0.8f}, {-1, 0}, {0, -1}};
    NavWorld& nav = world.scene().GetSystem<NavWorld>();
    for (Vec2 push : pushes) {
        SCOPED_TRACE(testing::Message() << push.x << ", " << push.y);
        steer->value = push;
        for (int frame = 0; frame < 600; ++frame) {
            world.Step();
            ASSERT_TRUE(agent->isOnNavMesh());
            ASSERT_LE(std::fabs(Pos().x), 9.5f + 0.02f);
            ASSERT_LE(std::fabs(Pos().z), 14.5f + 0.02f);
        }
        // On the mesh's edge, not beside it.
        Vec3 nearest;
        ASSERT_TRUE(nav.SamplePosition(Pos(), {0.5f, 1.f, 0.5f}, nearest));
        EXPECT_LT((nearest - Pos()).magnitude(), 0.02f);
    }
    // Reached the wall it was last sent at, and still faces it.
    EXPECT_NEAR(Pos().z, -14.5f, 0.05f);
    EXPECT_NEAR(agent->transform().forward().z, -1.f, 1e-5f);
}

}  // namespace
}  // namespace meadow
