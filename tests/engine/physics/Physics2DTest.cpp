/*
 * Exercises 2D box queries and 2D bodies in small worlds stepped at 0.02 s. The tests build their
 * objects through the helpers below, step or query the world, then compare names, positions and
 * velocities. Query results are compared as ordered lists, so the order in which a test creates
 * its objects is part of what it expects. Fifty steps make one second, which lets a velocity be
 * read straight off as a distance.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Physics2DWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "tests/support/TestWorld.h"

namespace meadow::test {
namespace {

using Names = std::vector<std::string>;
constexpr int kSheep = 8;
constexpr int kWall = 9;

// Size is the full width and height, not half extents. The object has no body until Body2D is
// called on it.
GameObject* Box2D(TestWorld& w, const char* name, Vec2 at, Vec2 size, int layer = 0, bool trigger = false) {
    GameObject* go = w.Create(name);
    go->SetLayer(layer);
    go->transform().SetPosition(Vec3(at.x, at.y, 0.f));
    go->AddComponent<BoxCollider2D>([&](BoxCollider2D& b) {
        b.SetSize(size);
        b.SetTrigger(trigger);
    });
    return go;
}

GameObject* Circle2D(TestWorld& w, const char* name, Vec2 at, float radius, int layer = 0) {
    GameObject* go = w.Create(name);
    go->SetLayer(layer);
    go->transform().SetPosition(Vec3(at.x, at.y, 0.f));
    go->AddComponent<CircleCollider2D>([&](CircleCollider2D& c) { c.SetRadius(radius); });
    return go;
}

Rigidbody2D* Body2D(GameObject* go, RigidbodyType2D type = RigidbodyType2D::Dynamic, float gravityScale = 1.f) {
    return go->AddComponent<Rigidbody2D>([&](Rigidbody2D& rb) {
        rb.SetBodyType(type);
        rb.SetGravityScale(gravityScale);
    });
}

// Keeps the query's order, so a comparison with a list also checks the order of the hits.
Names NamesOf(const std::vector<Collider2D*>& cs) {
    Names out;
    for (auto* c : cs) out.push_back(c->gameObject().name);
    return out;
}

TEST(Physics2DOverlap, BoxQueryByLayer) {
    TestWorld w(0.02f);
    Circle2D(w, "sheep a", Vec2(1.f, 1.f), 0.3f, kSheep);
    Box2D(w, "fence", Vec2(0.f, -1.f), Vec2(4.f, 0.2f), kWall);
    Body2D(Circle2D(w, "sheep b", Vec2(-1.f, 0.5f), 0.3f, kSheep), RigidbodyType2D::Dynamic, 0.f);
    Box2D(w, "goal", Vec2(0.f, 0.f), Vec2(1.f, 1.f), 0, /*trigger*/ true);
    Circle2D(w, "sheep far", Vec2(10.f, 0.f), 0.3f, kSheep);

    struct Case {
        const char* label;
        LayerSet mask;
        Names expected;
    };
    // The query box spans -1.5 to 1.5 on both axes, so the sheep at x = 10 stays out. Names stand
    // in creation order, and the body on sheep b does not move it from its place between fence and
    // goal.
    const std::vector<Case> cases = {
        {"all", LayerSet::All(), {"sheep a", "fence", "sheep b", "goal"}},
        {"sheep", LayerSet::Of(kSheep), {"sheep a", "sheep b"}},
        {"walls", LayerSet::Of(kWall), {"fence"}},
        {"default layer holds the trigger", LayerSet::Of(0), {"goal"}},
        {"none", LayerSet::None(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(NamesOf(Physics2D::OverlapBoxAll(Vec2{}, Vec2(3.f, 3.f), 0.f, c.mask)), c.expected);
    }
    // Only the x-y plane counts: the objects' z is ignored.
    w.scene().Find("sheep a")->transform().SetPosition(Vec3(1.f, 1.f, 30.f));
    EXPECT_EQ(NamesOf(Physics2D::OverlapBoxAll(Vec2{}, Vec2(3.f, 3.f), 0.f, LayerSet::Of(kSheep))),
              Names({"sheep a", "sheep b"}));
}

TEST(Physics2DOverlap, TurnedBoxReachesItsCorners) {
    TestWorld w(0.02f);
    Circle2D(w, "on the diagonal", Vec2(1.3f, 0.f), 0.05f);
    Circle2D(w, "old corner", Vec2(0.9f, 0.9f), 0.05f);
    // The full side is 2, so a 45 degree turn puts a corner at 1.41 on the x axis, past the circle
    // at 1.3. The face towards (0.9, 0.9) is then 1 from the centre while that circle is 1.27
    // away, so it drops out.
    EXPECT_EQ(NamesOf(Physics2D::OverlapBoxAll(Vec2{}, Vec2(2.f, 2.f), 45.f)), Names({"on the diagonal"}));
    EXPECT_EQ(NamesOf(Physics2D::OverlapBoxAll(Vec2{}, Vec2(2.f, 2.f), 0.f)), Names({"old corner"}));
}

TEST(Physics2DBody, VelocityMovesTheTransformInXAndY) {
    TestWorld w(0.02f);
    GameObject* sheep = Circle2D(w, "sheep", Vec2(0.f, 0.f), 0.3f, kSheep);
    sheep->transform().SetPosition(Vec3(0.f, 0.f, 4.f));
    Rigidbody2D* rb = Body2D(sheep, RigidbodyType2D::Dynamic, 0.f);
    rb->SetVelocity(Vec2(3.f, -1.f));
    w.Step(50);
    const Vec3 p = sheep->transform().position();
    EXPECT_NEAR(p.x, 3.f, 1e-4f);
    EXPECT_NEAR(p.y, -1.f, 1e-4f);
    EXPECT_EQ(p.z, 4.f);
    EXPECT_NEAR(rb->velocity().x, 3.f, 1e-5f);
    EXPECT_EQ(NamesOf(Physics2D::OverlapBoxAll(Vec2(3.f, -1.f), Vec2(0.2f, 0.2f), 0.f)), Names({"sheep"}));

    // A spin turns the object about z only.
    rb->SetAngularVelocity(90.f);
    // Drag would slow the spin; without it 90 degrees a second for one second gives a quarter
    // turn.
    rb->SetAngularDrag(0.f);
    w.Step(50);
    EXPECT_NEAR(sheep->transform().eulerAngles().z, 90.f, 0.1f);
}

TEST(Physics2DBody, GravityScaleAndLayersDecideWhereABodyComesToRest) {
    TestWorld w(0.02f);
    // Switches off the pair sheep and wall. Two wall objects still collide, which is why moving
    // the sheep to the wall layer below makes the fence solid for it.
    w.scene().SetLayerCollision(kSheep, kWall, false);
    Box2D(w, "floor", Vec2(0.f, -0.5f), Vec2(20.f, 1.f));
    Box2D(w, "fence", Vec2(0.f, 2.f), Vec2(4.f, 0.2f), kWall);
    GameObject* sheep = Box2D(w, "sheep", Vec2(0.f, 4.f), Vec2(0.5f, 0.5f), kSheep);
    Rigidbody2D* rb = Body2D(sheep);
    GameObject* balloon = Box2D(w, "balloon", Vec2(5.f, 4.f), Vec2(0.5f, 0.5f));
    Body2D(balloon, RigidbodyType2D::Dynamic, 0.f);
    // Rest heights are a top surface plus half the sheep's 0.5: floor top 0 gives 0.25, fence top
    // 2.1 gives 2.35.
    w.Advance(2.0);
    EXPECT_NEAR(sheep->transform().position().y, 0.25f, 0.03f) << "passes the fence, lands on the floor";
    EXPECT_EQ(balloon->transform().position().y, 4.f);

    // On the wall layer the fence holds it.
    sheep->SetLayer(kWall);
    sheep->transform().SetPosition(Vec3(0.f, 4.f, 0.f));
    rb->SetVelocity(Vec2{});
    w.Advance(2.0);
    EXPECT_NEAR(sheep->transform().position().y, 2.35f, 0.03f);
}

TEST(Physics2DBody, KinematicFollowsItsTransformAndStaticStays) {
    TestWorld w(0.02f);
    GameObject* cart = Box2D(w, "cart", Vec2(0.f, 0.f), Vec2(1.f, 1.f));
    Rigidbody2D* rb = Body2D(cart, RigidbodyType2D::Kinematic);
    w.Step(10);
    EXPECT_EQ(cart->transform().position(), Vec3(0.f, 0.f, 0.f));
    cart->transform().SetPosition(Vec3(6.f, 2.f, 0.f));
    // No step has run since the move, so the query itself must pick up the new transform.
    EXPECT_EQ(NamesOf(Physics2D::OverlapBoxAll(Vec2(6.f, 2.f), Vec2(0.2f, 0.2f), 0.f)), Names({"cart"}));
    // A kinematic 2D body travels by its own velocity, here from 6 to 7 in a second. The static
    // type set below ignores the same velocity.
    rb->SetVelocity(Vec2(1.f, 0.f));
    w.Step(50);
    EXPECT_NEAR(cart->transform().position().x, 7.f, 1e-4f);

    rb->SetBodyType(RigidbodyType2D::Static);
    rb->SetVelocity(Vec2(1.f, 0.f));
    w.Step(50);
    EXPECT_NEAR(cart->transform().position().x, 7.f, 1e-4f);
}

} // namespace
} // namespace meadow::test
