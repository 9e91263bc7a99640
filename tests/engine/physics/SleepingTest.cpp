/*
 * Lets a crate settle on the ground until it sleeps, then disturbs it in one way per test and
 * checks how the sleeper reacts. The fixture does the settling first, so a test starts with a
 * sleeping body and one logged ground contact. From there a test moves or pushes something, steps
 * the world by 0.02 s at a time, and reads the crate's position and the contact log. Those counts
 * separate a mere wake-up, which must not log the ground again, from a real second landing.
 */
#include <gtest/gtest.h>

#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/support/PhysicsTestKit.h"
#include "tests/support/TestWorld.h"

namespace meadow::test {
namespace {

// A crate that has come to rest on the ground and fallen asleep.
class SleepingCrateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The ground's top face is at -0.5 + 0.5 = 0 and the crate's underside at 0.5 - 0.5 = 0,
        // so the crate starts at rest instead of dropping.
        ground = AddBox(w.scene(), "ground", Vec3(0.f, -0.5f, 0.f), Vec3(40.f, 1.f, 40.f));
        crate = AddBox(w.scene(), "crate", Vec3(0.f, 0.5f, 0.f), Vec3(1.f, 1.f, 1.f));
        body = AddBody(crate);
        log = crate->AddComponent<ContactRecorder>();
        w.Advance(4.0);
        ASSERT_TRUE(body->IsSleeping());
        // The later counts build on this baseline: 1 means the first contact still holds, 2 means
        // a new landing.
        ASSERT_EQ(log->CountWith(ground), 1);
    }
    PhysicsWorld& world() { return w.scene().GetSystem<PhysicsWorld>(); }
    TestWorld w{0.02f};
    GameObject *ground = nullptr, *crate = nullptr;
    Rigidbody* body = nullptr;
    ContactRecorder* log = nullptr;
};

TEST_F(SleepingCrateTest, IsPushedByABodyArrivingAndKeepsItsOldContact) {
    // A gliding block (no gravity, clear of the ground) runs into the sleeper.
    GameObject* ram = AddBox(w.scene(), "ram", Vec3(-4.f, 0.55f, 0.f), Vec3(1.f, 0.9f, 1.f));
    Rigidbody* ramBody = AddBody(ram, 1.f, false, /*gravity*/ false);
    // The ram's front starts at -3.5 and the crate's near face is at -0.5, so 3 units at 4 units/s
    // meet after 0.75 s, leaving half of the 1.5 s for the shove.
    ramBody->SetVelocity(Vec3(4.f, 0.f, 0.f));
    w.Advance(1.5);
    // Equal masses: the crate is shoved on, the ram keeps going behind it.
    EXPECT_GT(crate->transform().position().x, 1.f);
    EXPECT_GT(ramBody->velocity().x, 0.5f);
    EXPECT_EQ(log->CountWith(ram), 1);
    EXPECT_EQ(log->CountWith(ground), 1) << "waking up is not landing again";
}

TEST_F(SleepingCrateTest, AKinematicBodyMovingInWakesIt) {
    GameObject* paddle = AddBox(w.scene(), "paddle", Vec3(-3.f, 0.5f, 0.f), Vec3(1.f, 1.f, 1.f));
    Rigidbody* paddleBody = AddBody(paddle, 1.f, /*kinematic*/ true);
    // Fifty moves of 0.06 carry the paddle from x = -3 to 0. Its front ends at 0.5, a full unit
    // past where the crate's near face stood.
    for (int i = 1; i <= 50; ++i) {
        paddleBody->MovePosition(Vec3(-3.f + 0.06f * static_cast<float>(i), 0.5f, 0.f));
        w.Step();
    }
    EXPECT_GT(crate->transform().position().x, 0.5f);
    EXPECT_EQ(log->CountWith(paddle), 1);
}

TEST_F(SleepingCrateTest, AKinematicJumpIntoItPushesItWithinTheSameStep) {
    GameObject* paddle = AddBox(w.scene(), "paddle", Vec3(-1.6f, 0.5f, 0.f), Vec3(1.f, 1.f, 1.f));
    Rigidbody* paddleBody = AddBody(paddle, 1.f, /*kinematic*/ true);
    w.Step(3);
    // From standing still, 0.7 in one step: the last 0.1 of it into the crate.
    paddleBody->MovePosition(Vec3(-0.9f, 0.5f, 0.f));
    w.Step();
    EXPECT_EQ(log->CountWith(paddle), 1);
    EXPECT_GT(crate->transform().position().x, 0.01f);
}

TEST_F(SleepingCrateTest, IsFoundByQueriesAndAnsweredByItsApi) {
    EXPECT_EQ(world().awakeBodyCount(), 0);
    EXPECT_EQ(NamesOf(Physics::OverlapSphere(Vec3(0.f, 0.5f, 0.f), 0.2f)), std::vector<std::string>{"crate"});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(0.f, 5.f, 0.f), Vec3::down(), 10.f, LayerSet::All(), hit));
    EXPECT_EQ(hit.rigidbody, body);
    EXPECT_NEAR(hit.point.y, 1.f, 0.02f);
    EXPECT_EQ(body->velocity(), Vec3{});

    // A push wakes it at once, with the velocity it was given.
    body->AddForce(Vec3(0.f, 5.f, 0.f), ForceMode::VelocityChange);
    EXPECT_FALSE(body->IsSleeping());
    EXPECT_NEAR(body->velocity().y, 5.f, 1e-5f);
    w.Step();
    // One step at 5 units/s lifts the crate by about 0.1, less gravity's share, from 0.5 to just
    // under 0.6.
    EXPECT_GT(crate->transform().position().y, 0.55f);
    EXPECT_EQ(world().awakeBodyCount(), 1);
}

TEST_F(SleepingCrateTest, MovedByItsTransformItWakesWhereItWasPut) {
    crate->transform().SetPosition(Vec3(5.f, 3.f, 0.f));
    // No step has run since the move, so the query itself must already see the new position.
    EXPECT_EQ(NamesOf(Physics::OverlapSphere(Vec3(5.f, 3.f, 0.f), 0.2f)), std::vector<std::string>{"crate"});
    w.Advance(1.5);
    EXPECT_NEAR(crate->transform().position().x, 5.f, 0.01f);
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.02f);
    EXPECT_EQ(log->CountWith(ground), 2) << "a second landing";
}

TEST_F(SleepingCrateTest, ALayerChangeReachesASleeper) {
    const int ghost = 12;
    w.scene().SetLayerCollision(ghost, 0, false);
    crate->SetLayer(ghost);
    w.Advance(1.0);
    // The ground's underside is at y = -1, so a centre below that has passed right through.
    EXPECT_LT(crate->transform().position().y, -1.f) << "falls through the ground it no longer meets";
}

} // namespace
} // namespace meadow::test
