/*
 * Pins down what 3D overlap and ray queries report, and when a change becomes visible to them.
 * Colliders are placed, a query is asked, and the hits are mostly compared by name; overlap hits
 * are expected in creation order, RaycastAll hits by distance. Edits to a transform, a layer or
 * the enabled state must show in the next query with no step in between. The ray tests share a
 * fixture whose objects have no bodies, so a hit there carries no rigidbody.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/support/PhysicsTestKit.h"
#include "tests/support/TestWorld.h"

namespace meadow::test {
namespace {

using Names = std::vector<std::string>;

constexpr int kGround = 8;
constexpr int kZone = 9;

// Three colliders around the origin, created in an order that differs from any spatial one,
// and one far away that no query below reaches.
class OverlapFilterTest : public ::testing::Test {
protected:
    // Box sizes are full sizes, so ground covers x from 0.5 to 1.5, while far begins at 49.5. The
    // three near colliders sit on three different layers, with post on layer 0.
    void SetUp() override {
        AddBox(w.scene(), "ground", Vec3(1.f, 0.f, 0.f), Vec3(1.f, 1.f, 1.f), kGround);
        AddSphere(w.scene(), "zone", Vec3(-1.f, 0.f, 0.f), 0.5f, kZone, /*trigger*/ true);
        AddCapsule(w.scene(), "post", Vec3(0.f, 0.f, 1.f), 0.3f, 2.f, 0);
        AddBox(w.scene(), "far", Vec3(50.f, 0.f, 0.f), Vec3(1.f, 1.f, 1.f), kGround);
        w.Step();
    }
    TestWorld w{0.02f};
};

