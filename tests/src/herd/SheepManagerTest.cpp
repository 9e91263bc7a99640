/*
 * Checks how a SheepManager grows its herd, prices the next sheep and brings in bought ones. The
 * last argument of AddSheep picks the route: false puts an active sheep straight at the point,
 * while true hides it and throws a dummy whose landing makes it appear. The herd list, the counter
 * and the saved "sheep" number have to agree after a call, even while a sheep is in flight. The
 * landing test therefore steps the world until the hidden sheep turns active.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "engine/physics/Rigidbody.h"
#include "src/feedback/PoolObject.h"
#include "src/herd/DummySheep.h"
#include "src/herd/Sheep.h"
#include "src/herd/SheepManager.h"
#include "tests/src/herd/HerdTestKit.h"

namespace meadow {
namespace {

class SheepManagerTest : public test::HerdTest {
protected:
    // Counts onSheepAdd events, one for each sheep made, so adding three gives 3. A test that
    // first builds up a herd sets it back to 0 before it measures.
    int added = 0;

    void SetUp() override {
        h.herd->onSheepAdd.AddListener([this] { ++added; });
    }
    Sheep* SheepAt(std::size_t i) const { return h.herd->sheep()[i].get(); }
};

TEST_F(SheepManagerTest, AddingNoSheepStillWritesTheHerdSize) {
    h.herd->AddSheep(2, {}, Vec3::forward(), false);
    added = 0;
    // A wrong number goes on the counter, so the 2 read after the first call can come only from
    // AddSheep writing the herd size, even though it added nothing.
    h.sheepCounter->SetValue(9);
    for (int quantity : {0, -3}) {
        SCOPED_TRACE(quantity);
        h.herd->AddSheep(quantity, {}, Vec3::forward(), false);
        EXPECT_EQ(h.herd->sheep().size(), 2u);
        EXPECT_EQ(added, 0);
        EXPECT_EQ(h.sheepCounter->value(), 2);
        EXPECT_EQ(w.saves().GetInt("sheep", -1), 2);
    }
}

TEST_F(SheepManagerTest, LaterSheepStopFurtherFromTheTarget) {
    const Vec3 p{4.f, 0.f, -2.f};
    h.herd->AddSheep(3, p, Vec3::forward(), false);
    ASSERT_EQ(h.herd->SheepCount(), 3);
    EXPECT_EQ(added, 3);
    EXPECT_EQ(h.sheepCounter->value(), 3);
    EXPECT_EQ(w.saves().GetInt("sheep", -1), 3);
    // Each further sheep stops 0.056 later than the one before: sheep 2 gets 2 + 2 * 0.056 =
    // 2.112.
    const float stopping[] = {2.f, 2.056f, 2.112f};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Sheep* s = SheepAt(i);
        EXPECT_EQ(s->transform().parent(), &h.herd->transform());
        EXPECT_TRUE(s->gameObject().activeInHierarchy());
        EXPECT_NEAR(Vec3::Distance(s->transform().position(), p), 0.f, 1e-5f);
        EXPECT_NEAR(s->_agent->stoppingDistance(), stopping[i], 1e-5f);
        EXPECT_EQ(s->interestTarget(), h.target);
        EXPECT_FALSE(s->isFull());
    }
    EXPECT_EQ(h.DummyOf(SheepAt(0)), nullptr) << "a placed herd needs no dummies";
}

TEST_F(SheepManagerTest, ABoughtSheepIsThrownInAsAShornSpinningDummy) {
    const Vec3 p{1.f, 0.5f, 2.f};
    const Vec3 forward = Vec3{1.f, 0.f, 1.f}.normalized();
    h.herd->AddSheep(1, p, forward, true);
    ASSERT_EQ(h.herd->SheepCount(), 1);
    EXPECT_EQ(h.sheepCounter->value(), 1) << "the counter already includes the sheep in flight";
    Sheep* s = SheepAt(0);
    EXPECT_FALSE(s->gameObject().activeSelf()) << "hidden at once";

    DummySheep* d = h.DummyOf(s);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->transform().parent(), nullptr);
    EXPECT_NEAR(Vec3::Distance(d->transform().position(), p), 0.f, 1e-5f);
    EXPECT_EQ(d->gameObject().layer(), h.layers.onlyGround);
    EXPECT_FALSE(d->thisRigidbody->isKinematic());
    EXPECT_FALSE(d->_wool->activeSelf());
    EXPECT_TRUE(d->_noWool->activeSelf()) << "a bought sheep arrives shorn";
    EXPECT_FALSE(d->startFull());
    const Vec3 v = d->thisRigidbody->velocity();
    EXPECT_GE(v.magnitude(), 3.f - 1e-4f);
    EXPECT_LE(v.magnitude(), 4.f + 1e-4f);
    EXPECT_NEAR(Vec3::Dot(v.normalized(), forward), 1.f, 1e-5f);
    EXPECT_GT(d->thisRigidbody->angularVelocity().magnitude(), 0.f);
    EXPECT_LE(d->thisRigidbody->angularVelocity().magnitude(), 15.f + 1e-4f);
}

TEST_F(SheepManagerTest, ThrownDummiesKeepSpinsAboveTheDefaultCap) {
    h.herd->AddSheep(24, {0.f, 5.f, 0.f}, Vec3::forward(), true);
    // Spins are noted in herd order before the first physics step, so that index i pairs each
    // dummy's spin at the throw with its spin after the step.
    std::vector<float> thrown;
    for (const auto& s : h.herd->sheep())
        thrown.push_back(h.DummyOf(s.get())->thisRigidbody->angularVelocity().magnitude());
    w.Step(1);
    float fastest = 0.f;
    for (std::size_t i = 0; i < thrown.size(); ++i) {
        DummySheep* d = h.DummyOf(SheepAt(i));
        ASSERT_NE(d, nullptr);
        const float spin = d->thisRigidbody->angularVelocity().magnitude();
        // The margin allows a slight loss in one step but not a clamp: a spin of 10 may change by
        // 0.21, while a cap of 7 would take 3 from it.
        EXPECT_NEAR(spin, thrown[i], 0.02f * thrown[i] + 0.01f) << "dummy " << i << " lost its spin to a cap";
        fastest = std::fmax(fastest, spin);
    }
    // If no throw went above 7, the loop would pass even with the cap in force, so the sample must
    // contain a faster one.
    EXPECT_GT(fastest, 7.f) << "some throws spin faster than the engine's default cap";
}

TEST_F(SheepManagerTest, AThrownSheepAppearsHungryWhereItsDummyLands) {
    h.herd->AddSheep(1, {2.f, 1.5f, -3.f}, Vec3::right(), true);
    Sheep* s = SheepAt(0);
    DummySheep* d = h.DummyOf(s);
    ASSERT_NE(d, nullptr);
    // Stops at the landing, or after 200 steps, so a dummy that never lands fails the next check
    // instead of looping for ever.
    for (int i = 0; i < 200 && !s->gameObject().activeSelf(); ++i) w.Step(1);
    ASSERT_TRUE(s->gameObject().activeSelf()) << "the dummy reached the ground";
    const Vec3 at = s->transform().position();
    EXPECT_FLOAT_EQ(at.y, 0.f);
    EXPECT_GT(at.x, 2.5f) << "thrown along +x";
    EXPECT_NEAR(at.z, -3.f, 0.5f);
    // The dummy tumbles as it flies, but the sheep that replaces it stands upright.
    EXPECT_NEAR(s->transform().up().y, 1.f, 1e-5f);
    EXPECT_FLOAT_EQ(s->foodAmount(), 0.f);
    EXPECT_FALSE(d->gameObject().activeSelf());
    EXPECT_EQ(d->transform().parent(), &h.pool->transform()) << "the dummy went back to the pool";
    EXPECT_EQ(h.DummyOf(s), nullptr);
    ASSERT_EQ(w.haptics().played.size(), 1u);
    EXPECT_EQ(w.haptics().played[0], HapticKind::SoftImpact);
}

TEST_F(SheepManagerTest, ThePriceFollowsTheHerdSize) {
    struct Case {
        int herd;
        int price;
    };
    // From two sheep on, these prices are 4.5 times the herd, rounded down: 3 sheep give 13.5, so
    // 13, and 5 give 22.5, so 22. A single sheep costs 3.
    const Case cases[] = {{0, 0}, {1, 3}, {2, 9}, {3, 13}, {4, 18}, {5, 22}, {10, 45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.herd);
        // Tops the herd up by the difference, so the cases must be listed in rising order: a
        // negative quantity removes no sheep.
        h.herd->AddSheep(c.herd - h.herd->SheepCount(), {}, Vec3::forward(), false);
        ASSERT_EQ(h.herd->SheepCount(), c.herd);
        EXPECT_EQ(h.herd->SheepCostCount(), c.price);
    }
    // A price beyond the 32-bit range stays at the largest price instead of wrapping.
    h.herd->_sheepInitCost = INT_MAX / 2;
    // The herd still has ten sheep from the last case, which takes this starting cost past the
    // range.
    EXPECT_EQ(h.herd->SheepCostCount(), INT_MAX);
}

TEST(SheepManagerDummyTest, WithoutADummyABoughtSheepWalksInRatherThanStayingHidden) {
    // Has the PoolObject part but no DummySheep, so a copy can be made but not thrown as a dummy.
    Prefab crate{"Crate", [](GameObject& root) { root.AddComponent<PoolObject>(); }};
    enum class Fault { NoTemplate, NotADummy, NoPool };
    for (Fault fault : {Fault::NoTemplate, Fault::NotADummy, Fault::NoPool}) {
        SCOPED_TRACE(static_cast<int>(fault));
        // Each fault gets its own world, since a cleared template or destroyed pool would carry
        // over to the next.
        test::TestWorld w{0.02f};
        test::HerdScene h{w};
        if (fault == Fault::NoTemplate) h.herd->_dummySheepTemplate = nullptr;
        if (fault == Fault::NotADummy) h.herd->_dummySheepTemplate = &crate;
        // The pool is gone after this, so h.pool is read below only in the NotADummy case.
        if (fault == Fault::NoPool) w.scene().DestroyImmediate(&h.pool->gameObject());
        h.herd->AddSheep(1, {3.f, 0.f, 3.f}, Vec3::forward(), true);
        Sheep* s = h.herd->sheep()[0].get();
        EXPECT_TRUE(s->gameObject().activeSelf());
        EXPECT_NEAR(Vec3::Distance(s->transform().position(), {3.f, 0.f, 3.f}), 0.f, 1e-5f);
        EXPECT_EQ(h.sheepCounter->value(), 1);
        if (fault == Fault::NotADummy) {
            EXPECT_EQ(h.pool->WaitingCount(static_cast<int>(crate.instanceId())), 1) << "the wrong copy goes back";
        }
    }
}

}  // namespace
}  // namespace meadow
