/*
 * Checks a sheep's life from grazing to full and how it follows its target. Grazing happens in the
 * physics step: a meal clears the cell under the sheep and adds food, and the meal that reaches
 * capacity starts a delay after which the sheep counts as full. Show resets this state to empty or
 * full, and Hide cancels a running delay. The base fixture has a grid but no navigation mesh, so
 * the sheep stays where a test puts it; the derived fixture adds ground for the following test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/time/Time.h"
#include "src/grass/Cell.h"
#include "src/herd/Sheep.h"
#include "tests/src/herd/HerdTestKit.h"
#include "tests/support/NavTestKit.h"

namespace meadow {
namespace {

// One physics step per frame.
constexpr float kStep = 0.02f;

class SheepTest : public ::testing::Test {
protected:
    test::TestWorld w{kStep};
    // Shared with the sheep, so a test can change the tuning after Init and the sheep acts on the
    // new value.
    std::shared_ptr<SheepData> data = test::TestSheepData();
    GridManager* grid = test::AddGrid(w);
    Sheep* sheep = test::AddSheep(w, {0.f, 0.f, 0.f}, data);
    Transform* target = &w.Create("Target")->transform();

    // The target and the stopping distance of 2 are set before each test, because the sheep needs
    // Init before it is stepped.
    void SetUp() override { sheep->Init(target, 2.f); }

    Cell& CellAt(float x, float z) { return *grid->grid()->GetCell({x, 0.f, z}); }
    // Stands the sheep on the centre of cell (x, z) for one physics step.
    void GrazeAt(float x, float z) {
        sheep->transform().SetPosition({x, 0.f, z});
        w.Step(1);
    }
    bool Scissors() const { return sheep->_scissors->activeSelf(); }
};

TEST_F(SheepTest, FiveMealsFillTheStomachAndTheSheepIsFullAfterTheDelay) {
    // Each meal gives 2 food, so five fill the capacity of 10. Every pass uses a new cell, because
    // a grazed one is cleared and feeds nobody.
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(Scissors()) << "meal " << i;
        GrazeAt(static_cast<float>(i), 0.f);
        EXPECT_FALSE(CellAt(static_cast<float>(i), 0.f).enabled) << "a meal clears its cell";
    }
    EXPECT_FLOAT_EQ(sheep->foodAmount(), 10.f);
    EXPECT_TRUE(Scissors()) << "the scissors show as soon as the stomach is full";
    EXPECT_TRUE(sheep->isFullInvoked());
    EXPECT_FALSE(sheep->isFull());

    // Still grazing while the delay runs: cells go, the stomach stays at capacity.
    w.Advance(0.1);
    GrazeAt(5.f, 0.f);
    EXPECT_FALSE(CellAt(5.f, 0.f).enabled);
    EXPECT_FLOAT_EQ(sheep->foodAmount(), 10.f);

    // The delay lasts 0.3 s, and 0.1 s plus one grazing step of 0.02 s have passed. This wait runs
    // up to 0.26 s, two steps early, and the next one reaches 0.3 s.
    w.Advance(0.3 - 0.12 - 2 * kStep);
    EXPECT_FALSE(sheep->isFull()) << "not before the delay";
    w.Advance(2 * kStep);
    EXPECT_TRUE(sheep->isFull());
    EXPECT_FALSE(sheep->isFullInvoked());
    EXPECT_TRUE(Scissors());

    // Had the meal during the delay scheduled a second delay, it would make this emptied sheep full.
    sheep->Show({0.f, 0.f, 0.f}, Quat::identity(), false);
    // A second delay started by the meal at 0.12 s would end at 0.42 s, inside this wait, which
    // runs from 0.3 s to 0.6 s.
    w.Advance(0.3);
    EXPECT_FALSE(sheep->isFull());
    EXPECT_FALSE(Scissors());
}

TEST_F(SheepTest, AFullSheepEatsOnlyWhenItsTuningSaysSo) {
    for (bool eatWhenFull : {false, true}) {
        SCOPED_TRACE(eatWhenFull ? "eatWhenFull" : "leaves the grass");
        data->eatWhenFull = eatWhenFull;
        sheep->Show({0.f, 0.f, 0.f}, Quat::identity(), true);
        // Each pass grazes its own untouched cell, so the grass left or eaten in one cannot affect
        // the other.
        const float x = eatWhenFull ? 10.f : 12.f;
        GrazeAt(x, 3.f);
        EXPECT_EQ(CellAt(x, 3.f).enabled, !eatWhenFull);
        EXPECT_FLOAT_EQ(sheep->foodAmount(), 10.f);
        EXPECT_TRUE(sheep->isFull());
        EXPECT_FALSE(sheep->isFullInvoked()) << "a full sheep schedules nothing";
    }
}

TEST_F(SheepTest, TheFillLevelPicksTheWoolLayerShadowRadiusAndSpeed) {
    struct Case {
        float food;
        int layer;
    };
    // Layer 1 from half full up to, but not at, full; the last one only at exactly full.
    // Past either end the stomach holds what it can: nothing below empty, capacity above full.
    const Case cases[] = {{-3.f, 0}, {0.f, 0}, {4.9f, 0}, {5.f, 1}, {9.99f, 1}, {10.f, 2}, {25.f, 2}};
    auto* agent = sheep->_agent.get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.food);
        // Empties the sheep first, so AddFood sets the level for this case instead of adding to
        // the last one.
        sheep->Show({0.f, 0.f, 0.f}, Quat::identity(), false);
        sheep->AddFood(c.food);
        // The fill as a share of the capacity of 10 drives all the sizes below. With 5 food it is
        // 0.5, giving a shadow scale of 1, a radius of 0.45 and a speed of 2.5; 25 food counts as
        // 10, giving 1.5, 0.6 and 1.
        const float p = std::clamp(c.food, 0.f, 10.f) / 10.f;
        EXPECT_EQ(test::ShownLayer(*sheep), c.layer);
        EXPECT_FLOAT_EQ(sheep->_shadowSprite->localScale().x, 0.5f + p);
        EXPECT_FLOAT_EQ(sheep->_shadowSprite->localScale().z, 0.5f + p);
        EXPECT_FLOAT_EQ(agent->radius(), 0.3f + 0.3f * p);
        EXPECT_FLOAT_EQ(agent->speed(), 4.f - 3.f * p) << "hungry sheep are fast";
        const float anim = sheep->_animator->GetFloat("AnimationMultiplier");
        EXPECT_GE(anim, 0.9f);
        EXPECT_LE(anim, 1.1f);
    }
}

TEST_F(SheepTest, ShowPlacesAnEmptyOrFullSheep) {
    // Some food beforehand makes the reset visible: the shadow, radius and speed must return to
    // their empty values and not stay at those for 6.
    sheep->AddFood(6.f);
    sheep->Hide();
    EXPECT_FALSE(sheep->gameObject().activeSelf());
    sheep->Show({3.f, 0.f, -2.f}, Quat::Euler(0.f, 45.f, 0.f), false);
    EXPECT_TRUE(sheep->gameObject().activeSelf());
    EXPECT_NEAR(Vec3::Distance(sheep->transform().position(), {3.f, 0.f, -2.f}), 0.f, 1e-5f);
    EXPECT_NEAR(sheep->transform().eulerAngles().y, 45.f, 1e-3f);
    EXPECT_FLOAT_EQ(sheep->foodAmount(), 0.f);
    EXPECT_FALSE(sheep->isFull());
    EXPECT_EQ(test::ShownLayer(*sheep), 0);
    EXPECT_FLOAT_EQ(sheep->_shadowSprite->localScale().y, 0.5f);
    EXPECT_FLOAT_EQ(sheep->_agent->radius(), 0.3f);
    EXPECT_FLOAT_EQ(sheep->_agent->speed(), 4.f);
    EXPECT_FALSE(Scissors());
    EXPECT_EQ(sheep->interestTarget(), target) << "the target is kept";

    sheep->Show({0.f, 0.f, 0.f}, Quat::identity(), true);
    EXPECT_TRUE(sheep->isFull());
    EXPECT_FLOAT_EQ(sheep->foodAmount(), 10.f);
    EXPECT_EQ(test::ShownLayer(*sheep), 2);
    EXPECT_TRUE(Scissors());
}

TEST_F(SheepTest, HidingDropsAPendingDelayAndTheSheepCanFillAgain) {
    for (int i = 0; i < 5; ++i) GrazeAt(static_cast<float>(i), 5.f);
    ASSERT_TRUE(sheep->isFullInvoked());
    sheep->Hide();
    // Longer than the 0.3 s delay, so a delay that survived the hide would have ended by now.
    w.Advance(0.5);
    EXPECT_FALSE(sheep->isFull()) << "the delay went with the hide";

    sheep->Show({0.f, 0.f, 0.f}, Quat::identity(), false);
    // The flag must be cleared along with the delay: a meal while it is set starts no new delay,
    // and the sheep could not become full again.
    EXPECT_FALSE(sheep->isFullInvoked());
    EXPECT_FALSE(Scissors()) << "an emptied sheep shows no scissors";
    // Uses row 6 because the first round cleared these cells in row 5.
    for (int i = 0; i < 5; ++i) GrazeAt(static_cast<float>(i), 6.f);
    EXPECT_TRUE(sheep->isFullInvoked());
    w.Advance(0.35);
    EXPECT_TRUE(sheep->isFull()) << "and it becomes full again";
}

TEST_F(SheepTest, InitStartsFullWhenTheTuningSaysSoAndSetsTheStoppingDistance) {
    // Must be set before Init, which reads it to choose between an empty and a full start.
    data->startFull = true;
    Sheep* other = test::AddSheep(w, {1.f, 0.f, 1.f}, data);
    other->Init(target, 2.056f);
    EXPECT_TRUE(other->isFull());
    EXPECT_FLOAT_EQ(other->foodAmount(), 10.f);
    EXPECT_EQ(test::ShownLayer(*other), 2);
    EXPECT_FLOAT_EQ(other->_agent->stoppingDistance(), 2.056f);
    EXPECT_EQ(other->interestTarget(), target);
}

class SheepFollowTest : public SheepTest {
protected:
    void SetUp() override {
        // The base set-up comes first, then the ground is added and its mesh built, so the agent
        // has something to walk on.
        SheepTest::SetUp();
        test::AddGround(w, {0.f, 0.f, 0.f}, {30.f, 1.f, 30.f})->BuildNavMesh();
    }
};

TEST_F(SheepFollowTest, TheDestinationIsRefreshedEveryPointTwoToPointSixSeconds) {
    // The target creeps every frame, so each refresh leaves a new destination behind.
    std::vector<float> refreshes;
    Vec3 last = sheep->_agent->destination();
    for (int frame = 0; frame < 1000; ++frame) {
        // The target has to differ in every frame, since a refresh is noticed only by its changed
        // destination; one that set the same point again would be missed.
        target->SetPosition({10.f + 0.001f * static_cast<float>(frame), 0.f, 5.f});
        w.Step(1);
        ASSERT_TRUE(sheep->_agent->isOnNavMesh());
        if (Vec3::Distance(sheep->_agent->destination(), last) > 0.f) {
            refreshes.push_back(Time::time());
            last = sheep->_agent->destination();
        }
    }
    // 1000 frames of 0.02 s make 20 s. Even if every gap were the longest, 0.62 s, that gives
    // about 32 refreshes, so 30 is reached whatever thresholds are drawn.
    ASSERT_GT(refreshes.size(), 30u);
    float shortest = 1.f, longest = 0.f;
    for (std::size_t i = 1; i < refreshes.size(); ++i) {
        const float gap = refreshes[i] - refreshes[i - 1];
        shortest = std::fmin(shortest, gap);
        longest = std::fmax(longest, gap);
        EXPECT_GT(gap, 0.2f + 1e-4f) << "never within 0.2 s";
        EXPECT_LT(gap, 0.6f + kStep + 1e-4f) << "always in the first step past 0.6 s";
    }
    // With a fixed threshold, gaps could differ by about one step through rounding, so the spread
    // has to be larger than that.
    EXPECT_LT(shortest + kStep, longest) << "the threshold is drawn afresh, so gaps vary";
}

TEST_F(SheepTest, OffTheMeshNoDestinationIsSetButTheRefreshTimeAdvances) {
    target->SetPosition({5.f, 0.f, 5.f});
    w.Advance(2.0);
    EXPECT_FALSE(sheep->_agent->isOnNavMesh());
    EXPECT_FALSE(sheep->_agent->hasPath());
    // A refresh comes at most 0.6 s plus one step after the last, so after 2 s the latest must lie
    // beyond 1.38 s, even though no destination could be set.
    EXPECT_GT(sheep->lastDestinationUpdateTime(), 2.f - 0.6f - kStep);
}

}  // namespace
}  // namespace meadow