TEST_F(OverlapFilterTest, MaskAndTriggerFlagDecideWhatIsReported) {
    struct Case {
        const char* label;
        LayerSet mask;
        QueryTriggers triggers;
        Names expected;
    };
    // Expected names follow creation order, not the layers in the mask or the distance: the
    // centres of ground, zone and post are each 1 from the origin.
    const std::vector<Case> cases = {
        {"everything", LayerSet::All(), QueryTriggers::Collide, {"ground", "zone", "post"}},
        {"everything but triggers", LayerSet::All(), QueryTriggers::Ignore, {"ground", "post"}},
        {"ground layer", LayerSet::Of(kGround), QueryTriggers::Collide, {"ground"}},
        {"trigger layer", LayerSet::Of(kZone), QueryTriggers::Collide, {"zone"}},
        {"trigger layer, triggers ignored", LayerSet::Of(kZone), QueryTriggers::Ignore, {}},
        {"two layers", LayerSet::Of(kZone) | LayerSet::Of(0), QueryTriggers::Collide, {"zone", "post"}},
        {"no layer", LayerSet::None(), QueryTriggers::Collide, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // OverlapBox takes half extents, unlike the full sizes given to AddBox. A box of half
        // extent 2 and a sphere of radius 2 both reach the three near colliders, so one expected
        // list serves both calls.
        EXPECT_EQ(NamesOf(Physics::OverlapBox(Vec3{}, Vec3(2.f, 2.f, 2.f), Quat::identity(), c.mask, c.triggers)),
                  c.expected);
        EXPECT_EQ(NamesOf(Physics::OverlapSphere(Vec3{}, 2.f, c.mask, c.triggers)), c.expected);
    }
}

TEST_F(OverlapFilterTest, DisabledCollidersAndInactiveObjectsAreNotFound) {
    GameObject* ground = w.scene().Find("ground");
    GameObject* zone = w.scene().Find("zone");
    ground->GetComponent<BoxCollider>()->SetEnabled(false);
    zone->SetActive(false);
    EXPECT_EQ(NamesOf(Physics::OverlapSphere(Vec3{}, 2.f)), Names({"post"}));

    ground->GetComponent<BoxCollider>()->SetEnabled(true);
    zone->SetActive(true);
    // Switching back on restores the old places in the list. Were the order taken from the moment
    // of re-enabling, post would come first. The default arguments include triggers, so zone is
    // listed.
    EXPECT_EQ(NamesOf(Physics::OverlapSphere(Vec3{}, 2.f)), Names({"ground", "zone", "post"}));
}

TEST_F(OverlapFilterTest, ALayerChangeCountsForTheNextQuery) {
    w.scene().Find("post")->SetLayer(kZone);
    EXPECT_EQ(NamesOf(Physics::OverlapSphere(Vec3{}, 2.f, LayerSet::Of(kZone))), Names({"zone", "post"}));
    EXPECT_EQ(NamesOf(Physics::OverlapSphere(Vec3{}, 2.f, LayerSet::Of(0))), Names({}));
}

// A query box with half extents (2, 1, 2) turned 45 degrees about y reaches 2.83 along the
// world axes, but no longer covers the corners of its unturned self.
TEST(OverlapBoxRotation, TurnedBoxFindsItsCornersAndMissesTheOldOnes) {
    TestWorld w(0.02f);
    struct Probe {
        const char* name;
        Vec3 at;
        bool inTurned, inUpright;
    };
    // Each probe has radius 0.1. At 2.6 on an axis its near side is 2.5 out, between the upright
    // face at 2 and the turned corner at 2.83. At (1.8, 1.8) it is 2.55 from the centre along the
    // diagonal, where the turned face stands at 2.
    const std::vector<Probe> probes = {
        {"centre", Vec3(0.f, 0.f, 0.f), true, true},
        {"turned corner +x", Vec3(2.6f, 0.f, 0.f), true, false},
        {"turned corner -z", Vec3(0.f, 0.f, -2.6f), true, false},
        {"upright corner", Vec3(1.8f, 0.f, 1.8f), false, true},
        {"upright corner, opposite", Vec3(-1.8f, 0.f, -1.8f), false, true},
        {"above both", Vec3(0.f, 1.3f, 0.f), false, false},
        {"beyond both", Vec3(3.2f, 0.f, 0.f), false, false},
    };
    for (const Probe& p : probes) AddSphere(w.scene(), p.name, p.at, 0.1f);

    Names turned, upright;
    for (const Probe& p : probes) {
        if (p.inTurned) turned.push_back(p.name);
        if (p.inUpright) upright.push_back(p.name);
    }
    EXPECT_EQ(NamesOf(Physics::OverlapBox(Vec3{}, Vec3(2.f, 1.f, 2.f), Quat::Euler(0.f, 45.f, 0.f))), turned);
    EXPECT_EQ(NamesOf(Physics::OverlapBox(Vec3{}, Vec3(2.f, 1.f, 2.f), Quat::identity())), upright);
}

TEST(OverlapBoxRotation, TurnedColliderIsFoundWhereItReallyIs) {
    TestWorld w(0.02f);
    // A long thin box turned 45 degrees: its end lies on the diagonal, not on the x axis.
    GameObject* plank = AddBox(w.scene(), "plank", Vec3{}, Vec3(6.f, 0.2f, 0.2f));
    plank->transform().SetRotation(Quat::Euler(0.f, 45.f, 0.f));
    // A positive yaw swings the +x end towards -z, so this point lies on the plank; with the sign
    // flipped the plank would lie on the other diagonal and be missed. From (2.8, 0, 0) the
    // plank's axis is 1.98 away.
    EXPECT_EQ(NamesOf(Physics::OverlapSphere(Vec3(2.f, 0.f, -2.f), 0.3f)), Names({"plank"}));
    EXPECT_EQ(NamesOf(Physics::OverlapSphere(Vec3(2.8f, 0.f, 0.f), 0.3f)), Names({}));

    Aabb b = plank->GetComponent<BoxCollider>()->bounds();
    // Both half sizes project onto the x and z axes: the half length 3 and the half thickness 0.1
    // are each scaled by cos 45, about 2.19 in sum. The height is untouched by a turn about y.
    const float reach = (3.f + 0.1f) * std::sqrt(0.5f);
    EXPECT_NEAR(b.extents.x, reach, 1e-4f);
    EXPECT_NEAR(b.extents.z, reach, 1e-4f);
    EXPECT_NEAR(b.extents.y, 0.1f, 1e-5f);
}

TEST(OverlapSphereReach, SurfacesDecideNotCentres) {
    TestWorld w(0.02f);
    struct Case {
        const char* name;
        Vec3 at;
        float radius;
        bool found;
    };
    // Query sphere of radius 1 at the origin.
    const std::vector<Case> cases = {
        {"gap of 0.1", Vec3(1.6f, 0.f, 0.f), 0.5f, false},
        {"overlap of 0.05", Vec3(0.f, 1.45f, 0.f), 0.5f, true},
        {"big sphere whose centre is far", Vec3(0.f, 0.f, 4.5f), 3.6f, true},
        {"small sphere inside", Vec3(0.2f, 0.2f, 0.2f), 0.1f, true},
    };
    Names expected;
    // A sphere is found when its centre distance is below the two radii added: 1.6 against 1.5
    // misses, 1.45 against 1.5 hits, and 4.5 against 4.6 hits though the centre is far outside.
    for (const Case& c : cases) {
        AddSphere(w.scene(), c.name, c.at, c.radius);
        if (c.found) expected.push_back(c.name);
    }
    EXPECT_EQ(NamesOf(Physics::OverlapSphere(Vec3{}, 1.f)), expected);
}

TEST(OverlapKinematic, BodyMovedByItsTransformIsFoundWhereItWasMoved) {
    TestWorld w(0.02f);
    GameObject* cart = AddBox(w.scene(), "cart", Vec3(0.f, 0.f, 0.f), Vec3(1.f, 1.f, 1.f));
    AddBody(cart, 1.f, /*kinematic*/ true);
    w.Step();
    // Stops the test if the cart is not found at its start; otherwise the empty result after the
    // move would prove nothing.
    ASSERT_EQ(NamesOf(Physics::OverlapSphere(Vec3{}, 0.6f)), Names({"cart"}));

    cart->transform().SetPosition(Vec3(10.f, 0.f, 0.f));
    // Before any step: the query sees the new place already.
    EXPECT_EQ(NamesOf(Physics::OverlapSphere(Vec3{}, 0.6f)), Names({}));
    EXPECT_EQ(NamesOf(Physics::OverlapSphere(Vec3(10.f, 0.f, 0.f), 0.6f)), Names({"cart"}));

    // Stepping must not pull the cart back to where the body was before; the transform leads for a
    // kinematic body.
    w.Step(5);
    EXPECT_EQ(NamesOf(Physics::OverlapSphere(Vec3(10.f, 0.f, 0.f), 0.6f)), Names({"cart"}));
    EXPECT_EQ(cart->transform().position(), Vec3(10.f, 0.f, 0.f));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(10.f, 5.f, 0.f), Vec3::down(), 10.f, LayerSet::All(), hit));
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-4f);
    EXPECT_EQ(hit.rigidbody, cart->GetComponent<Rigidbody>());
}

