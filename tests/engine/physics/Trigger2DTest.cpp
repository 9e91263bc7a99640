/*
 * Checks when 2D trigger hooks fire, on which objects and in what order. A static box, usually the
 * wolf's trigger, is overlapped by a small ball with a body, and a logging component on either
 * side writes down what it hears. Tests drive the world in 0.02 s steps and compare the logs with
 * exact traces, so a repeated, missing or misordered event fails. Creation order matters, because
 * the object made first hears of a pair first, and a hook that removes its object can change what
 * the other side is told.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Physics2DWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/time/Time.h"
#include "tests/support/TestWorld.h"

namespace meadow::test {
namespace {

// Sheep and wolves sit on separate layers so that a test can switch off the meeting of just this
// pair.
constexpr int kSheep = 8;
constexpr int kWolf = 9;

// Writes down every 2D trigger hook as "enter <other>" / "exit <other>", with the frame.
class TriggerLog : public Component {
public:
    std::vector<std::string> events;
    std::vector<std::int64_t> frames;
    bool deactivateOnEnter = false;
    bool destroyOnEnter = false;

    // The event is recorded before the object is switched off or destroyed, so an exit caused by
    // either one lands after its enter in the logs.
    void OnTriggerEnter2D(Collider2D& other) override {
        Record("enter ", other);
        if (deactivateOnEnter) gameObject().SetActive(false);
        if (destroyOnEnter) scene().Destroy(&gameObject());
    }
    void OnTriggerExit2D(Collider2D& other) override { Record("exit ", other); }

private:
    // Takes the name from the collider's own object, not from the body that carries it, which is
    // why a child collider shows up under the child's name.
    void Record(const char* what, Collider2D& other) {
        events.push_back(what + other.gameObject().name);
        frames.push_back(Time::frameCount());
    }
};

using Trace = std::vector<std::string>;

// Makes a box without a Rigidbody2D, so it stays static unless a test moves its transform. The
// size is the full width and height: Vec2(2, 2) at the origin spans -1 to 1.
GameObject* Box(TestWorld& w, const char* name, Vec2 at, Vec2 size, int layer, bool trigger) {
    GameObject* go = w.Create(name);
    go->SetLayer(layer);
    go->transform().SetPosition(Vec3(at.x, at.y, 0.f));
    go->AddComponent<BoxCollider2D>([&](BoxCollider2D& b) {
        b.SetSize(size);
        b.SetTrigger(trigger);
    });
    return go;
}

// Makes a ball of radius 0.25, so its front edge is 0.25 ahead of its position. It stays without a
// body until Body() is called on it.
GameObject* Ball(TestWorld& w, const char* name, Vec2 at, int layer = kSheep, bool trigger = false) {
    GameObject* go = w.Create(name);
    go->SetLayer(layer);
    go->transform().SetPosition(Vec3(at.x, at.y, 0.f));
    go->AddComponent<CircleCollider2D>([&](CircleCollider2D& c) {
        c.SetRadius(0.25f);
        c.SetTrigger(trigger);
    });
    return go;
}

// Turns gravity off, so a body keeps the given velocity in a straight line and the tests can work
// out its position from time alone. With the default velocity it stays where it was put, which
// also lets it fall asleep.
Rigidbody2D* Body(GameObject* go, RigidbodyType2D type = RigidbodyType2D::Dynamic, Vec2 velocity = {}) {
    return go->AddComponent<Rigidbody2D>([&](Rigidbody2D& rb) {
        rb.SetBodyType(type);
        rb.SetGravityScale(0.f);
        rb.SetVelocity(velocity);
    });
}

// A sheep runs right at 5 units/s through a wolf's circle two units wide, from x = -3.
TEST(Trigger2D, ABodyCrossingATriggerEntersOnceAndLeavesOnceOnBothSides) {
    TestWorld w(0.02f);
    GameObject* wolf = Box(w, "wolf", Vec2(0.f, 0.f), Vec2(2.f, 2.f), kWolf, /*trigger*/ true);
    auto* wolfLog = wolf->AddComponent<TriggerLog>();
    GameObject* sheep = Ball(w, "sheep", Vec2(-3.f, 0.f));
    Body(sheep, RigidbodyType2D::Dynamic, Vec2(5.f, 0.f));
    auto* sheepLog = sheep->AddComponent<TriggerLog>();

    w.Advance(0.3);  // front at -1.25: not yet in
    EXPECT_TRUE(wolfLog->events.empty());
    w.Advance(0.1);  // front at -0.75
    EXPECT_EQ(wolfLog->events, Trace({"enter sheep"}));
    EXPECT_EQ(sheepLog->events, Trace({"enter wolf"}));
    w.Advance(0.3);  // well inside: nothing new, and the trigger did not slow it
    EXPECT_EQ(wolfLog->events.size(), 1u);
    EXPECT_NEAR(sheep->GetComponent<Rigidbody2D>()->velocity().x, 5.f, 1e-5f);
    w.Advance(0.4);  // back at 2.25: out
    EXPECT_EQ(wolfLog->events, Trace({"enter sheep", "exit sheep"}));
    EXPECT_EQ(sheepLog->events, Trace({"enter wolf", "exit wolf"}));
    // Both sides must hear of the enter in the same frame, and likewise of the exit.
    EXPECT_EQ(wolfLog->frames, sheepLog->frames);
    w.Advance(1.0);
    EXPECT_EQ(wolfLog->events.size(), 2u);
}

