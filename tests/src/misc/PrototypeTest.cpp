/*
 * Plays small top-down levels to check the rules for winning, losing and restarting, and the
 * sheep's run towards the shepherd. The fixture's manager listens to the wolf circles under one
 * parent and raises onWin and onLose, which the fixture counts in wins and losses. Sheep reach
 * those counters in two ways: an OverLapper box counts them for a win, and a CircleClipper reports
 * an entry for a loss. The DummyMovement tests need no manager and build their own worlds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/SceneManager.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "src/misc/CircleClipper.h"
#include "src/misc/DummyMovement.h"
#include "src/misc/OverLapper.h"
#include "src/misc/WinLoseManager.h"
#include "tests/support/InputDriver.h"
#include "tests/support/TestWorld.h"

namespace meadow::test {
namespace {

constexpr int kSheep = 8;
constexpr int kWolf = 9;

// A top-down level: a manager counting wins and losses, wolf circles under one parent.
class PrototypeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The wolves' parent has to exist before the manager, whose setup takes its transform.
        wolves = w.Create("wolves");
        manager = w.Create("level")->AddComponent<WinLoseManager>([this](WinLoseManager& m) {
            m.clipperParent = &wolves->transform();
            m.onWin.AddListener([this] { ++wins; });
            m.onLose.AddListener([this] { ++losses; });
        });
    }

    // Without a parent argument the wolf goes under the one the manager watches; another parent
    // makes a wolf the manager does not know. The position is in world space either way.
    CircleClipper* Wolf(const char* name, Vec2 at, float radius, Transform* parent = nullptr) {
        GameObject* go = w.Create(name, parent ? parent : &wolves->transform());
        go->SetLayer(kWolf);
        go->transform().SetPosition(Vec3(at.x, at.y, 0.f));
        go->AddComponent<CircleCollider2D>([&](CircleCollider2D& c) {
            c.SetRadius(radius);
            c.SetTrigger(true);
        });
        return go->AddComponent<CircleClipper>([](CircleClipper& c) { c.sheepMask = LayerSet::Of(kSheep); });
    }

    // body = false leaves out the Rigidbody2D, which is enough for sheep that only stand in the
    // goal box. Sheep that have to move need the body, with gravity scale 0 so that they do not
    // fall down the level. Another layer turns the same shape into something that is not a sheep.
    GameObject* Sheep(const char* name, Vec2 at, bool body = true, int layer = kSheep) {
        GameObject* go = w.Create(name);
        go->SetLayer(layer);
        go->transform().SetPosition(Vec3(at.x, at.y, 0.f));
        go->AddComponent<CircleCollider2D>([](CircleCollider2D& c) { c.SetRadius(0.2f); });
        if (body) go->AddComponent<Rigidbody2D>([](Rigidbody2D& rb) { rb.SetGravityScale(0.f); });
        return go;
    }

    TestWorld w{0.02f};
    GameObject* wolves = nullptr;
    WinLoseManager* manager = nullptr;
    int wins = 0, losses = 0;
};

TEST_F(PrototypeTest, TenSheepInTheBoxDoNotWinTheEleventhWinsOnce) {
    GameObject* goal = w.Create("goal");
    goal->transform().SetPosition(Vec3(10.f, 0.f, 0.f));
    auto* box = goal->AddComponent<OverLapper>([](OverLapper& o) {
        o.sheepMask = LayerSet::Of(kSheep);
        // Centred on (10, 0), the box covers x from 8 to 12 and y from -1 to 1.
        o.boxSize = Vec2(4.f, 2.f);
    });
    // The ten sheep stand at x = 8.5, 8.8 and so on up to 11.2, all well inside the box.
    for (int i = 0; i < 10; ++i) Sheep("in", Vec2(8.5f + 0.3f * static_cast<float>(i), 0.f), false);
    // With a radius of 0.2 this sheep reaches down to y = 1.3 and stays clear of the box edge at
    // 1. The next one is inside the box but on the wrong layer.
    Sheep("outside the box", Vec2(10.f, 1.5f), false);
    Sheep("not a sheep", Vec2(10.f, 0.5f), false, kWolf);
    w.Step(3);
    EXPECT_EQ(box->lastCount(), 10);
    EXPECT_EQ(wins, 0);
    EXPECT_FALSE(box->hasWon());

    Sheep("eleventh", Vec2(10.f, -0.5f), false);
    w.Step(1);
    EXPECT_EQ(wins, 1);
    EXPECT_TRUE(box->hasWon());
    EXPECT_EQ(w.log().CountGame("Won"), 1);
    // The win is held once reached: a further sheep in the box raises neither a second event nor a
    // second log line.
    Sheep("twelfth", Vec2(10.f, 0.8f), false);
    w.Step(5);
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(w.log().CountGame("Won"), 1);
    EXPECT_EQ(losses, 0);
}

TEST_F(PrototypeTest, ASheepRunningIntoAWolfCircleLosesOncePerEntry) {
    CircleClipper* wolf = Wolf("wolf", Vec2(0.f, 0.f), 1.f);
    Wolf("far wolf", Vec2(0.f, 20.f), 1.f);
    GameObject* sheep = Sheep("sheep", Vec2(-3.f, 0.f));
    auto* rb = sheep->GetComponent<Rigidbody2D>();
    // Speed 5 is 0.1 per step. The circles touch when the centres are 1 + 0.2 = 1.2 apart, so
    // after two steps, at x = -2.8, the sheep is still outside.
    rb->SetVelocity(Vec2(5.f, 0.f));
    w.Step(2);
    EXPECT_EQ(manager->clipperCount(), 2);
    EXPECT_EQ(losses, 0);
    // 25 steps carry the sheep from -2.8 to about -0.3, inside the circle; the next 25 carry it to
    // about 2.2, outside again. Leaving costs nothing.
    w.Advance(0.5);  // in
    EXPECT_EQ(losses, 1);
    EXPECT_EQ(wolf->sheepInside(), 1);
    w.Advance(0.5);  // through and out
    EXPECT_EQ(losses, 1);
    EXPECT_EQ(wolf->sheepInside(), 0);
    rb->SetVelocity(Vec2(-5.f, 0.f));  // and back in again
    // 30 steps back lead from about 2.2 to -0.8, so the sheep has entered again and has not yet
    // left on the other side.
    w.Advance(0.6);
    EXPECT_EQ(losses, 2);
    EXPECT_EQ(wins, 0);
}

TEST_F(PrototypeTest, OnlySheepBodiesCountAndASheepOfTwoCollidersEntersOnce) {
    Wolf("wolf", Vec2(0.f, 0.f), 1.f);
    // Layer 10 is not in the wolves' sheepMask, so the dog's run into the circle must not count.
    GameObject* dog = Sheep("dog", Vec2(-3.f, 0.f), true, kWolf + 1);
    dog->GetComponent<Rigidbody2D>()->SetVelocity(Vec2(5.f, 0.f));
    GameObject* big = Sheep("big sheep", Vec2(0.f, -3.f));
    GameObject* head = w.Create("head", &big->transform());
    head->SetLayer(kSheep);
    // The head's collider reaches 0.45 above the sheep's centre, the body's only 0.2. The two
    // therefore touch the wolf circle in different steps, yet they belong to one Rigidbody2D and
    // must add up to one loss.
    head->transform().SetLocalPosition(Vec3(0.f, 0.3f, 0.f));
    head->AddComponent<CircleCollider2D>([](CircleCollider2D& c) { c.SetRadius(0.15f); });
    big->GetComponent<Rigidbody2D>()->SetVelocity(Vec2(0.f, 5.f));
    w.Advance(1.0);
    EXPECT_EQ(losses, 1);
}

TEST_F(PrototypeTest, WolvesAreFoundOnTheParentAndItsActiveChildrenOnly) {
    // This wolf is switched off before the first step, so the manager must leave it out when it
    // gathers its wolves. As a child it also moves along when the parent is placed at x = 10
    // below.
    Wolf("sleeping wolf", Vec2(0.f, 0.f), 1.f)->gameObject().SetActive(false);
    GameObject* other = w.Create("elsewhere");
    Wolf("stray wolf", Vec2(5.f, 0.f), 1.f, &other->transform());
    wolves->AddComponent<CircleCollider2D>([](CircleCollider2D& c) {
        c.SetRadius(1.f);
        c.SetTrigger(true);
    });
    wolves->transform().SetPosition(Vec3(10.f, 0.f, 0.f));
    // The parent carries a clipper itself and is the one wolf counted. The sheep at x = 10 meets
    // it and loses; the sheep at x = 5 stands in the stray wolf's circle without effect.
    wolves->AddComponent<CircleClipper>([](CircleClipper& c) { c.sheepMask = LayerSet::Of(kSheep); });
    Sheep("sheep", Vec2(5.f, 0.f));
    Sheep("sheep", Vec2(10.f, 0.f));
    w.Step(3);
    EXPECT_EQ(manager->clipperCount(), 1);
    EXPECT_EQ(losses, 1) << "the stray wolf is not the level's";
}

TEST_F(PrototypeTest, SpaceReloadsTheLevelAtOnceAlsoAfterAWinAndALoss) {
    SceneManager::SetActiveSceneIndex(3);
    InputDriver input(w);
    // Frames count from 0, so the key falls in the third step: two steps pass without a load, the
    // third asks for scene 3, and the following ones do not ask again.
    input.script().KeyPress(2, KeyCode::Space);
    w.Step(2);
    EXPECT_TRUE(w.sceneLoads().empty());
    w.Step(1);
    EXPECT_EQ(w.sceneLoads(), std::vector<int>({3}));
    w.Step(3);
    EXPECT_EQ(w.sceneLoads().size(), 1u);

    // Win and Lose are called directly to put the level into both end states, after which Space
    // must still work.
    manager->Win();
    manager->Lose();
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(losses, 1);
    input.script().KeyPress(input.script().frame(), KeyCode::Space);
    w.Step(1);
    EXPECT_EQ(w.sceneLoads(), std::vector<int>({3, 3}));
}

TEST_F(PrototypeTest, AManagerGoneFirstLeavesTheWolvesQuiet) {
    CircleClipper* wolf = Wolf("wolf", Vec2(0.f, 0.f), 1.f);
    w.Step(1);
    // The manager has subscribed by now. Without this check, the zero after its destruction could
    // also mean that it never listened.
    EXPECT_EQ(wolf->onSheepEnter.listenerCount(), 1u);
    w.scene().Destroy(&manager->gameObject());
    w.Step(1);
    EXPECT_EQ(wolf->onSheepEnter.listenerCount(), 0u);
    Sheep("sheep", Vec2(0.f, 0.f));
    w.Step(2);
    EXPECT_EQ(losses, 0);
}

TEST(DummyMovement, RunsStraightAtTheShepherdAtItsSpeedWhateverItsMass) {
    struct Case {
        const char* label;
        Vec3 sheep;
        Vec3 shepherd;
        Vec2 velocity;
    };
    // The expected velocity is the unit vector to the shepherd times 5. For the diagonal case the
    // offset (3, 4, 0) has length 5, giving (0.6, 0.8) and so (3, 4). With depth, (3, 0, 4) leaves
    // only 0.6 x 5 = 3 in the plane. On the shepherd there is no direction, and the result is
    // zero.
    const std::vector<Case> cases = {
        {"to the right", Vec3(0.f, 0.f, 0.f), Vec3(4.f, 0.f, 0.f), Vec2(5.f, 0.f)},
        {"diagonal", Vec3(1.f, 1.f, 0.f), Vec3(4.f, 5.f, 0.f), Vec2(3.f, 4.f)},
        // The direction is taken in three dimensions, so depth takes its share.
        {"shepherd in front", Vec3(0.f, 0.f, 0.f), Vec3(3.f, 0.f, 4.f), Vec2(3.f, 0.f)},
        {"on the shepherd", Vec3(2.f, 2.f, 0.f), Vec3(2.f, 2.f, 0.f), Vec2(0.f, 0.f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestWorld w(0.02f);
        GameObject* shepherd = w.Create("shepherd");
        shepherd->transform().SetPosition(c.shepherd);
        GameObject* sheep = w.Create("sheep");
        sheep->transform().SetPosition(c.sheep);
        sheep->AddComponent<CircleCollider2D>();
        auto* rb = sheep->AddComponent<Rigidbody2D>([](Rigidbody2D& r) {
            r.SetGravityScale(0.f);
            // The heavy mass and the velocity the wrong way would both show in the result if the
            // run were a force; the velocity has to be replaced outright.
            r.SetMass(40.f);
            r.SetVelocity(Vec2(-7.f, 1.f));
        });
        sheep->AddComponent<DummyMovement>([&](DummyMovement& d) { d.shepard = &shepherd->transform(); });
        w.Step(1);
        EXPECT_NEAR(rb->velocity().x, c.velocity.x, 1e-4f);
        EXPECT_NEAR(rb->velocity().y, c.velocity.y, 1e-4f);
    }
}

TEST(DummyMovement, ReachesTheShepherdAndStaysWithoutASheperdItKeepsItsVelocity) {
    TestWorld w(0.02f);
    GameObject* shepherd = w.Create("shepherd");
    shepherd->transform().SetPosition(Vec3(2.f, 0.f, 0.f));
    GameObject* sheep = w.Create("sheep");
    sheep->AddComponent<CircleCollider2D>();
    auto* rb = sheep->AddComponent<Rigidbody2D>([](Rigidbody2D& r) { r.SetGravityScale(0.f); });
    auto* run = sheep->AddComponent<DummyMovement>([&](DummyMovement& d) { d.shepard = &shepherd->transform(); });
    w.Advance(2.0);
    // A step covers 0.1, so the sheep cannot stop exactly on the shepherd and may swing past by up
    // to one step. The tolerance allows for that.
    EXPECT_NEAR(sheep->transform().position().x, 2.f, 0.11f);
    EXPECT_NEAR(sheep->transform().position().y, 0.f, 1e-4f);

    run->shepard = nullptr;
    rb->SetVelocity(Vec2(0.f, 1.f));
    w.Step(5);
    EXPECT_NEAR(rb->velocity().y, 1.f, 1e-5f);
}

} // namespace
} // namespace meadow::test
