/*
 * Checks the dummy that stands in for a hidden sheep, from being taken out of the pool to bringing
 * the sheep back on the ground. A dummy is instantiated from the pool, bound to its sheep with
 * Init, and on touching the ground shows that sheep, drops the binding and goes back to the pool.
 * Most tests call OnCollisionEnter directly with a hand-made contact, so they need no physics
 * steps; the last one lets a released dummy really fall.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "src/feedback/PoolManager.h"
#include "src/herd/DummySheep.h"
#include "src/herd/Sheep.h"
#include "tests/src/herd/HerdTestKit.h"

namespace meadow {
namespace {

class DummySheepTest : public test::HerdTest {
protected:
    Sheep* sheep = nullptr;

    void SetUp() override {
        h.herd->AddSheep(1, {}, Vec3::forward(), false);
        // The herd owns the sheep; this is a borrowed pointer, valid while the herd keeps it.
        sheep = h.herd->sheep()[0].get();
    }
    // A dummy handed out by the pool for the hidden sheep, the way the machines take one.
    DummySheep* TakeFor(Sheep* s, Vec3 at, Quat rotation = Quat::identity()) {
        // Hidden first, so that a sheep found active later can only have been brought back by the
        // dummy.
        s->Hide();
        auto* d = static_cast<DummySheep*>(h.pool->Instantiate(&h.dummyPrefab, at, rotation, nullptr));
        d->Init(s, false);
        return d;
    }
    // Only the touched object is filled in, and it may be null to stand for a contact without one.
    static Collision Touch(GameObject* other) {
        Collision c;
        c.gameObject = other;
        return c;
    }
    // Being inactive is not enough: a returned dummy must also hang under the pool's own
    // transform.
    bool InPool(DummySheep* d) const {
        return !d->gameObject().activeSelf() && d->transform().parent() == &h.pool->transform();
    }
};

TEST_F(DummySheepTest, TouchingTheGroundShowsTheSheepUprightUnderItAndReturnsTheDummy) {
    DummySheep* d = TakeFor(sheep, {3.2f, 0.4f, -1.5f}, Quat::Euler(25.f, 80.f, 10.f));
    d->OnCollisionEnter(Touch(h.ground));
    ASSERT_TRUE(sheep->gameObject().activeSelf());
    // The dummy's height of 0.4 is dropped and x and z are kept. Of its rotation only the 80
    // degree heading survives; the tilts of 25 and 10 degrees do not.
    EXPECT_NEAR(Vec3::Distance(sheep->transform().position(), {3.2f, 0.f, -1.5f}), 0.f, 1e-5f);
    EXPECT_NEAR(sheep->transform().up().y, 1.f, 1e-5f) << "upright";
    EXPECT_NEAR(sheep->transform().eulerAngles().y, 80.f, 1e-3f);
    EXPECT_FALSE(sheep->isFull());
    EXPECT_FLOAT_EQ(sheep->foodAmount(), 0.f);
    ASSERT_EQ(w.haptics().played.size(), 1u);
    EXPECT_EQ(w.haptics().played[0], HapticKind::SoftImpact);
    EXPECT_TRUE(InPool(d));
    EXPECT_EQ(d->sourceSheep(), nullptr);
}

TEST_F(DummySheepTest, ADummyToldToBringTheSheepBackFullDoesSo) {
    DummySheep* d = TakeFor(sheep, {0.f, 1.f, 0.f});
    // TakeFor has already bound the dummy with false, so this second call also shows that the
    // latest Init decides how the sheep returns.
    d->Init(sheep, true);
    d->OnCollisionEnter(Touch(h.ground));
    EXPECT_TRUE(sheep->isFull());
    EXPECT_FLOAT_EQ(sheep->foodAmount(), h.data->stomachCapacity);
}

TEST_F(DummySheepTest, ContactsOffTheGroundOrWithoutASheepChangeNothing) {
    GameObject* fence = test::AddBox(w.scene(), "Fence", {5.f, 0.5f, 0.f}, {0.2f, 1.f, 4.f});
    GameObject* other = test::AddBox(w.scene(), "Other dummy", {5.f, 3.f, 0.f}, {1.f, 1.f, 1.f}, h.layers.onlyGround);
    GameObject* carried = test::AddBox(w.scene(), "Carried", {5.f, 6.f, 0.f}, {1.f, 1.f, 1.f}, h.layers.dummySheep);
    DummySheep* d = TakeFor(sheep, {1.f, 1.f, 1.f});
    // An ignored contact must leave the dummy bound, which is why one dummy can serve all four.
    // The cast gives the null the same type as the others, as the braced list needs a single
    // element type.
    for (GameObject* o : {fence, other, carried, static_cast<GameObject*>(nullptr)}) {
        SCOPED_TRACE(o ? o->name : "no object");
        d->OnCollisionEnter(Touch(o));
        EXPECT_FALSE(sheep->gameObject().activeSelf());
        EXPECT_TRUE(d->gameObject().activeSelf());
        EXPECT_EQ(d->sourceSheep(), sheep);
    }
    // Taken from the pool but never bound: even the ground is ignored.
    DummySheep* idle = static_cast<DummySheep*>(h.pool->Instantiate(&h.dummyPrefab, {}, Quat::identity(), nullptr));
    idle->OnCollisionEnter(Touch(h.ground));
    EXPECT_TRUE(idle->gameObject().activeSelf());
    EXPECT_TRUE(w.haptics().played.empty());
}

TEST_F(DummySheepTest, AReusedDummyIsWoollyKinematicAtRestAndBoundToNoSheep) {
    DummySheep* d = TakeFor(sheep, {0.f, 2.f, 0.f});
    // The state is pushed away from what a fresh dummy should have: shaved, moved by physics, on
    // another layer, moving and spinning. A value that reuse failed to restore would then show up
    // in the checks below.
    d->Shave();
    d->thisRigidbody->SetKinematic(false);
    d->gameObject().SetLayer(h.layers.onlyGround);
    d->thisRigidbody->SetVelocity({1.f, 2.f, 3.f});
    d->thisRigidbody->SetAngularVelocity({4.f, 0.f, 0.f});
    d->OnCollisionEnter(Touch(h.ground));
    ASSERT_TRUE(InPool(d));

    auto* again =
        static_cast<DummySheep*>(h.pool->Instantiate(&h.dummyPrefab, {2.f, 2.f, 2.f}, Quat::identity(), nullptr));
    // The checks below read through d, so they say something about reuse only if the pool really
    // handed back the same object.
    ASSERT_EQ(again, d);
    EXPECT_TRUE(d->_wool->activeSelf());
    EXPECT_FALSE(d->_noWool->activeSelf());
    EXPECT_TRUE(d->thisRigidbody->isKinematic());
    EXPECT_FLOAT_EQ(d->thisRigidbody->velocity().magnitude(), 0.f);
    EXPECT_FLOAT_EQ(d->thisRigidbody->angularVelocity().magnitude(), 0.f);
    EXPECT_EQ(d->gameObject().layer(), h.layers.dummySheep);
    EXPECT_EQ(d->sourceSheep(), nullptr);

    // The sheep it brought back before is never shown a second time.
    sheep->Hide();
    // The dummy was taken again without Init, so this ground contact has no sheep to show.
    d->OnCollisionEnter(Touch(h.ground));
    EXPECT_FALSE(sheep->gameObject().activeSelf());
}

TEST_F(DummySheepTest, AReleasedDummyFallsThroughOtherBodiesOntoTheGround) {
    // A carried dummy in the way: "OnlyGround" meets only "Ground", so the fall goes through it.
    test::AddBox(w.scene(), "Tank", {0.f, 1.f, 0.f}, {2.f, 0.2f, 2.f}, h.layers.dummySheep);
    DummySheep* d = TakeFor(sheep, {0.f, 3.f, 0.f});
    // Release takes both steps: the layer decides what the dummy can hit, and leaving kinematic
    // mode lets gravity move it.
    d->gameObject().SetLayer(h.layers.onlyGround);
    d->thisRigidbody->SetKinematic(false);
    d->thisRigidbody->SetAngularVelocity({0.f, 14.f, 0.f});
    w.Step(1);
    EXPECT_NEAR(d->thisRigidbody->angularVelocity().magnitude(), 14.f, 0.5f) << "spins beyond 7 rad/s are kept";
    // Stops on the step the dummy goes back to the pool. The cap of 150 keeps one that never lands
    // from hanging the test, and the pool check then fails instead.
    for (int i = 0; i < 150 && d->gameObject().activeSelf(); ++i) w.Step(1);
    EXPECT_TRUE(InPool(d));
    ASSERT_TRUE(sheep->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(sheep->transform().position().y, 0.f);
    // Height is exact because the sheep is placed on the ground rather than where the dummy was,
    // while x has some slack for sideways drift of the spinning body.
    EXPECT_NEAR(sheep->transform().position().x, 0.f, 0.3f);
}

}  // namespace
}  // namespace meadow
