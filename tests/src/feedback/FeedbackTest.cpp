/*
 * Follows floating texts and flying icons from the FeedbackManager that hands them out, through
 * their frame-by-frame movement, to their return to the PoolManager. The fixture wires a manager
 * to small prefabs, and tests step the world a known number of frames and compare positions with
 * values worked out by hand. Wool icons also carry a FlightLog, which writes each frame into the
 * fixture's flight vector so that a whole arc can be checked afterwards. Later tests reuse
 * returned copies and compare them with new ones, and the last one runs without a pool, where
 * effects destroy themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/render/Texture2D.h"
#include "engine/scene/Prefab.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "src/feedback/FeedbackManager.h"
#include "src/feedback/FloatingText.h"
#include "src/feedback/PoolManager.h"
#include "src/feedback/VisualFeedbackObjects.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// A frame time and speeds that are exact in binary, so "the first frame that reaches" a height
// is not blurred by rounding.
constexpr float kFrame = 1.f / 64.f;

// Records each frame's end state of the flying icon on its object, including the frame it
// leaves play in (it goes back to the pool at the very end of the frame).
struct FlightLog : Component {
    struct Sample {
        float y;
        bool climbing;
        float aim;
    };
    // Not owned: points to the fixture's vector, which has to outlive the stepping.
    std::vector<Sample>* out = nullptr;
    // LateUpdate comes after the frame's Update calls, so the sample holds the position and aim
    // the icon ended the frame with.
    void LateUpdate() override {
        auto* v = GetComponent<VisualFeedbackObjects>();
        out->push_back({transform().position().y, v->climbing(), v->aimHeight()});
    }
};

// Member order matters here. The world comes first because the objects are created in it, and the
// prefabs, sprites and label parent come before the manager, whose setup reads them through this.
class FeedbackTest : public ::testing::Test {
protected:
    test::TestWorld w{kFrame};
    std::vector<FlightLog::Sample> flight;
    GameObject* poolObject = w.Create("Pool");
    PoolManager* pool = poolObject->AddComponent<PoolManager>();
    // Three separate textures that look the same: sprites are compared by pointer, so a wrong icon
    // is noticed even though the pictures match.
    std::shared_ptr<Texture2D> woolIcon = Image::CircleSprite(8);
    std::shared_ptr<Texture2D> coinIcon = Image::CircleSprite(8);
    std::shared_ptr<Texture2D> sheepIcon = Image::CircleSprite(8);
    GameObject* labels = w.Create("Labels");
    Prefab floatingText{
        "FloatingText", [](GameObject& root) {
            // The setup lambda below captures these two locals by reference, so it is only valid
            // while the builder is running.
            Text* t = UiFactory::CreateText(root.transform(), "Value", {}, {100.f, 40.f}, "");
            Image* i = UiFactory::CreateImage(root.transform(), "Icon", {60.f, 0.f}, {40.f, 40.f}, Rgba::white());
            root.AddComponent<FloatingText>([&](FloatingText& f) {
                f._text = t;
                f._icon = i;
                // Together with the rise below, this gives a text a life of 8 frames: 0.5 / (4 /
                // 64).
                f._moveSpeed = 4.f;
                f._maxUp = 0.5f;
            });
        }};
    Prefab woolModel{"WoolIcon", [this](GameObject& root) {
                         root.AddComponent<VisualFeedbackObjects>();
                         // Only the wool model is logged, so flights meant for the flight vector
                         // have to use FeedbackType::Wool.
                         root.AddComponent<FlightLog>([this](FlightLog& l) { l.out = &flight; });
                     }};
    Prefab coinModel{"CoinIcon", [](GameObject& root) { root.AddComponent<VisualFeedbackObjects>(); }};
    FeedbackManager* feedback = w.Create("Feedback")->AddComponent<FeedbackManager>([this](FeedbackManager& m) {
        m._parentFloatingtext = &labels->transform();
        m._floatingTextPref = &floatingText;
        // Both lists are indexed by FeedbackType, with Wool at 0, Coin at 1 and Sheep at 2. Sheep
        // borrows the coin model but has its own sprite.
        m._visualFeedBackPref = {&woolModel, &coinModel, &coinModel};
        m._icons = {woolIcon, coinIcon, sheepIcon};
    });

    // The position is a world position, even when a parent is given.
    Transform* Point(Vec3 at, Transform* parent = nullptr) {
        GameObject* o = w.Create("Point", parent);
        o->transform().SetPosition(at);
        return &o->transform();
    }
    // The flying icon just made or reused (the one in play that was handed out last).
    GameObject* LastIcon(Transform* parent = nullptr) {
        auto icons = w.scene().FindObjectsOfType<VisualFeedbackObjects>();
        // Waiting copies are inactive and are not found by this search, so null means that no icon
        // is in play.
        if (icons.empty()) return nullptr;
        GameObject* o = &icons.back()->gameObject();
        EXPECT_EQ(o->transform().parent(), parent);
        return o;
    }
    // An effect leaves play by going back to the pool: inactive, under the pool's object.
    bool InPlay(const Ref<GameObject>& o) const { return o && o->activeInHierarchy(); }
    // A Ref turns false once its object is destroyed, so a destroyed effect is neither in play nor
    // waiting. That separates a return to the pool from a real removal.
    bool Waiting(const Ref<GameObject>& o) const {
        return o && !o->activeSelf() && o->transform().parent() == &poolObject->transform();
    }
};

TEST_F(FeedbackTest, AFloatingTextShowsThePlusValueAndIconAboveItsTarget) {
    struct Case {
        int value;
        FeedbackType type;
        const char* text;
    };
    const Case cases[] = {
        {0, FeedbackType::Sheep, "+ 0"}, {25, FeedbackType::Coin, "+ 25"}, {1, FeedbackType::Wool, "+ 1"}};
    Transform* store = Point({2.f, 1.f, 3.f});
    // The y scale of 2 separates a height-based offset from a fixed one: 1 + 1.5 x 2 puts the text
    // at y = 4.
    store->SetLocalScale({1.f, 2.f, 1.f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        feedback->CreateFloatingTextFeedBack(c.value, store, c.type);
        ASSERT_GT(labels->transform().childCount(), 0);
        // No frames are stepped between cases, so earlier texts are still there and the newest is
        // the last child.
        Transform* made = labels->transform().GetChild(labels->transform().childCount() - 1);
        auto* f = made->gameObject().GetComponent<FloatingText>();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->_text->text, c.text);
        EXPECT_EQ(f->_icon->sprite, feedback->_icons[static_cast<std::size_t>(c.type)]);
        // One and a half target heights (its local y scale) above the target's origin.
        EXPECT_NEAR(Vec3::Distance(made->position(), {2.f, 4.f, 3.f}), 0.f, 1e-5f);
    }
}

TEST_F(FeedbackTest, AFloatingTextLeavesInTheFirstFrameItReachesItsRise) {
    Transform* store = Point({0.f, 0.f, 0.f});
    feedback->CreateFloatingTextFeedBack(5, store, FeedbackType::Coin);
    Ref<GameObject> text = &labels->transform().GetChild(0)->gameObject();
    // 4 units a second at 1/64 s a frame is 1/16 a frame: half a unit takes exactly 8 frames.
    w.Step(7);
    ASSERT_TRUE(InPlay(text));
    // The text starts at 1.5, one and a half times the unit scale above the origin, and has made 7
    // of its 8 moves.
    EXPECT_FLOAT_EQ(text->transform().position().y, 1.5f + 7.f / 16.f);
    w.Step(1);
    EXPECT_FALSE(InPlay(text));
    EXPECT_TRUE(Waiting(text));
    // Returning to the pool also moves the text out from under the labels.
    EXPECT_EQ(labels->transform().childCount(), 0);
}

TEST_F(FeedbackTest, AnIconStartingAtHeightTwoOrMoreSkipsTheClimb) {
    Transform* from = Point({0.f, 3.f, 0.f});
    Transform* to = Point({4.f, 0.f, 0.f});
    // The start height of 3 is already past the limit of 2, so the very first frame has to be a
    // falling one.
    feedback->CreateVisualFeedback(from, nullptr, to, FeedbackType::Wool);
    w.Step(1);
    ASSERT_EQ(flight.size(), 1u);
    EXPECT_FALSE(flight[0].climbing);
    // The aim starts at 0 and changes by half a unit a frame, downwards when falling.
    EXPECT_FLOAT_EQ(flight[0].aim, -0.5f);
    // Pursuit covers 10 x 1/64 of the way to (target x, aim, target z).
    GameObject* icon = LastIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_FLOAT_EQ(icon->transform().position().x, 4.f * 10.f / 64.f);
    // The aim is lowered before the move, so the first step already heads for -0.5: 3 - 3.5 x
    // 10/64 is about 2.45.
    EXPECT_FLOAT_EQ(icon->transform().position().y, 3.f + (-0.5f - 3.f) * 10.f / 64.f);
}

TEST_F(FeedbackTest, AnIconIsDestroyedInTheFirstFallingFrameThatLeavesItBelowItsTarget) {
    struct Case {
        const char* name;
        Vec3 start, target;
    };
    // The first case starts exactly at the limit of 2, which counts as falling, and is below its
    // target of 5 after one frame. The last case starts below its target and must not be taken as
    // landed while it climbs.
    const Case cases[] = {
        {"target above the icon when the fall begins", {0.f, 2.f, 0.f}, {1.f, 5.f, 0.f}},
        {"falls from a height", {0.f, 6.f, 0.f}, {3.f, 0.25f, 1.f}},
        {"climbs first, then falls", {0.f, 0.f, 0.f}, {5.f, 0.5f, -2.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flight.clear();
        feedback->CreateVisualFeedback(Point(c.start), nullptr, Point(c.target), FeedbackType::Wool);
        Ref<GameObject> icon = LastIcon();
        // The cap of 400 frames turns an icon that never lands into a failed check instead of an
        // endless loop.
        for (int i = 0; i < 400 && InPlay(icon); ++i) w.Step(1);
        ASSERT_TRUE(Waiting(icon)) << "the icon lands";
        ASSERT_FALSE(flight.empty());
        EXPECT_LT(flight.back().y, c.target.y) << "it goes in the frame that takes it below the target";
        EXPECT_FALSE(flight.back().climbing);
        // Stops one short of the end, because the final sample is the one allowed to be below the
        // target. A flight of a single frame skips the loop.
        for (std::size_t i = 0; i + 1 < flight.size(); ++i) {
            if (!flight[i].climbing) {
                EXPECT_GE(flight[i].y, c.target.y)
                    << "falling frame " << i << " was below the target and the icon stayed";
            }
            if (!flight[i].climbing) {
                EXPECT_FALSE(flight[i + 1].climbing) << "the climb never starts again";
            }
        }
        // The phase turns once, in the first frame that begins at height 2 or above.
        float startY = c.start.y;
        for (std::size_t i = 0; i < flight.size(); ++i) {
            const bool climbedBefore = i == 0 || flight[i - 1].climbing;
            // The phase is decided by the height at the start of the frame, which is where the
            // previous sample ended, and a fall is never left again.
            EXPECT_EQ(flight[i].climbing, climbedBefore && startY < 2.f) << "frame " << i;
            const float prevAim = i == 0 ? 0.f : flight[i - 1].aim;
            // For the climb from 0 the aims run 0.5, 1, 1.5 and so on, while the heights trail
            // behind at about 0.08 and 0.22 after the first two frames.
            EXPECT_FLOAT_EQ(flight[i].aim - prevAim, flight[i].climbing ? 0.5f : -0.5f) << "frame " << i;
            startY = flight[i].y;
        }
    }
    // Reads what the last case left in the flight vector, so the climbing case has to stay last in
    // the list.
    EXPECT_TRUE(flight.size() > 3u) << "the climbing case takes several frames";
}

TEST_F(FeedbackTest, AnIconIsMadeUnderItsParentOrAtTheRootWithTheStartPosition) {
    GameObject* player = w.Create("Player");
    player->transform().SetPosition({-3.f, 0.f, 2.f});
    // The parent is both moved and scaled, so a start position applied in local space would end up
    // somewhere else.
    player->transform().SetLocalScale({2.f, 2.f, 2.f});
    Transform* from = Point({1.f, 0.5f, 1.f});
    Transform* to = Point({0.f, 1.f, 0.f});
    // The cast gives both list entries the same type, which the braced list needs for its element
    // type to be deduced.
    for (Transform* parent : {static_cast<Transform*>(nullptr), &player->transform()}) {
        SCOPED_TRACE(parent ? "under a parent" : "at the root");
        feedback->CreateVisualFeedback(from, parent, to, FeedbackType::Coin);
        GameObject* icon = LastIcon(parent);
        ASSERT_NE(icon, nullptr);
        EXPECT_NEAR(Vec3::Distance(icon->transform().position(), {1.f, 0.5f, 1.f}), 0.f, 1e-5f);
    }
}

TEST_F(FeedbackTest, AnIconWithoutMoveStaysAndOneWhoseTargetIsGoneLeaves) {
    // Made straight from the prefab and given only a target, so nothing has set it flying.
    GameObject* still = w.scene().Instantiate(coinModel);
    still->transform().SetPosition({1.f, 1.f, 1.f});
    still->GetComponent<VisualFeedbackObjects>()->SetTarget(Point({0.f, 0.f, 0.f}));
    Transform* to = Point({5.f, 0.f, 0.f});
    feedback->CreateVisualFeedback(Point({0.f, 0.f, 0.f}), nullptr, to, FeedbackType::Coin);
    Ref<GameObject> flying = LastIcon();
    w.Step(2);
    EXPECT_NEAR(Vec3::Distance(still->transform().position(), {1.f, 1.f, 1.f}), 0.f, 1e-6f);
    ASSERT_TRUE(InPlay(flying));
    // Takes the target away in mid-flight; the icon has nothing left to pursue and has to go back
    // to the pool by itself.
    w.scene().Destroy(&to->gameObject());
    w.Step(2);
    EXPECT_TRUE(Waiting(flying));
}

TEST_F(FeedbackTest, AMissingListEntryIsReportedAndShowsNothingElse) {
    // Cutting both lists to two entries leaves Wool and Coin valid and puts Sheep, index 2, past
    // the end.
    feedback->_visualFeedBackPref.resize(2);
    feedback->_icons.resize(2);
    Transform* at = Point({0.f, 0.f, 0.f});
    feedback->CreateVisualFeedback(at, nullptr, at, FeedbackType::Sheep);
    EXPECT_TRUE(w.log().DiagContains("_visualFeedBackPref has no entry for Sheep"));
    EXPECT_TRUE(w.scene().FindObjectsOfType<VisualFeedbackObjects>().empty());

    feedback->CreateFloatingTextFeedBack(1, at, FeedbackType::Sheep);
    EXPECT_TRUE(w.log().DiagContains("_icons has no entry for Sheep"));
    // The two gaps are treated differently: without a prefab there is nothing to show, but without
    // a sprite the text is still useful.
    ASSERT_EQ(labels->transform().childCount(), 1) << "the number still shows, without its icon";
    auto* f = labels->transform().GetChild(0)->gameObject().GetComponent<FloatingText>();
    EXPECT_EQ(f->_text->text, "+ 1");
    EXPECT_EQ(f->_icon->sprite, nullptr);
    EXPECT_TRUE(w.log().game().empty()) << "configuration faults stay off the game log";
}

// Hands out a floating text from inside its Update, as the game's zones do.
struct Giver : Component {
    FeedbackManager* feedback = nullptr;
    Transform* at = nullptr;
    // Works as a one-shot request: zero means idle, and Update clears it after handing out, so
    // setting it once gives one text.
    int value = 0;
    void Update() override {
        if (value == 0) return;
        feedback->CreateFloatingTextFeedBack(value, at, FeedbackType::Coin);
        value = 0;
    }
};

TEST_F(FeedbackTest, AReusedFloatingTextShowsItsNewRewardAndRisesFromItsNewPlace) {
    Transform* store = Point({0.f, 0.f, 0.f});
    feedback->CreateFloatingTextFeedBack(5, store, FeedbackType::Coin);
    Ref<GameObject> first = &labels->transform().GetChild(0)->gameObject();
    // Whatever happened to the copy during its first use is undone at its next hand-out.
    first->transform().SetLocalScale({3.f, 3.f, 3.f});
    first->transform().SetLocalRotation(Quat::Euler(0.f, 90.f, 0.f));
    // Eight frames are the text's full life, so the changed copy is now waiting in the pool.
    w.Step(8);
    ASSERT_TRUE(Waiting(first));

    Transform* other = Point({-2.f, 1.f, 4.f});
    other->SetLocalScale({1.f, 2.f, 1.f});
    // Counted while the copy waits, so an equal count afterwards proves that the second text did
    // not build a new object.
    const std::size_t objects = w.scene().objectCount();
    feedback->CreateFloatingTextFeedBack(12, other, FeedbackType::Wool);
    ASSERT_EQ(labels->transform().childCount(), 1);
    GameObject* again = &labels->transform().GetChild(0)->gameObject();
    EXPECT_EQ(again, first.get()) << "the waiting copy is handed out again";
    EXPECT_EQ(w.scene().objectCount(), objects) << "nothing new is built";
    auto* f = again->GetComponent<FloatingText>();
    EXPECT_EQ(f->_text->text, "+ 12");
    EXPECT_EQ(f->_icon->sprite, woolIcon);
    Transform& t = again->transform();
    // The new target is at y = 1 with a y scale of 2, so the text belongs at 1 + 3 = 4, with the
    // stretch and turn from its first use gone.
    EXPECT_NEAR(Vec3::Distance(t.position(), {-2.f, 4.f, 4.f}), 0.f, 1e-5f);
    EXPECT_NEAR(Vec3::Distance(t.localScale(), Vec3::one()), 0.f, 1e-6f);
    EXPECT_TRUE(t.localRotation() == Quat::identity());

    // It rises its full height from the new place, and leaves when a new copy would.
    w.Step(7);
    ASSERT_TRUE(InPlay(first));
    EXPECT_FLOAT_EQ(t.position().y, 4.f + 7.f / 16.f);
    w.Step(1);
    EXPECT_TRUE(Waiting(first));
}

TEST_F(FeedbackTest, AnEffectHandedOutDuringAFrameFirstMovesInTheNextNewOrReused) {
    // Made before any copy, so a reused copy comes after it in the frame's order.
    auto* giver = w.Create("Giver")->AddComponent<Giver>([this](Giver& g) {
        g.feedback = feedback;
        g.at = Point({0.f, 0.f, 0.f});
    });
    // An idle frame: the value is still 0, so the Giver returns without handing anything out.
    w.Step(1);
    for (const char* round : {"a new copy", "a reused copy"}) {
        SCOPED_TRACE(round);
        giver->value = 3;
        // The Giver hands the text out during this frame's Update, so the text must still be at
        // its starting height when the frame ends.
        w.Step(1);
        ASSERT_EQ(labels->transform().childCount(), 1);
        Ref<GameObject> text = &labels->transform().GetChild(0)->gameObject();
        EXPECT_FLOAT_EQ(text->transform().position().y, 1.5f) << "not moved in the frame it was handed out";
        // The 8 moves are counted from the frame after the hand-out, for the new copy and for the
        // reused one.
        w.Step(7);
        ASSERT_TRUE(InPlay(text));
        EXPECT_FLOAT_EQ(text->transform().position().y, 1.5f + 7.f / 16.f);
        w.Step(1);
        EXPECT_TRUE(Waiting(text));
    }
}

TEST_F(FeedbackTest, AReusedIconFliesTheArcOfANewOneAndLandsOnItsNewTarget) {
    Transform* from = Point({0.f, 0.f, 0.f});
    Transform* to = Point({5.f, 0.5f, -2.f});
    // Flies one icon from start to landing and leaves only that flight in the log. It returns a
    // value, so it uses EXPECT: a failing ASSERT would need a plain return, which does not compile
    // here.
    auto fly = [&](Transform* start, Transform* target) {
        flight.clear();
        feedback->CreateVisualFeedback(start, nullptr, target, FeedbackType::Wool);
        Ref<GameObject> icon = LastIcon();
        for (int i = 0; i < 400 && InPlay(icon); ++i) w.Step(1);
        EXPECT_TRUE(Waiting(icon)) << "the icon lands";
        return icon;
    };
    Ref<GameObject> icon = fly(from, to);
    // Copied, because the next call to fly clears the log.
    const std::vector<FlightLog::Sample> fresh = flight;
    ASSERT_GT(fresh.size(), 3u);
    // Makes the comparison meaningful: an icon that kept its phase or its sunken aim would start
    // the second flight falling.
    ASSERT_FALSE(fresh.back().climbing) << "the first flight ends falling, with its aim sunk";

    // The same again: the same copy flies the same arc, frame by frame.
    EXPECT_EQ(fly(from, to).get(), icon.get());
    ASSERT_EQ(flight.size(), fresh.size());
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        EXPECT_FLOAT_EQ(flight[i].y, fresh[i].y) << "frame " << i;
        EXPECT_FLOAT_EQ(flight[i].aim, fresh[i].aim) << "frame " << i;
        EXPECT_EQ(flight[i].climbing, fresh[i].climbing) << "frame " << i;
    }

    // To another target: it heads there and lands below it.
    Transform* other = Point({-6.f, 1.f, 3.f});
    EXPECT_EQ(fly(from, other).get(), icon.get());
    ASSERT_FALSE(flight.empty());
    EXPECT_TRUE(flight.front().climbing);
    // The first climbing step takes the aim from 0 to 0.5, so this value shows that the aim was
    // reset.
    EXPECT_FLOAT_EQ(flight.front().aim, 0.5f);
    EXPECT_LT(flight.back().y, 1.f);
    const Vec3 landed = icon->transform().position();
    // Height is left out. The start is about 6.7 units from the target on the ground, so the icon
    // has to land within about 1.7 of it.
    EXPECT_LT(Vec2::Distance({landed.x, landed.z}, {-6.f, 3.f}), 0.25f * Vec2::Distance({0.f, 0.f}, {-6.f, 3.f}));
}

TEST_F(FeedbackTest, ThePoolHoldsNoMoreEffectsThanWereEverInPlayTogether) {
    Transform* machine = Point({0.f, 0.f, 0.f});
    Transform* player = Point({4.f, 1.f, 4.f});
    int mostIcons = 0, mostTexts = 0;
    // Counts after each frame, so the peaks are the largest numbers of effects seen together at
    // the end of a frame. The search leaves out inactive copies, so waiting ones do not count.
    auto step = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            w.Step(1);
            int icons = 0, texts = 0;
            for (auto* v : w.scene().FindObjectsOfType<VisualFeedbackObjects>()) icons += v->poolKey != 0;
            for (auto* f : w.scene().FindObjectsOfType<FloatingText>()) texts += f->poolKey != 0;
            mostIcons = std::max(mostIcons, icons);
            mostTexts = std::max(mostTexts, texts);
        }
    };
    // Collections a few frames apart, each a number and three icons, as the shaving machine
    // gives; one round overlaps the one before.
    for (int round = 0; round < 6; ++round) {
        feedback->CreateFloatingTextFeedBack(round, machine, FeedbackType::Wool);
        for (int i = 0; i < 3; ++i) {
            feedback->CreateVisualFeedback(machine, nullptr, player, FeedbackType::Wool);
            // Six frames between icons make a round 18 frames long, more than twice the 8 frames a
            // text lives.
            step(6);
        }
        // Skipping the pause after round 2 starts round 3 while icons of round 2 are still flying,
        // which is what pushes the peak to 4 or more.
        step(round == 2 ? 0 : 40);
    }
    // Gives the last icons time to land, so that the copies can be counted at rest.
    step(200);
    // Passing true includes inactive objects, so this finds the waiting copies as well.
    const auto allIcons = w.scene().FindObjectsOfType<VisualFeedbackObjects>(true);
    const auto allTexts = w.scene().FindObjectsOfType<FloatingText>(true);
    EXPECT_GE(mostIcons, 4) << "the rounds overlapped";
    EXPECT_EQ(static_cast<int>(allIcons.size()), mostIcons);
    EXPECT_EQ(static_cast<int>(allTexts.size()), mostTexts);
    for (auto* v : allIcons) EXPECT_TRUE(Waiting(&v->gameObject()));
    // The pool groups copies by the prefab's instance id, and wool is the only icon model used
    // here, so its group holds them all.
    EXPECT_EQ(pool->WaitingCount(static_cast<int>(woolModel.instanceId())), mostIcons);
}

// Uses a bare world instead of the fixture, since the fixture would create a PoolManager.
TEST(FeedbackWithoutPoolTest, EffectsAreFreshCopiesThatRemoveThemselves) {
    test::TestWorld w{kFrame};
    Prefab text{"FloatingText", [](GameObject& root) {
                    Text* t = UiFactory::CreateText(root.transform(), "Value", {}, {100.f, 40.f}, "");
                    root.AddComponent<FloatingText>([&](FloatingText& f) {
                        f._text = t;
                        f._moveSpeed = 4.f;
                        f._maxUp = 0.5f;
                    });
                }};
    Prefab model{"Icon", [](GameObject& root) { root.AddComponent<VisualFeedbackObjects>(); }};
    auto* feedback = w.Create("Feedback")->AddComponent<FeedbackManager>([&](FeedbackManager& m) {
        m._floatingTextPref = &text;
        m._visualFeedBackPref = {&model, &model, &model};
        // Null sprites still fill their places in the list, and the text prefab sets no icon
        // image, so only the number is shown.
        m._icons = {nullptr, nullptr, nullptr};
    });
    GameObject* at = w.Create("At");
    GameObject* target = w.Create("Target");
    target->transform().SetPosition({1.f, 0.5f, 0.f});
    feedback->CreateFloatingTextFeedBack(2, &at->transform(), FeedbackType::Coin);
    feedback->CreateVisualFeedback(&at->transform(), nullptr, &target->transform(), FeedbackType::Coin);
    // Held as Refs, because both objects are expected to be gone by the end and a plain pointer
    // could not tell.
    Ref<FloatingText> label = w.scene().FindFirstObjectOfType<FloatingText>();
    Ref<VisualFeedbackObjects> icon = w.scene().FindFirstObjectOfType<VisualFeedbackObjects>();
    ASSERT_TRUE(label);
    ASSERT_TRUE(icon);
    EXPECT_EQ(label->_text->text, "+ 2");
    // Far longer than either effect needs: the text rises its half unit in 8 frames.
    w.Step(200);
    EXPECT_FALSE(label);
    EXPECT_FALSE(icon);
}

}  // namespace
}  // namespace meadow
