#include <gtest/gtest.h>

#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/support/PhysicsTestKit.h"
#include "tests/support/TestWorld.h"

namespace meadow::test {
namespace {

// A dummy released on "OnlyGround" above a carried dummy ("DummySheep") and the meadow
// ("Ground"): it must pass the first and land on the second.
class DummyFallTest : public ::testing::Test {
protected:
    void SetUp() override {
        layers = SetUpDummyLayers(w.scene());
        ground = AddBox(w.scene(), "ground", Vec3(0.f, -0.5f, 0.f), Vec3(20.f, 1.f, 20.f), layers.ground);
        groundLog = ground->AddComponent<ContactRecorder>();
        shelf = AddBox(w.scene(), "shelf", Vec3(0.f, 2.f, 0.f), Vec3(3.f, 0.5f, 3.f), layers.dummySheep);
        shelfLog = shelf->AddComponent<ContactRecorder>();
        dummy = AddBox(w.scene(), "dummy", Vec3(0.f, 4.f, 0.f), Vec3(0.5f, 0.5f, 0.5f), layers.onlyGround);
        body = AddBody(dummy);
        dummyLog = dummy->AddComponent<ContactRecorder>();
    }
    TestWorld w{0.02f};
    DummyLayers layers;
    GameObject *ground = nullptr, *shelf = nullptr, *dummy = nullptr;
    ContactRecorder *groundLog = nullptr, *shelfLog = nullptr, *dummyLog = nullptr;
    Rigidbody* body = nullptr;
};

TEST_F(DummyFallTest, PassesTheOtherLayerAndLandsOnTheGroundWithOneContact) {
    w.Advance(0.76);
    EXPECT_LT(dummy->transform().position().y, 1.5f) << "the shelf held it";
    EXPECT_TRUE(dummyLog->contacts.empty());
    w.Advance(3.0);  // lands and lies still for a long while

    EXPECT_NEAR(dummy->transform().position().y, 0.25f, 0.02f);
    EXPECT_TRUE(body->IsSleeping());
    EXPECT_TRUE(shelfLog->contacts.empty());
    ASSERT_EQ(dummyLog->contacts.size(), 1u);
    ASSERT_EQ(groundLog->contacts.size(), 1u);

    const auto& mine = dummyLog->contacts[0];
    EXPECT_EQ(mine.otherObject, ground);
    EXPECT_EQ(mine.other, ground->GetComponent<BoxCollider>());
    EXPECT_EQ(mine.otherBody, nullptr);
    EXPECT_EQ(mine.own, dummy->GetComponent<BoxCollider>());
    EXPECT_GT(mine.normal.y, 0.99f);       // from the ground towards the dummy
    EXPECT_NEAR(mine.point.y, 0.f, 0.1f);  // a step's worth of sinking in at most
    // Fell about 3.75 m: the ground rushes up at about sqrt(2 g h).
    EXPECT_NEAR(mine.relativeVelocity.y, std::sqrt(2.f * 9.81f * 3.75f), 0.6f);

    const auto& its = groundLog->contacts[0];
    EXPECT_EQ(its.otherObject, dummy);
    EXPECT_EQ(its.otherBody, body);
    EXPECT_LT(its.normal.y, -0.99f);
    EXPECT_NEAR(its.relativeVelocity.y, -mine.relativeVelocity.y, 1e-4f);
}

TEST_F(DummyFallTest, WhileCarriedOnItsOwnLayerItRestsOnTheShelf) {
    dummy->SetLayer(layers.dummySheep);
    w.Advance(1.0);
    EXPECT_NEAR(dummy->transform().position().y, 2.5f, 0.02f);
    EXPECT_EQ(dummyLog->CountWith(shelf), 1);
    EXPECT_EQ(shelfLog->CountWith(dummy), 1);

    // Released: the layer change acts on the next step, and the dummy drops to the ground.
    dummy->SetLayer(layers.onlyGround);
    w.Advance(1.5);
    EXPECT_NEAR(dummy->transform().position().y, 0.25f, 0.02f);
    EXPECT_EQ(dummyLog->CountWith(ground), 1);
    EXPECT_EQ(dummyLog->contacts.size(), 2u);
}

TEST_F(DummyFallTest, AHookThatSwitchesItsObjectOffEndsTheTrip) {
    dummyLog->deactivateOnContact = true;
    w.Advance(2.0);
    EXPECT_FALSE(dummy->activeInHierarchy());
    EXPECT_EQ(dummyLog->contacts.size(), 1u);
    // The ground still heard of the contact, with the dummy's collider.
    ASSERT_EQ(groundLog->contacts.size(), 1u);
    EXPECT_EQ(groundLog->contacts[0].otherObject, dummy);
    EXPECT_TRUE(Physics::OverlapSphere(Vec3(0.f, 0.25f, 0.f), 0.1f, LayerSet::Of(layers.onlyGround)).empty());

    // Back from the pool: a new trip, a new contact.
    dummy->transform().SetPosition(Vec3(0.f, 1.f, 0.f));
    dummy->SetActive(true);
    w.Advance(1.0);
    EXPECT_EQ(dummyLog->contacts.size(), 2u);
}

TEST_F(DummyFallTest, AHookThatDestroysItsObjectLeavesNoTraceInTheWorld) {
    dummyLog->destroyOnContact = true;
    groundLog->destroyOnContact = false;
    Ref<GameObject> gone(dummy);
    const int bodies = w.scene().GetSystem<PhysicsWorld>().bodyCount();
    w.Advance(2.0);
    EXPECT_FALSE(gone);
    EXPECT_EQ(groundLog->contacts.size(), 1u);
    EXPECT_EQ(w.scene().GetSystem<PhysicsWorld>().bodyCount(), bodies - 1);
    EXPECT_TRUE(Physics::OverlapSphere(Vec3(0.f, 0.25f, 0.f), 0.3f, LayerSet::Of(layers.onlyGround)).empty());
}

TEST_F(DummyFallTest, ALayerMatrixChangeActsOnTheNextStep) {
    w.scene().SetLayerCollision(layers.onlyGround, layers.dummySheep, true);
    w.Advance(1.0);
    EXPECT_NEAR(dummy->transform().position().y, 2.5f, 0.02f);
    EXPECT_EQ(dummyLog->CountWith(shelf), 1);
}

TEST(TriggerContact, TriggersNeitherStopBodiesNorRaiseContacts) {
    TestWorld w(0.02f);
    GameObject* zone = AddBox(w.scene(), "zone", Vec3(0.f, 2.f, 0.f), Vec3(3.f, 1.f, 3.f), 0, /*trigger*/ true);
    auto* zoneLog = zone->AddComponent<ContactRecorder>();
    GameObject* ball = AddSphere(w.scene(), "ball", Vec3(0.f, 4.f, 0.f), 0.25f);
    AddBody(ball);
    auto* ballLog = ball->AddComponent<ContactRecorder>();
    w.Advance(1.0);
    EXPECT_LT(ball->transform().position().y, 0.f);
    EXPECT_TRUE(zoneLog->contacts.empty());
    EXPECT_TRUE(ballLog->contacts.empty());
}

TEST(KinematicContact, KinematicAgainstStaticRaisesNothingKinematicAgainstDynamicDoes) {
    TestWorld w(0.02f);
    GameObject* wall = AddBox(w.scene(), "wall", Vec3(2.f, 0.5f, 0.f), Vec3(1.f, 1.f, 1.f));
    auto* wallLog = wall->AddComponent<ContactRecorder>();
    GameObject* pusher = AddBox(w.scene(), "pusher", Vec3(0.f, 0.5f, 0.f), Vec3(1.f, 1.f, 1.f));
    AddBody(pusher, 1.f, /*kinematic*/ true);
    auto* pusherLog = pusher->AddComponent<ContactRecorder>();
    GameObject* crate = AddBox(w.scene(), "crate", Vec3(1.5f, 0.5f, 3.f), Vec3(1.f, 1.f, 1.f));
    auto* crateLog = crate->AddComponent<ContactRecorder>();
    AddBody(crate, 1.f, false, /*gravity*/ false);

    // Into the wall: both are immovable, no contact.
    pusher->transform().SetPosition(Vec3(1.5f, 0.5f, 0.f));
    w.Step(5);
    EXPECT_TRUE(wallLog->contacts.empty());
    EXPECT_TRUE(pusherLog->contacts.empty());

    // Swept into the crate: the crate is pushed and both hear of it.
    for (int i = 1; i <= 25; ++i) {
        pusher->GetComponent<Rigidbody>()->MovePosition(Vec3(1.5f, 0.5f, 0.1f * static_cast<float>(i)));
        w.Step();
    }
    EXPECT_EQ(pusherLog->CountWith(crate), 1);
    EXPECT_EQ(crateLog->CountWith(pusher), 1);
    EXPECT_GT(crate->transform().position().z, 3.3f);
    EXPECT_NEAR(pusher->transform().position().z, 2.5f, 1e-4f);
    EXPECT_TRUE(wallLog->contacts.empty());
}

TEST(CompoundContact, CollidersOnAChildObjectBelongToTheParentsBody) {
    TestWorld w(0.02f);
    GameObject* ground = AddBox(w.scene(), "ground", Vec3(0.f, -0.5f, 0.f), Vec3(20.f, 1.f, 20.f));
    GameObject* cart = w.Create("cart");
    cart->transform().SetPosition(Vec3(0.f, 2.f, 0.f));
    auto* cartLog = cart->AddComponent<ContactRecorder>();
    GameObject* wheel = w.Create("wheel", &cart->transform());
    wheel->transform().SetLocalPosition(Vec3(0.f, -0.5f, 0.f));
    auto* wheelLog = wheel->AddComponent<ContactRecorder>();
    wheel->AddComponent<SphereCollider>([](SphereCollider& s) { s.SetRadius(0.5f); });
    // The body comes after its collider: it takes it over.
    Rigidbody* rb = AddBody(cart);
    w.Step();
    EXPECT_EQ(wheel->GetComponent<SphereCollider>()->attachedRigidbody(), rb);

    w.Advance(2.0);
    // The wheel rests on the ground and the cart above it, with no motion of the wheel
    // relative to the cart.
    EXPECT_NEAR(cart->transform().position().y, 1.f, 0.03f);
    EXPECT_NEAR(wheel->transform().localPosition().y, -0.5f, 1e-6f);
    EXPECT_EQ(cartLog->CountWith(ground), 1);
    EXPECT_EQ(wheelLog->CountWith(ground), 1);

    // Without the body the wheel is a static collider again and stays put.
    rb->SetEnabled(false);
    w.Step(10);
    EXPECT_EQ(wheel->GetComponent<SphereCollider>()->attachedRigidbody(), nullptr);
    EXPECT_EQ(NamesOf(Physics::OverlapSphere(wheel->transform().position(), 0.1f)), std::vector<std::string>{"wheel"});
}

// Steps the world again from inside its first contact hook, after putting `drop` on the
// ground: that step's contact is delivered while the outer delivery is still under way.
class StepsInItsHook : public Component {
public:
    GameObject* drop = nullptr;
    int calls = 0;
    void OnCollisionEnter(const Collision&) override {
        if (calls++ > 0) return;
        drop->transform().SetPosition(Vec3(6.f, 0.39f, 0.f));
        scene().GetSystem<PhysicsWorld>().FixedStep(0.02f);
    }
};

TEST(NestedContact, AHookThatStepsTheWorldLosesNoContactOfEitherStep) {
    TestWorld w(0.02f);
    GameObject* ground = AddBox(w.scene(), "ground", Vec3(0.f, -0.5f, 0.f), Vec3(20.f, 1.f, 20.f));
    auto* groundLog = ground->AddComponent<ContactRecorder>();
    GameObject* c = AddBox(w.scene(), "c", Vec3(6.f, 5.f, 0.f), Vec3(0.8f, 0.8f, 0.8f));
    auto* cLog = c->AddComponent<ContactRecorder>();
    AddBody(c, 1.f, false, /*gravity*/ false);
    // a and b land in the same step; a's first component steps again before its second one
    // and b hear of it.
    GameObject* a = AddBox(w.scene(), "a", Vec3(-2.f, 1.f, 0.f), Vec3(0.8f, 0.8f, 0.8f));
    auto* stepper = a->AddComponent<StepsInItsHook>();
    stepper->drop = c;
    auto* aLog = a->AddComponent<ContactRecorder>();
    AddBody(a);
    GameObject* b = AddBox(w.scene(), "b", Vec3(2.f, 1.f, 0.f), Vec3(0.8f, 0.8f, 0.8f));
    auto* bLog = b->AddComponent<ContactRecorder>();
    AddBody(b);

    w.Advance(1.0);
    EXPECT_EQ(stepper->calls, 1);
    EXPECT_EQ(aLog->CountWith(ground), 1);
    EXPECT_EQ(bLog->CountWith(ground), 1);
    EXPECT_EQ(cLog->CountWith(ground), 1);
    EXPECT_EQ(groundLog->CountWith(a), 1);
    EXPECT_EQ(groundLog->CountWith(b), 1);
    EXPECT_EQ(groundLog->CountWith(c), 1);
    EXPECT_EQ(groundLog->contacts.size(), 3u);
}

} // namespace
} // namespace meadow::test
