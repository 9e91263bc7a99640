/*
 * Checks how 3D bodies take pushes, move under the step, fall asleep, and switch between kinematic
 * and dynamic. Pushes by Impulse or VelocityChange are expected in the velocity at once, while
 * Force and Acceleration wait for the next step and are then spent. Moving the transform reaches
 * the body without a step, and a step writes the body's motion back to the transform. Many
 * expected values are worked out from the step length, so the step and the numbers belong
 * together.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/support/PhysicsTestKit.h"
#include "tests/support/TestWorld.h"

namespace meadow::test {
namespace {

constexpr float kDt = 0.02f;

// Without gravity and with nothing nearby, what a test does to the ball is what its velocity
// shows.
Rigidbody* FloatingBall(TestWorld& w, const char* name, Vec3 at, float mass) {
    return AddBody(AddSphere(w.scene(), name, at, 0.5f), mass, false, /*gravity*/ false);
}

TEST(RigidbodyForces, VelocityChangeAddsExactlyItsVectorWhateverTheMass) {
    struct Case {
        float mass;
        ForceMode mode;
        Vec3 push;
        Vec3 expectedChange;
    };
    const Vec3 push(2.5f, -1.25f, 3.75f);
    // VelocityChange ignores the mass, Impulse divides by it: with mass 10 the push becomes (0.25,
    // -0.125, 0.375).
    const std::vector<Case> cases = {
        {1.f, ForceMode::VelocityChange, push, push},
        {10.f, ForceMode::VelocityChange, push, push},
        {1.f, ForceMode::Impulse, push, push},
        {10.f, ForceMode::Impulse, push, push / 10.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mass " << c.mass << " mode " << static_cast<int>(c.mode));
        TestWorld w(kDt);
        Rigidbody* rb = FloatingBall(w, "ball", Vec3{}, c.mass);
        rb->SetDrag(0.f);
        // A velocity is set first so that a push which replaced it instead of adding to it would
        // show. The sums, such as 3.5, 0.75 and 6.75, are exact in binary, which suits the exact
        // comparison below.
        rb->SetVelocity(Vec3(1.f, 2.f, 3.f));
        rb->AddForce(c.push, c.mode);
        const Vec3 expected = Vec3(1.f, 2.f, 3.f) + c.expectedChange;
        // At once, and unchanged by a step in empty space.
        EXPECT_EQ(rb->velocity().x, expected.x);
        EXPECT_EQ(rb->velocity().y, expected.y);
        EXPECT_EQ(rb->velocity().z, expected.z);
        w.Step();
        EXPECT_NEAR(Vec3::Distance(rb->velocity(), expected), 0.f, 1e-6f);
        EXPECT_NEAR(Vec3::Distance(rb->transform().position(), expected * kDt), 0.f, 1e-5f);
    }
}

TEST(RigidbodyForces, ForceAndAccelerationActOverOneStep) {
    struct Case {
        float mass;
        ForceMode mode;
        float expectedDv;  // for a push of 5 along x
    };
    // Over 0.02 s a force of 5 gives 0.1 to mass 1 and 0.01 to mass 10; as an acceleration it
    // gives 0.1 even to mass 10.
    const std::vector<Case> cases = {
        {1.f, ForceMode::Force, 5.f * kDt},
        {10.f, ForceMode::Force, 0.5f * kDt},
        {10.f, ForceMode::Acceleration, 5.f * kDt},
    };
    for (const Case& c : cases) {
        TestWorld w(kDt);
        Rigidbody* rb = FloatingBall(w, "ball", Vec3{}, c.mass);
        rb->AddForce(Vec3(5.f, 0.f, 0.f), c.mode);
        EXPECT_EQ(rb->velocity(), Vec3{}) << "a force waits for the step";
        w.Step();
        EXPECT_NEAR(rb->velocity().x, c.expectedDv, 1e-6f);
        // No new force is added before this step, so an unchanged velocity shows that the first
        // one was used up.
        w.Step();
        EXPECT_NEAR(rb->velocity().x, c.expectedDv, 1e-6f) << "forces last one step";
    }
}

// The strength is 10 * (1 - distance / 4), so 1 out gives 7.5 and 2 out gives 5, and it is zero
// from the radius on. At zero distance there is no direction to take, and the push goes straight
// up.
TEST(RigidbodyForces, ExplosionFallsOffLinearlyToItsRadius) {
    struct Case {
        const char* label;
        Vec3 offset;  // of the body from the explosion centre
        // Lowers the centre for the direction of the push alone. The strength still uses the real
        // distance: 2 out of 4 gives 5, tilted to 45 degrees by the lowering.
        float upwards;
        Vec3 expected;
    };
    const float s = std::sqrt(0.5f);
    // Strength 10, radius 4.
    const std::vector<Case> cases = {
        {"at the centre: straight up, full", Vec3{}, 0.f, Vec3(0.f, 10.f, 0.f)},
        {"a quarter out", Vec3(1.f, 0.f, 0.f), 0.f, Vec3(7.5f, 0.f, 0.f)},
        {"half way", Vec3(0.f, 0.f, -2.f), 0.f, Vec3(0.f, 0.f, -5.f)},
        {"half way, centre lowered by 2", Vec3(2.f, 0.f, 0.f), 2.f, Vec3(5.f * s, 5.f * s, 0.f)},
        {"at the radius", Vec3(0.f, 4.f, 0.f), 0.f, Vec3{}},
        {"beyond the radius", Vec3(3.f, 3.f, 0.f), 0.f, Vec3{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestWorld w(kDt);
        const Vec3 centre(1.f, 1.f, 1.f);
        Rigidbody* rb = FloatingBall(w, "ball", centre + c.offset, 3.f);
        w.Step();
        rb->AddExplosionForce(10.f, centre, 4.f, c.upwards, ForceMode::VelocityChange);
        EXPECT_NEAR(Vec3::Distance(rb->velocity(), c.expected), 0.f, 1e-5f);
    }
}

TEST(RigidbodyForces, ExplosionIsMeasuredToTheCentreOfMass) {
    TestWorld w(kDt);
    GameObject* go = w.Create("offset");
    go->AddComponent<BoxCollider>([](BoxCollider& b) { b.SetCenter(Vec3(2.f, 0.f, 0.f)); });
    Rigidbody* rb = AddBody(go, 1.f, false, false);
    w.Step();
    EXPECT_NEAR(Vec3::Distance(rb->worldCenterOfMass(), Vec3(2.f, 0.f, 0.f)), 0.f, 1e-6f);
    // The object's origin sits right on the explosion centre. Measured from there the push would
    // be 10 straight up; from the centre of mass, 2 away, it is 5 along x.
    rb->AddExplosionForce(10.f, Vec3{}, 4.f, 0.f, ForceMode::VelocityChange);
    EXPECT_NEAR(Vec3::Distance(rb->velocity(), Vec3(5.f, 0.f, 0.f)), 0.f, 1e-5f);
}

// The pool's way: switched off somewhere, switched on, made dynamic, put in place and blown
// up, all before the next step. The push must come from where the body was put.
TEST(RigidbodyForces, ExplosionRightAfterReuseMeasuresFromTheNewPlace) {
    TestWorld w(kDt);
    GameObject* dummy = AddBox(w.scene(), "dummy", Vec3(30.f, 5.f, 0.f), Vec3(0.5f, 0.5f, 0.5f));
    Rigidbody* rb = AddBody(dummy, 1.f, /*kinematic*/ true);
    w.Step(3);
    dummy->SetActive(false);
    w.Step(3);
    const Vec3 spawn(0.f, 2.f, 0.f);
    dummy->SetActive(true);
    rb->SetKinematic(false);
    rb->SetVelocity(Vec3{});
    dummy->transform().SetPosition(spawn);
    EXPECT_NEAR(Vec3::Distance(rb->position(), spawn), 0.f, 1e-6f);
    // From the old place at x = 30 the body would lie beyond the radius of 10 and get no push at
    // all.
    rb->AddExplosionForce(8.f, spawn + Vec3(0.f, 0.f, -1.f), 10.f, 1.f, ForceMode::VelocityChange);
    // One unit from the centre: 8 * 0.9, along (0, 1, 1) from the centre lowered by 1.
    const float s = 7.2f * std::sqrt(0.5f);
    EXPECT_NEAR(Vec3::Distance(rb->velocity(), Vec3(0.f, s, s)), 0.f, 1e-4f);
}

TEST(RigidbodyMotion, GravityFallsAtNinePointEightOne) {
    TestWorld w(kDt);
    GameObject* ball = AddSphere(w.scene(), "ball", Vec3(0.f, 100.f, 0.f), 0.5f);
    Rigidbody* rb = AddBody(ball);
    GameObject* hover = AddSphere(w.scene(), "hover", Vec3(5.f, 100.f, 0.f), 0.5f);
    Rigidbody* still = AddBody(hover, 1.f, false, /*gravity*/ false);
    w.Step(50);
    // Fifty steps are one second. With the velocity updated first, step n moves the ball by n * g
    // * dt * dt, and 1 + 2 + ... + 50 = 1275 makes a drop of about 5.00, against 4.905 for a
    // continuous fall.
    EXPECT_NEAR(rb->velocity().y, -9.81f, 1e-3f);
    // Semi-implicit Euler: the velocity is updated before the position.
    EXPECT_NEAR(ball->transform().position().y, 100.f - 9.81f * kDt * kDt * 50.f * 51.f / 2.f, 1e-3f);
    EXPECT_EQ(still->velocity(), Vec3{});
    EXPECT_EQ(hover->transform().position(), Vec3(5.f, 100.f, 0.f));

    rb->SetUseGravity(false);
    Vec3 v = rb->velocity();
    w.Step(10);
    EXPECT_NEAR(Vec3::Distance(rb->velocity(), v), 0.f, 1e-5f);
}

TEST(RigidbodyMotion, DragDividesTheVelocityEachStep) {
    TestWorld w(kDt);
    Rigidbody* rb = FloatingBall(w, "ball", Vec3{}, 2.f);
    rb->SetDrag(5.f);
    rb->SetVelocity(Vec3(10.f, 0.f, 0.f));
    w.Step();
    // 10 / 1.1 is about 9.091. Multiplying by 1 - drag * dt would give 9.0, far outside the
    // tolerance.
    EXPECT_NEAR(rb->velocity().x, 10.f / (1.f + 5.f * kDt), 1e-4f);
}

TEST(RigidbodyMotion, FrozenRotationIgnoresTorqueAndSpin) {
    TestWorld w(kDt);
    Rigidbody* rb = FloatingBall(w, "ball", Vec3{}, 1.f);
    rb->SetFreezeRotation(true);
    rb->AddTorque(Vec3(0.f, 5.f, 0.f), ForceMode::VelocityChange);
    rb->SetAngularVelocity(Vec3(1.f, 0.f, 0.f));
    w.Step(10);
    EXPECT_EQ(rb->angularVelocity(), Vec3{});
    EXPECT_EQ(rb->transform().rotation(), Quat::identity());

    rb->SetFreezeRotation(false);
    rb->SetAngularDrag(0.f);
    // Spin is in radians: 2 a second for 0.2 s is 0.4, or about 22.9 degrees. The torque of 5
    // ignored while frozen must not reappear, or y would read 7.
    rb->AddTorque(Vec3(0.f, 2.f, 0.f), ForceMode::VelocityChange);
    w.Step(10);
    EXPECT_NEAR(rb->angularVelocity().y, 2.f, 1e-3f);
    EXPECT_NEAR(Quat::Angle(rb->transform().rotation(), Quat::identity()), 2.f * 10.f * kDt * math::kRad2Deg, 0.05f);
}

TEST(RigidbodyMotion, SpinIsCappedAtTheMaximumAngularVelocity) {
    TestWorld w(kDt);
    Rigidbody* rb = FloatingBall(w, "ball", Vec3{}, 1.f);
    rb->AddTorque(Vec3(0.f, 0.f, 15.f), ForceMode::VelocityChange);
    EXPECT_NEAR(rb->angularVelocity().z, 7.f, 1e-5f);
    // Raising the cap does not bring back the 8 that was cut off: the second push adds 15 to the 7
    // that remained, giving 22.
    rb->SetMaxAngularVelocity(50.f);
    rb->AddTorque(Vec3(0.f, 0.f, 15.f), ForceMode::VelocityChange);
    EXPECT_NEAR(rb->angularVelocity().z, 22.f, 1e-5f);
}

TEST(RigidbodyMotion, MovingTheTransformTeleportsAndKeepsTheVelocity) {
    TestWorld w(kDt);
    Rigidbody* rb = FloatingBall(w, "ball", Vec3{}, 1.f);
    rb->SetVelocity(Vec3(1.f, 0.f, 0.f));
    w.Step(10);
    // Ten steps have carried the body to x = 0.2. The move discards that, and the next step adds
    // 0.02 from the new place. The jump of 20 must not turn into speed.
    rb->transform().SetPosition(Vec3(0.f, 0.f, 20.f));
    w.Step();
    EXPECT_NEAR(Vec3::Distance(rb->transform().position(), Vec3(kDt, 0.f, 20.f)), 0.f, 1e-5f);
    EXPECT_NEAR(rb->velocity().x, 1.f, 1e-6f);
}

TEST(RigidbodyMotion, ColliderCentreSetsTheCentreOfMassAndTheTransformStaysAtItsOrigin) {
    TestWorld w(kDt);
    AddBox(w.scene(), "ground", Vec3(0.f, -0.5f, 0.f), Vec3(20.f, 1.f, 20.f));
    GameObject* crate = w.Create("crate");
    crate->transform().SetPosition(Vec3(0.f, 3.f, 0.f));
    crate->AddComponent<BoxCollider>([](BoxCollider& b) {
        b.SetSize(Vec3(1.f, 2.f, 1.f));
        b.SetCenter(Vec3(0.f, 1.f, 0.f));  // the crate's origin is at its bottom
    });
    Rigidbody* rb = AddBody(crate);
    // The centre of mass lies 1 above the crate's origin, so at rest the origin is at 0 and the
    // centre at 1. Mixing up the two would leave the crate 1 off.
    w.Advance(2.0);
    EXPECT_NEAR(crate->transform().position().y, 0.f, 0.02f);
    EXPECT_NEAR(rb->worldCenterOfMass().y, 1.f, 0.02f);
    EXPECT_NEAR(Quat::Angle(crate->transform().rotation(), Quat::identity()), 0.f, 0.5f);
}

TEST(RigidbodyMotion, SleepWakeUpAndIsSleeping) {
    TestWorld w(kDt);
    AddBox(w.scene(), "ground", Vec3(0.f, -0.5f, 0.f), Vec3(20.f, 1.f, 20.f));
    Rigidbody* rb = AddBody(AddBox(w.scene(), "crate", Vec3(0.f, 0.5f, 0.f), Vec3(1.f, 1.f, 1.f)));
    w.Step();
    EXPECT_FALSE(rb->IsSleeping());
    rb->Sleep();
    EXPECT_TRUE(rb->IsSleeping());
    w.Step(10);
    EXPECT_TRUE(rb->IsSleeping());
    // The ground was given no body, so with the crate asleep the count is zero.
    EXPECT_EQ(w.scene().GetSystem<PhysicsWorld>().awakeBodyCount(), 0);
    rb->WakeUp();
    EXPECT_FALSE(rb->IsSleeping());
    // Put to sleep again, or the push below would find the body awake and prove nothing.
    rb->Sleep();
    rb->AddForce(Vec3(0.f, 1.f, 0.f), ForceMode::VelocityChange);
    EXPECT_FALSE(rb->IsSleeping()) << "a push wakes the body";
    // Left alone on the ground it falls asleep by itself.
    w.Advance(4.0);
    EXPECT_TRUE(rb->IsSleeping());
}

// --- Kinematic and dynamic at run time ----------------------------------------------

TEST(RigidbodyKinematic, SwitchedAtRunTime) {
    TestWorld w(kDt);
    AddBox(w.scene(), "ground", Vec3(0.f, -0.5f, 0.f), Vec3(20.f, 1.f, 20.f));
    GameObject* dummy = AddBox(w.scene(), "dummy", Vec3(0.f, 5.f, 0.f), Vec3(0.5f, 0.5f, 0.5f));
    Rigidbody* rb = AddBody(dummy, 2.f, /*kinematic*/ true);

    // Kinematic: gravity and velocity do nothing; the transform leads.
    rb->SetVelocity(Vec3(3.f, 0.f, 0.f));
    // Neither the velocity nor this push may be saved up for later: the body must start at rest
    // once it turns dynamic.
    rb->AddForce(Vec3(0.f, 100.f, 0.f), ForceMode::VelocityChange);
    w.Step(25);
    EXPECT_EQ(dummy->transform().position(), Vec3(0.f, 5.f, 0.f));
    dummy->transform().SetPosition(Vec3(1.f, 4.f, 0.f));
    w.Step(5);
    EXPECT_EQ(dummy->transform().position(), Vec3(1.f, 4.f, 0.f));

    // Dynamic: starts at rest from where the transform is, and falls.
    rb->SetKinematic(false);
    EXPECT_EQ(rb->velocity(), Vec3{});
    rb->AddForce(Vec3(0.f, 0.f, 2.f), ForceMode::VelocityChange);
    // Half a second gives a speed of 4.905 and a drop of about 1.28 from y = 4, to 2.72, below the
    // 3 checked.
    w.Step(25);
    EXPECT_NEAR(rb->velocity().y, -9.81f * 0.5f, 1e-3f);
    EXPECT_NEAR(rb->velocity().z, 2.f, 1e-4f);
    EXPECT_LT(dummy->transform().position().y, 3.f);
    EXPECT_NEAR(dummy->transform().position().x, 1.f, 1e-5f);

    // Kinematic again in mid-air: it stops dead and stays.
    rb->SetKinematic(true);
    const Vec3 held = dummy->transform().position();
    w.Step(25);
    EXPECT_EQ(rb->velocity(), Vec3{});
    EXPECT_EQ(dummy->transform().position(), held);

    // And dynamic once more: it reaches the ground.
    rb->SetKinematic(false);
    w.Advance(2.0);
    EXPECT_NEAR(dummy->transform().position().y, 0.25f, 0.02f);
}

TEST(RigidbodyKinematic, InactiveBodyKeepsItsSettingsAndVelocity) {
    TestWorld w(kDt);
    Rigidbody* rb = FloatingBall(w, "ball", Vec3{}, 4.f);
    rb->SetVelocity(Vec3(0.f, 0.f, 3.f));
    w.Step();
    rb->gameObject().SetActive(false);
    // While inactive the body takes no part in stepping: it stays at z = 0.06, and one more step
    // with the kept velocity brings it to 0.12.
    w.Step(5);
    EXPECT_NEAR(rb->transform().position().z, 3.f * kDt, 1e-5f);
    rb->gameObject().SetActive(true);
    EXPECT_NEAR(rb->velocity().z, 3.f, 1e-6f);
    EXPECT_EQ(rb->mass(), 4.f);
    EXPECT_FALSE(rb->useGravity());
    w.Step();
    EXPECT_NEAR(rb->transform().position().z, 6.f * kDt, 1e-5f);
}

TEST(RigidbodySettings, BadValuesAreRefusedWithADiagnostic) {
    TestWorld w(kDt);
    Rigidbody* rb = FloatingBall(w, "ball", Vec3{}, 2.f);
    // Each refused value leaves the former one in place, and zero is as bad for a mass as a
    // negative number. The diagnostic names the object, so the texts looked for below depend on
    // the name given above.
    rb->SetMass(0.f);
    rb->SetMass(-3.f);
    rb->SetDrag(-1.f);
    EXPECT_EQ(rb->mass(), 2.f);
    EXPECT_EQ(rb->drag(), 0.f);
    EXPECT_TRUE(w.log().DiagContains("Rigidbody.mass of 'ball'"));
    EXPECT_TRUE(w.log().DiagContains("Rigidbody.drag of 'ball'"));
}

} // namespace
} // namespace meadow::test
