/*
 * Follows a wool store from its price arithmetic to a finished sale. The price is checked as a
 * plain function; the fixture tests then put a store and a shepherd in one simulated world, carry
 * him into the zone and press the sell button. Entering is what fills the panel and sets the lock,
 * so the world has to step between moving him and looking at the panel. A sale is then read back
 * from his counters, the panel, and the floating texts and icon times gathered by the shared
 * reward rig.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "src/game/NumberDisplay.h"
#include "src/player/Shepherd.h"
#include "src/wool/WoolStore.h"
#include "tests/src/wool/WoolTestKit.h"

namespace meadow {
namespace {

using test::RewardRig;
using test::ShepherdRig;
using test::StoreRig;

// The store's zone reaches 1.5 to each side, so here it spans z from 8.5 to 11.5; a shepherd built
// at kAway starts well outside it.
constexpr Vec3 kStoreAt{0.f, 0.f, 10.f};
constexpr Vec3 kAway{0.f, 0.f, -10.f};

TEST(WoolPrice, IsTheSingleProductRoundedUp) {
    const int max = std::numeric_limits<int>::max();
    struct Case {
        int wool;
        float cost;
        int coins;
    };
    // The rows also fix the limits: 3 x 0.5 = 1.5 rounds up to 2, a tiny positive product still
    // pays 1, a product beyond int stops at its maximum, and a negative or NaN cost gives 0.
    const Case cases[] = {
        {10, 1.1f, 11},  // in double precision the product is 11.0000002 and would round up to 12
        {3, 0.5f, 2},    {4, 0.5f, 2},       {0, 0.5f, 0}, {7, 2.f, 14},
        {1, 0.0001f, 1}, {max, 1000.f, max}, {5, -1.f, 0}, {5, std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.wool << " wool at " << c.cost);
        EXPECT_EQ(WoolStore::Price(c.wool, c.cost), c.coins);
    }
    EXPECT_EQ(std::ceil(10.0 * static_cast<double>(1.1f)), 12.0) << "the case above tells the two apart";
}

class WoolStoreTest : public ::testing::Test {
protected:
    test::TestWorld w;
    // Built from `w`, so it is declared after it. It also has to exist before a ShepherdRig, whose
    // constructor looks up the feedback manager to hand over the icon target.
    RewardRig rewards{w};

    // The move alone changes just the transform; the step lets physics find the new overlap and
    // the store react. The shepherd must start outside the zone for this to count as entering.
    void WalkIn(ShepherdRig& p) {
        p.MoveTo(kStoreAt);
        w.Step();
    }
};

TEST_F(WoolStoreTest, EnteringShowsTheOfferAndUnlocksTheButtonOnlyForAPrice) {
    struct Case {
        int wool;
        float cost;
        const char* coins;
        const char* woolShown;
        bool open;
    };
    const Case cases[] = {
        {0, 0.5f, "0", "0", false},
        {3, 0.5f, "2", "3", true},
        {7, 2.f, "14", "7", true},
        {4, 0.f, "0", "4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.wool << " wool at " << c.cost);
        StoreRig store{w, kStoreAt, c.cost};
        ShepherdRig p{w, kAway, 0, c.wool};
        WalkIn(p);
        EXPECT_EQ(store.coinText->text, c.coins);
        EXPECT_EQ(store.woolText->text, c.woolShown);
        EXPECT_FLOAT_EQ(store.group->alpha, c.open ? 1.f : 0.7f);
        EXPECT_EQ(store.group->interactable, c.open);
        EXPECT_EQ(store.sell->IsInteractable(), c.open);
        store.sell->Click();
        EXPECT_EQ(p.wool->value(), c.open ? 0 : c.wool) << "a locked button sells nothing";
        // Both cases' stores would stand on the same spot, so each pair is removed before the next
        // is built. The counters are separate objects and stay, but the next ShepherdRig writes
        // its own start values into the saves first.
        w.scene().DestroyImmediate(&store.store->gameObject());
        w.scene().DestroyImmediate(p.body);
        w.Step();
    }
}

TEST_F(WoolStoreTest, ASaleTurnsAllTheWoolIntoCoinsWithANumberAndThreeCoins) {
    struct Case {
        int wool;
        float cost;
        int coins;
    };
    const Case cases[] = {{7, 2.f, 14}, {3, 0.5f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.wool << " wool at " << c.cost);
        // The reward rig outlives each case; without this the second sale would find six icon
        // times instead of three. For the same reason the newest floating text is taken below, not
        // the sole one.
        rewards.coinIcons.clear();
        StoreRig store{w, kStoreAt, c.cost};
        ShepherdRig p{w, kAway, 5, c.wool};
        WalkIn(p);
        store.sell->Click();
        const float soldAt = Time::time();

        EXPECT_EQ(p.coins->value(), 5 + c.coins);
        EXPECT_EQ(p.wool->value(), 0);
        EXPECT_EQ(rewards.FloatingTexts().back(), "+ " + std::to_string(c.coins));
        // The rig's gold stack sits 1 above the store, so the expected height of 1.5 is half a
        // unit above the stack.
        EXPECT_NEAR(Vec3::Distance(rewards.LastFloatingTextPosition(), kStoreAt + Vec3{0.f, 1.5f, 0.f}), 0.f, 1e-4f);
        EXPECT_EQ(store.coinText->text, "0");
        EXPECT_EQ(store.woolText->text, "0");
        EXPECT_FLOAT_EQ(store.group->alpha, 0.7f);
        EXPECT_FALSE(store.group->interactable);

        // A full second runs well past the last icon at 0.2 s, so a surplus fourth icon would be
        // caught too.
        w.Advance(1.0);
        ASSERT_EQ(rewards.coinIcons.size(), 3u);
        EXPECT_FLOAT_EQ(rewards.coinIcons[0], soldAt);
        // An icon can be made only on a frame, so its time may differ from the planned 0.1 s by up
        // to one frame.
        EXPECT_NEAR(rewards.coinIcons[1] - soldAt, 0.1f, w.frameTime());
        EXPECT_NEAR(rewards.coinIcons[2] - soldAt, 0.2f, w.frameTime());
        EXPECT_TRUE(rewards.woolIcons.empty());
        // Still locked while he stays, though he could have picked up more wool meanwhile.
        p.wool->Add(4);
        w.Step(2);
        EXPECT_EQ(store.woolText->text, "0");
        EXPECT_FALSE(store.group->interactable);

        w.scene().DestroyImmediate(&store.store->gameObject());
        w.scene().DestroyImmediate(p.body);
        w.Step();
    }
}

TEST_F(WoolStoreTest, PressingAfterTheShepherdLeftChangesNothing) {
    StoreRig store{w, kStoreAt, 2.f};
    ShepherdRig p{w, kAway, 5, 7};
    WalkIn(p);
    p.MoveTo(kAway);
    w.Step();
    // Asserted, because with a locked button the click below would prove nothing about the
    // shepherd's absence.
    ASSERT_TRUE(store.sell->IsInteractable()) << "the panel is not refreshed on the way out";
    store.sell->Click();
    EXPECT_EQ(p.coins->value(), 5);
    EXPECT_EQ(p.wool->value(), 7);
    EXPECT_EQ(store.coinText->text, "14");
    EXPECT_TRUE(rewards.FloatingTexts().empty());
    w.Advance(0.5);
    EXPECT_TRUE(rewards.coinIcons.empty());
}

// The counter has room for 10 more, but 7 wool at 2 pays 14. The sale is refused as a whole: no
// part payment, no wool taken and no number shown.
TEST_F(WoolStoreTest, ASaleTheCoinCounterCannotHoldKeepsTheWool) {
    StoreRig store{w, kStoreAt, 2.f};
    const int nearlyMax = std::numeric_limits<int>::max() - 10;
    ShepherdRig p{w, kAway, nearlyMax, 7};
    WalkIn(p);
    store.sell->Click();
    EXPECT_EQ(p.coins->value(), nearlyMax);
    EXPECT_EQ(p.wool->value(), 7);
    EXPECT_TRUE(rewards.FloatingTexts().empty());
}

}  // namespace
}  // namespace meadow
