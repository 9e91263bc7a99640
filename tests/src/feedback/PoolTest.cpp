/*
 * Takes copies from a pool, gives them back and takes them again, comparing pointers, object
 * counts and hook counters to tell a reused copy from a new one. Waiting copies are inactive
 * children of the pool's object and leave in the order they came, from one queue per template. The
 * fixture builds a new world and pool for each test. Time moves only when a test advances the
 * world, which is how the delayed give-backs are steered.
 */
#include <gtest/gtest.h>

#include "engine/scene/Prefab.h"
#include "src/feedback/PoolManager.h"
#include "src/feedback/PoolObject.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// Counts the hooks the pool drives, so a give-back that fires twice shows.
class Crate : public PoolObject {
public:
    int reuses = 0;
    int givebacks = 0;
    void Reuse(Vec3 position, Quat rotation) override {
        // The base call does the placing, which this override would otherwise replace; the counter
        // is only added to it.
        PoolObject::Reuse(position, rotation);
        ++reuses;
    }

protected:
    void OnDestroyPoolObject() override { ++givebacks; }
};

class PoolTest : public ::testing::Test {
protected:
    // Has to stay the first member: the initializers below run in declaration order and already
    // use the world.
    test::TestWorld w;
    GameObject* poolObject = w.Create("Pool");
    PoolManager* pool = poolObject->AddComponent<PoolManager>();
    Prefab crate{"Crate", [](GameObject& root) { root.AddComponent<Crate>(); }};

    Crate* Take(const Prefab& p, Vec3 at = {}, Transform* parent = nullptr) {
        // The cast holds only for templates whose builder adds a Crate. A null result stays null
        // through it.
        return static_cast<Crate*>(pool->Instantiate(&p, at, Quat::identity(), parent));
    }
    Crate* Take(Vec3 at = {}) { return Take(crate, at); }
    int Waiting() const { return pool->WaitingCount(static_cast<int>(crate.instanceId())); }
    bool IsWaiting(Crate* c) const {
        return !c->gameObject().activeSelf() && c->transform().parent() == &poolObject->transform();
    }
};

TEST_F(PoolTest, CopiesAreMadeOnDemandAndTheLongestWaitingComesBackFirst) {
    const std::size_t before = w.scene().objectCount();
    Crate* a = Take();
    Crate* b = Take();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(w.scene().objectCount(), before + 2);
    EXPECT_EQ(a->poolKey, static_cast<int>(crate.instanceId()));
    EXPECT_EQ(a->reuses, 1) << "a new copy is placed through Reuse too";

    // Given back in the order a, b, so a has waited longest; a last-in-first-out list would return
    // b first.
    a->DestroyPoolObject();
    b->DestroyPoolObject();
    EXPECT_TRUE(IsWaiting(a));
    EXPECT_TRUE(IsWaiting(b));
    EXPECT_EQ(Waiting(), 2);

    EXPECT_EQ(Take(), a);
    EXPECT_EQ(Take(), b);
    EXPECT_EQ(w.scene().objectCount(), before + 2) << "the pool never makes more copies than are in use at once";
    EXPECT_EQ(a->reuses, 2);
}

TEST_F(PoolTest, ACopyGivenBackTwiceIsListedOnce) {
    Crate* a = Take();
    a->DestroyPoolObject();
    // The copy is already waiting here. If this listed it again, both requests below would return
    // the same crate to two users.
    a->DestroyPoolObject();
    EXPECT_EQ(Waiting(), 1);
    EXPECT_EQ(Take(), a);
    Crate* fresh = Take();
    EXPECT_NE(fresh, a);
    EXPECT_TRUE(a->gameObject().activeSelf()) << "the second request must not take the copy in use";
}