TEST(Trigger2D, WhatMeetsDecidesWhetherAnOverlapIsReported) {
    // The expected trace is the wolf's log alone; an empty one means that no trigger hook ran on
    // it.
    struct Case {
        const char* label;
        RigidbodyType2D sheepType;
        bool sheepIsTrigger;
        bool wolfIsTrigger;
        bool layersMeet;
        Trace expected;
    };
    const std::vector<Case> cases = {
        {"dynamic body into a trigger", RigidbodyType2D::Dynamic, false, true, true, {"enter sheep"}},
        {"a trigger body into a solid", RigidbodyType2D::Dynamic, true, false, true, {"enter sheep"}},
        {"two triggers", RigidbodyType2D::Dynamic, true, true, true, {"enter sheep"}},
        {"layers that do not meet", RigidbodyType2D::Dynamic, false, true, false, {}},
        {"two solids touch, no trigger", RigidbodyType2D::Dynamic, false, false, true, {}},
        // As in the 2D solver: a kinematic body meets only dynamic ones.
        {"kinematic body into a static trigger", RigidbodyType2D::Kinematic, false, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh world per case keeps layer settings and objects from leaking into the next one.
        TestWorld w(0.02f);
        w.scene().SetLayerCollision(kSheep, kWolf, c.layersMeet);
        GameObject* wolf = Box(w, "wolf", Vec2(0.f, 0.f), Vec2(2.f, 2.f), kWolf, c.wolfIsTrigger);
        auto* wolfLog = wolf->AddComponent<TriggerLog>();
        GameObject* sheep = Ball(w, "sheep", Vec2(-1.5f, 0.f), kSheep, c.sheepIsTrigger);
        Body(sheep, c.sheepType, Vec2(5.f, 0.f));
        // The ball's front starts at -1.25, outside the wolf's edge at -1. In 0.2 s it covers 1
        // unit if nothing stops it, so a missing event is not for want of reaching the box.
        w.Advance(0.2);
        EXPECT_EQ(wolfLog->events, c.expected);
    }
}

TEST(Trigger2D, AColliderBelowItsBodyReportsToBothObjects) {
    TestWorld w(0.02f);
    GameObject* wolf = Box(w, "wolf", Vec2(0.f, 0.f), Vec2(2.f, 2.f), kWolf, true);
    auto* wolfLog = wolf->AddComponent<TriggerLog>();
    GameObject* sheep = w.Create("sheep");
    sheep->transform().SetPosition(Vec3(-3.f, 0.f, 0.f));
    Body(sheep, RigidbodyType2D::Dynamic, Vec2(5.f, 0.f));
    auto* bodyLog = sheep->AddComponent<TriggerLog>();
    GameObject* head = Ball(w, "head", Vec2(-2.5f, 0.f));
    // The test counts on the head keeping its world position of -2.5 when parented. After 0.5 s at
    // 5 units/s it is then at 0, inside the wolf; had -2.5 been taken as an offset from the sheep,
    // it would be at -3 and still outside.
    head->transform().SetParent(&sheep->transform());
    auto* headLog = head->AddComponent<TriggerLog>();

    w.Advance(0.5);
    EXPECT_EQ(wolfLog->events, Trace({"enter head"}));
    EXPECT_EQ(headLog->events, Trace({"enter wolf"}));
    // The body's object has no collider of its own, yet hears once of what its child's collider
    // met.
    EXPECT_EQ(bodyLog->events, Trace({"enter wolf"}));
}

TEST(Trigger2D, SwitchingOffInsideEndsTheOverlapAtOnceAndComingBackStartsANewOne) {
    TestWorld w(0.02f);
    GameObject* wolf = Box(w, "wolf", Vec2(0.f, 0.f), Vec2(2.f, 2.f), kWolf, true);
    auto* wolfLog = wolf->AddComponent<TriggerLog>();
    GameObject* sheep = Ball(w, "sheep", Vec2(0.f, 0.f));
    Body(sheep);
    w.Step(3);
    ASSERT_EQ(wolfLog->events, Trace({"enter sheep"}));

    sheep->SetActive(false);
    // The exit must arrive during SetActive itself, as no step runs between the two lines.
    EXPECT_EQ(wolfLog->events, Trace({"enter sheep", "exit sheep"}));
    w.Step(3);
    sheep->SetActive(true);
    // A single step is enough to find the overlap again, and it counts as a new enter although the
    // ball has not moved.
    w.Step(1);
    EXPECT_EQ(wolfLog->events, Trace({"enter sheep", "exit sheep", "enter sheep"}));

    // The collider alone switched off: same.
    sheep->GetComponent<CircleCollider2D>()->SetEnabled(false);
    EXPECT_EQ(wolfLog->events.back(), "exit sheep");
    EXPECT_EQ(wolfLog->events.size(), 4u);
}

TEST(Trigger2D, ADestroyedSideEndsTheOverlapAndASleepingOneKeepsIt) {
    TestWorld w(0.02f);
    GameObject* wolf = Box(w, "wolf", Vec2(0.f, 0.f), Vec2(2.f, 2.f), kWolf, true);
    auto* wolfLog = wolf->AddComponent<TriggerLog>();
    GameObject* sleeper = Ball(w, "sleeper", Vec2(0.5f, 0.f));
    Rigidbody2D* rb = Body(sleeper);
    GameObject* eaten = Ball(w, "eaten", Vec2(-0.5f, 0.f));
    Body(eaten);
    eaten->AddComponent<TriggerLog>()->destroyOnEnter = true;
    // Watches the object without relying on the raw pointer, which must not be used once the ball
    // has been destroyed.
    Ref<GameObject> gone(eaten);

    w.Step(1);
    EXPECT_FALSE(gone);
    // The wolf was made before the ball, so it hears the enter before the ball's own hook destroys
    // it, and the exit then follows within the same step.
    EXPECT_EQ(wolfLog->events, Trace({"enter sleeper", "enter eaten", "exit eaten"}));

    w.Advance(3.0);
    EXPECT_TRUE(rb->IsSleeping());
    // Falling asleep inside the trigger is not leaving it: the count stays at the three events
    // from the first step.
    EXPECT_EQ(wolfLog->events.size(), 3u);

    // The trigger moved off the sleeper: the overlap ends all the same.
    wolf->transform().SetPosition(Vec3(10.f, 0.f, 0.f));
    // The wolf now spans 9 to 11 while the sleeper is still near 0.5. The body has not moved, so
    // the change of the trigger alone has to end the pair.
    w.Step(2);
    EXPECT_EQ(wolfLog->events.back(), "exit sleeper");
    EXPECT_EQ(wolfLog->events.size(), 4u);
}

TEST(Trigger2D, AHookThatSwitchesItsObjectOffBeforeTheOtherSideHeardCancelsTheOverlap) {
    TestWorld w(0.02f);
    // The sheep is made first, so it hears of the pair before the wolf does.
    GameObject* sheep = Ball(w, "sheep", Vec2(0.f, 0.f));
    Body(sheep);
    sheep->AddComponent<TriggerLog>()->deactivateOnEnter = true;
    GameObject* wolf = Box(w, "wolf", Vec2(0.f, 0.f), Vec2(2.f, 2.f), kWolf, true);
    auto* wolfLog = wolf->AddComponent<TriggerLog>();
    // In the first step the sheep's hook switches the sheep off before the wolf's turn; the second
    // step would show a late enter or exit.
    w.Step(2);
    EXPECT_FALSE(sheep->activeSelf());
    // Never told of an enter, so never told of an exit either.
    EXPECT_TRUE(wolfLog->events.empty());
}

TEST(Trigger2D, ResizingABodyInsideATriggerDoesNotRestartTheOverlap) {
    TestWorld w(0.02f);
    GameObject* wolf = Box(w, "wolf", Vec2(0.f, 0.f), Vec2(4.f, 4.f), kWolf, true);
    auto* wolfLog = wolf->AddComponent<TriggerLog>();
    GameObject* sheep = Ball(w, "sheep", Vec2(0.f, 0.f));
    Body(sheep);
    w.Step(2);
    // The radius grows from 0.25 to 0.5 inside a box reaching 2 units each way, and the box later
    // grows to 3, so the overlap holds throughout. An exit and a second enter would show up in the
    // trace.
    sheep->transform().SetLocalScale(Vec3(2.f, 2.f, 1.f));
    w.Step(2);
    wolf->transform().SetLocalScale(Vec3(1.5f, 1.5f, 1.f));
    w.Step(2);
    EXPECT_EQ(wolfLog->events, Trace({"enter sheep"}));
}

} // namespace
} // namespace meadow::test