// One body with two colliders gives one hit at each place asked. The point midway finds nothing,
// so the query tests each shape and not a box around the whole body.
TEST(OverlapCompound, EveryColliderOfABodyIsReportedOnItsOwn) {
    TestWorld w(0.02f);
    GameObject* cart = w.Create("cart");
    cart->AddComponent<BoxCollider>([](BoxCollider& b) { b.SetCenter(Vec3(-2.f, 0.f, 0.f)); });
    cart->AddComponent<SphereCollider>([](SphereCollider& s) { s.SetCenter(Vec3(2.f, 0.f, 0.f)); });
    AddBody(cart, 1.f, false, false);
    auto left = Physics::OverlapSphere(Vec3(-2.f, 0.f, 0.f), 0.2f);
    auto right = Physics::OverlapSphere(Vec3(2.f, 0.f, 0.f), 0.2f);
    ASSERT_EQ(left.size(), 1u);
    ASSERT_EQ(right.size(), 1u);
    EXPECT_EQ(left[0], cart->GetComponent<BoxCollider>());
    EXPECT_EQ(right[0], cart->GetComponent<SphereCollider>());
    EXPECT_EQ(left[0]->attachedRigidbody(), cart->GetComponent<Rigidbody>());
    EXPECT_TRUE(Physics::OverlapSphere(Vec3{}, 0.2f).empty());
}

// --- Rays ----------------------------------------------------------------------------

class RaycastTest : public ::testing::Test {
protected:
    // Surfaces the rays below rely on: wall runs from x = 4 to 6, curtain from 1.9 to 2.1 in front
    // of it, ball has its near side at z = 9, and pole ends at y = -7, since the capsule height of
    // 2 includes the caps. Wall is created before curtain, so reporting the curtain first cannot
    // come from creation order.
    void SetUp() override {
        AddBox(w.scene(), "wall", Vec3(5.f, 0.f, 0.f), Vec3(2.f, 4.f, 4.f), kGround);
        AddSphere(w.scene(), "ball", Vec3(0.f, 0.f, 10.f), 1.f);
        AddBox(w.scene(), "curtain", Vec3(2.f, 0.f, 0.f), Vec3(0.2f, 4.f, 4.f), kZone, /*trigger*/ true);
        AddCapsule(w.scene(), "pole", Vec3(0.f, -6.f, 0.f), 0.5f, 2.f);
        w.Step();
    }
    TestWorld w{0.02f};
};