TEST_F(PoolTest, ReuseAndADirectGiveBackCancelAPendingDelayedOne) {
    // A delayed give-back still pending when the copy is handed out again.
    Crate* a = Take();
    a->DestroyPoolObject();
    // Asked for while the copy already waits, so the delay is still running when the next request
    // takes it out.
    a->DestroyPoolObject(0.5f);
    EXPECT_EQ(Take(), a);
    w.Advance(1.0);
    EXPECT_TRUE(a->gameObject().activeSelf()) << "the old delayed give-back must not take the copy from its new user";
    EXPECT_EQ(a->givebacks, 1);

    // Given back directly while a delayed give-back waits: the hook runs once.
    a->DestroyPoolObject(0.5f);
    w.Advance(0.25);
    EXPECT_TRUE(a->gameObject().activeSelf()) << "nothing happens before the delay";
    // A quarter of a second into the half-second delay. The following advance passes the old due
    // time, where a leftover timer would raise the hook count to 3.
    a->DestroyPoolObject();
    w.Advance(1.0);
    EXPECT_EQ(a->givebacks, 2);
    EXPECT_EQ(Waiting(), 1);

    // A delayed give-back left alone gives the copy back.
    ASSERT_EQ(Take(), a);
    a->DestroyPoolObject(0.5f);
    w.Advance(0.6);
    EXPECT_TRUE(IsWaiting(a));
    EXPECT_EQ(a->givebacks, 3);
}

TEST_F(PoolTest, ACopyIsPlacedAndParentedWithItsWorldPoseKept) {
    GameObject* holder = w.Create("Holder");
    // The holder is moved and turned so that a pose wrongly applied as local would end up visibly
    // elsewhere.
    holder->transform().SetPosition({10.f, 0.f, 0.f});
    holder->transform().SetEulerAngles({0.f, 90.f, 0.f});
    const Quat turn = Quat::Euler(0.f, 30.f, 0.f);
    for (int round = 0; round < 2; ++round) {  // new, then from the queue
        SCOPED_TRACE(round);
        auto* c = static_cast<Crate*>(pool->Instantiate(&crate, {1.f, 2.f, 3.f}, turn, &holder->transform()));
        EXPECT_EQ(c->transform().parent(), &holder->transform());
        EXPECT_NEAR(Vec3::Distance(c->transform().position(), {1.f, 2.f, 3.f}), 0.f, 1e-5f);
        EXPECT_NEAR(Quat::Angle(c->transform().rotation(), turn), 0.f, 0.05f);
        c->DestroyPoolObject();

        // Takes the copy just given back by the parented use, so a parent left over from it would
        // show.
        c = Take({4.f, 5.f, 6.f});
        EXPECT_EQ(c->transform().parent(), nullptr) << "no parent means the scene root";
        EXPECT_TRUE(c->gameObject().activeInHierarchy());
        EXPECT_NEAR(Vec3::Distance(c->transform().position(), {4.f, 5.f, 6.f}), 0.f, 1e-5f);
        c->DestroyPoolObject();
    }
}

TEST_F(PoolTest, TemplatesKeepSeparateQueues) {
    Prefab other{"Other", [](GameObject& root) { root.AddComponent<Crate>(); }};
    Crate* a = Take();
    a->DestroyPoolObject();
    Crate* o = Take(other);
    EXPECT_NE(o, a);
    EXPECT_EQ(o->gameObject().name, "Other");
    EXPECT_EQ(Take(), a);
}

TEST_F(PoolTest, ATemplateWithoutPoolObjectLogsOnEveryRequestAndMakesNothing) {
    Prefab bare{"Rock", [](GameObject&) {}};
    const std::size_t before = w.scene().objectCount();
    EXPECT_EQ(pool->Instantiate(&bare, {}, Quat::identity(), nullptr), nullptr);
    // The repeat shows that the failure is reported each time, not just once per template.
    EXPECT_EQ(pool->Instantiate(&bare, {}, Quat::identity(), nullptr), nullptr);
    EXPECT_EQ(w.log().CountGame("PoolObject is missing on Rock prefab"), 2);
    EXPECT_EQ(w.scene().objectCount(), before);
}

TEST_F(PoolTest, AWaitingCopyDestroyedElsewhereIsNotHandedOut) {
    Crate* a = Take();
    a->DestroyPoolObject();
    w.scene().Destroy(&a->gameObject());
    w.Step(1);
    Crate* c = Take();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->gameObject().activeInHierarchy());
    // A pointer comparison would prove little, as a new crate may get the freed address. One reuse
    // marks a new copy; a recycled one would show 2.
    EXPECT_EQ(c->reuses, 1);
}

}  // namespace
}  // namespace meadow