TEST_F(RaycastTest, HitPointNormalAndDistance) {
    struct Case {
        const char* label;
        Vec3 origin, direction;
        float maxDistance;
        LayerSet mask;
        QueryTriggers triggers;
        const char* hits;  // null: no hit
        Vec3 point, normal;
        float distance;
    };
    // Distances are in world units, not in multiples of the direction: the ray with direction (0,
    // 0, 7) runs from z = 2 to 9 and reports 7, not 1. A zero direction is answered with no hit.
    // Rows without a hit carry zeros as fillers, which the loop does not compare.
    const std::vector<Case> cases = {
        {"trigger in front is hit", Vec3{}, Vec3::right(), 100.f, LayerSet::All(), QueryTriggers::Collide, "curtain",
         Vec3(1.9f, 0.f, 0.f), Vec3::left(), 1.9f},
        {"triggers ignored: the wall", Vec3{}, Vec3::right(), 100.f, LayerSet::All(), QueryTriggers::Ignore, "wall",
         Vec3(4.f, 0.f, 0.f), Vec3::left(), 4.f},
        {"trigger layer masked out", Vec3{}, Vec3::right(), 100.f, LayerSet::Of(kGround), QueryTriggers::Collide,
         "wall", Vec3(4.f, 0.f, 0.f), Vec3::left(), 4.f},
        {"wall out of reach", Vec3{}, Vec3::right(), 3.9f, LayerSet::Of(kGround), QueryTriggers::Collide, nullptr,
         Vec3{}, Vec3{}, 0.f},
        {"unnormalised direction", Vec3(0.f, 0.f, 2.f), Vec3(0.f, 0.f, 7.f), Physics::kInfinity, LayerSet::All(),
         QueryTriggers::Collide, "ball", Vec3(0.f, 0.f, 9.f), Vec3::back(), 7.f},
        {"slanted onto the ball", Vec3(0.f, 3.f, 10.f), Vec3::down(), 10.f, LayerSet::All(), QueryTriggers::Collide,
         "ball", Vec3(0.f, 1.f, 10.f), Vec3::up(), 2.f},
        {"capsule cap from below", Vec3(0.f, -20.f, 0.f), Vec3::up(), 50.f, LayerSet::All(), QueryTriggers::Collide,
         "pole", Vec3(0.f, -7.f, 0.f), Vec3::down(), 13.f},
        {"wrong layer", Vec3(0.f, 0.f, 2.f), Vec3::forward(), 50.f, LayerSet::Of(kGround), QueryTriggers::Collide,
         nullptr, Vec3{}, Vec3{}, 0.f},
        {"zero direction", Vec3{}, Vec3{}, 50.f, LayerSet::All(), QueryTriggers::Collide, nullptr, Vec3{}, Vec3{}, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RaycastHit hit;
        bool got = Physics::Raycast(c.origin, c.direction, c.maxDistance, c.mask, hit, c.triggers);
        // Has to be an ASSERT: the lines below go through hit.collider, which cannot be relied on
        // after a miss.
        ASSERT_EQ(got, c.hits != nullptr);
        if (!got) continue;
        EXPECT_EQ(hit.collider->gameObject().name, c.hits);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(Vec3::Distance(hit.point, c.point), 0.f, 1e-3f);
        EXPECT_NEAR(Vec3::Distance(hit.normal, c.normal), 0.f, 1e-3f);
        EXPECT_EQ(hit.rigidbody, nullptr);
    }
}

TEST_F(RaycastTest, RaycastAllListsNearestFirst) {
    // Starting at x = -3 adds 3 to each distance: 1.9 becomes 4.9 for curtain, 4 becomes 7 for
    // wall.
    auto hits = Physics::RaycastAll(Vec3(-3.f, 0.f, 0.f), Vec3::right(), 100.f);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].collider->gameObject().name, "curtain");
    EXPECT_NEAR(hits[0].distance, 4.9f, 1e-3f);
    EXPECT_EQ(hits[1].collider->gameObject().name, "wall");
    EXPECT_NEAR(hits[1].distance, 7.f, 1e-3f);
    EXPECT_EQ(
        Physics::RaycastAll(Vec3(-3.f, 0.f, 0.f), Vec3::right(), 100.f, LayerSet::All(), QueryTriggers::Ignore).size(),
        1u);
}

TEST_F(RaycastTest, RayStartingInsideAColliderPassesOutOfIt) {
    RaycastHit hit;
    // From inside the wall towards the curtain: the wall itself is not reported.
    ASSERT_TRUE(Physics::Raycast(Vec3(5.f, 0.f, 0.f), Vec3::left(), 30.f, LayerSet::All(), hit));
    EXPECT_EQ(hit.collider->gameObject().name, "curtain");
    // From x = 5 to the curtain's far face at 2.1.
    EXPECT_NEAR(hit.distance, 2.9f, 1e-3f);
    // The ray starts at the ball's own centre and nothing stands above it, so a hit could come
    // from the ball alone.
    EXPECT_FALSE(Physics::Raycast(Vec3(0.f, 0.f, 10.f), Vec3::up(), 30.f, LayerSet::All(), hit));
}

TEST(PhysicsWithoutWorld, QueriesOnASceneWithoutCollidersFindNothing) {
    TestWorld w(0.02f);
    w.Step();
    EXPECT_TRUE(Physics::OverlapSphere(Vec3{}, 100.f).empty());
    EXPECT_FALSE(Physics::Raycast(Vec3{}, Vec3::down()));
    // Neither the step nor the queries above may bring a physics world into being, so this lookup
    // has to come last.
    EXPECT_EQ(w.scene().FindSystem<PhysicsWorld>(), nullptr);
}

} // namespace
} // namespace meadow::test
