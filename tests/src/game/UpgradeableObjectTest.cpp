/*
 * Exercises an object whose level is bought with coins from a counter, watching the level, the
 * price, the labels, the save and the dimming of its UI together. `MakeBuilding` fills the save
 * and wires up the scene, and creating the active object loads the level and refreshes the UI.
 * `TryUpgrade` then either changes all of these and raises `onUpgrade`, or leaves coins and level
 * as they were. Prices grow in a straight line with the level and are held between 0 and
 * `INT_MAX`.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "src/game/NumberDisplay.h"
#include "src/game/UpgradeableObject.h"
#include "tests/src/game/GameTestKit.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

using test::MakeCounter;

// Plain pointers into the caller's `TestWorld`, to be used while that world is alive. `group`
// stays null when the building is made without one.
struct Building {
    NumberDisplay* coins;
    UpgradeableObject* upgrade;
    CanvasGroup* group;
    Text* level;
    Text* cost;
};

// Order matters here. The coins are stored before their counter is created, since creation reads
// them, and the UI parts exist before the upgrade component, whose setup lambda points at them.
// `active` is applied before that component is added, so that `false` keeps it from loading. A
// test that wants a saved level must store it before calling this.
Building MakeBuilding(test::TestWorld& w, int coins, int minCost, int factor, bool withGroup = true, bool active = true,
                      int maxLevel = INT_MAX) {
    w.saves().SetInt("coins", coins);
    Building b{};
    b.coins = MakeCounter(w, "coins");
    GameObject* go = w.Create("machine");
    go->SetActive(active);
    GameObject* ui = w.Create("upgrade ui", &go->transform());
    if (withGroup) b.group = ui->AddComponent<CanvasGroup>();
    b.level = w.Create("level", &ui->transform())->AddComponent<Text>();
    b.cost = w.Create("cost", &ui->transform())->AddComponent<Text>();
    b.upgrade = go->AddComponent<UpgradeableObject>([&](UpgradeableObject& u) {
        u._minUpgradeCost = minCost;
        u._upgradeCostFactor = factor;
        u._canvasGroup = b.group;
        u._costText = b.cost;
        u._levelTxt = b.level;
        u._cashSource = b.coins;
        u._saveName = "machine_level";
        u._maxLevel = maxLevel;
    });
    return b;
}

// Checks three settings together. `Locked` and `Open` are not opposites: a group with only some of
// them switched matches neither, so tests that care check both.
bool Locked(const CanvasGroup* g) { return g->alpha == 0.8f && !g->interactable && !g->blocksRaycasts; }
bool Open(const CanvasGroup* g) { return g->alpha == 1.f && g->interactable && g->blocksRaycasts; }

// The price is the minimum plus factor times level: 100 + 50 * 4 = 300. With a factor of -50 that
// would be -100 and is held at 0; at level 2000000000 it passes 32 bits and is held at `INT_MAX`.
// The label shows level + 1, which for `INT_MAX` needs a wider type than int.
TEST(UpgradeableObjectTest, PriceAndLabelsFollowTheSavedLevel) {
    struct Case {
        std::optional<int> saved;
        int minCost, factor;
        int level, price;
        const char* label;
    } cases[] = {
        {std::nullopt, 100, 50, 0, 100, "LEVEL 1"},
        {4, 100, 50, 4, 300, "LEVEL 5"},
        {4, 100, -50, 4, 0, "LEVEL 5"},          // a falling price stops at nothing
        {1, INT_MAX, 1, 1, INT_MAX, "LEVEL 2"},  // past the 32-bit range: held at the top
        {2000000000, 100, 50, 2000000000, INT_MAX, "LEVEL 2000000001"},
        {INT_MAX, 0, 0, INT_MAX, 0, "LEVEL 2147483648"},
        {-3, 100, 50, 0, 100, "LEVEL 1"},  // a broken save starts over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved ? std::to_string(*c.saved) : std::string("fresh"));
        test::TestWorld w;
        // Without a saved level the key is left absent, so the last check of the loop also shows
        // that loading writes level 0 for a new game. A stored -3 is replaced by 0 in the same
        // way.
        if (c.saved) w.saves().SetInt("machine_level", *c.saved);
        Building b = MakeBuilding(w, 0, c.minCost, c.factor);
        EXPECT_EQ(b.upgrade->level(), c.level);
        EXPECT_EQ(b.upgrade->currentUpgradeCost(), c.price);
        EXPECT_EQ(b.level->text, c.label);
        EXPECT_EQ(b.cost->text, std::to_string(c.price));
        EXPECT_EQ(w.saves().GetInt("machine_level", -1), c.level);
    }
}

TEST(UpgradeableObjectTest, ABrokenSavedLevelIsReportedByKey) {
    test::TestWorld w;
    w.saves().SetInt("machine_level", -3);
    MakeBuilding(w, 0, 100, 50);
    EXPECT_TRUE(w.log().DiagContains("machine_level"));
}

// The lock afterwards depends on the next price, not the one just paid. With 1000 coins, 900
// remain against a price of 150 and the UI stays open. With 100 coins and a factor of -100 nothing
// remains, but the next price is 0, so it is open as well.
TEST(UpgradeableObjectTest, TryUpgradeTakesTheCoinsOrNothing) {
    struct Case {
        int coins, minCost, factor;
        bool upgraded;
        int coinsAfter;
        bool lockedAfter;
    } cases[] = {
        {100, 100, 50, true, 0, true},     {99, 100, 50, false, 99, true},
        {100, 100, -100, true, 0, false},  // the next upgrade is free
        {1000, 100, 50, true, 900, false}, {0, 0, 0, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.coins) + " coins for " + std::to_string(c.minCost));
        test::TestWorld w;
        Building b = MakeBuilding(w, c.coins, c.minCost, c.factor);
        struct Seen {
            int level, price, coins;
        };
        std::vector<Seen> seen;
        // The listener copies the state at the moment of the event, which proves that level, price
        // and coins are all up to date before `onUpgrade` is raised. A handler may rely on that.
        b.upgrade->onUpgrade.AddListener([&] {
            seen.push_back({b.upgrade->level(), b.upgrade->currentUpgradeCost(), b.coins->value()});
        });
        b.upgrade->TryUpgrade();

        const int level = c.upgraded ? 1 : 0;
        const int price = UpgradeableObject::PriceAt(c.minCost, c.factor, level);
        EXPECT_EQ(b.coins->value(), c.coinsAfter);
        EXPECT_EQ(w.saves().GetInt("coins", -1), c.coinsAfter);
        EXPECT_EQ(b.upgrade->level(), level);
        EXPECT_EQ(w.saves().GetInt("machine_level", -1), level);
        EXPECT_EQ(b.level->text, "LEVEL " + std::to_string(level + 1));
        EXPECT_EQ(b.cost->text, std::to_string(price));
        EXPECT_EQ(Locked(b.group), c.lockedAfter);
        EXPECT_EQ(Open(b.group), !c.lockedAfter);
        // Stops the test on a wrong count, because `seen[0]` is read next.
        ASSERT_EQ(seen.size(), c.upgraded ? 1u : 0u);
        if (c.upgraded) {
            EXPECT_EQ(seen[0].level, 1);
            EXPECT_EQ(seen[0].price, price);
            EXPECT_EQ(seen[0].coins, c.coinsAfter);
        }
    }
}

// The building can pay, so the flag alone does the blocking. The odd alpha and the stale label are
// planted to reveal a refresh: an upgrade refused by the flag must return before touching the UI.
// Clearing the flag is enough to make the same object buy again, 500 - 100 = 400.
TEST(UpgradeableObjectTest, ForceNoUpgradeBlocksWithoutRefreshing) {
    test::TestWorld w;
    Building b = MakeBuilding(w, 500, 100, 50);
    int raised = 0;
    b.upgrade->onUpgrade.AddListener([&] { ++raised; });
    b.upgrade->forceNoUpgrade = true;
    b.group->alpha = 0.3f;
    b.level->text = "stale";
    b.upgrade->TryUpgrade();
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(b.coins->value(), 500);
    EXPECT_EQ(b.upgrade->level(), 0);
    EXPECT_EQ(b.group->alpha, 0.3f);
    EXPECT_EQ(b.level->text, "stale");

    b.upgrade->forceNoUpgrade = false;
    b.upgrade->TryUpgrade();
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(b.coins->value(), 400);
}

TEST(UpgradeableObjectTest, DimmingIsRefreshedOnEnableNotWhenCoinsChange) {
    test::TestWorld w;
    Building b = MakeBuilding(w, 40, 100, 50);
    w.Step(1);
    EXPECT_TRUE(Locked(b.group));
    // 40 + 60 reaches the price of 100 exactly, so an upgrade is affordable from here on. The UI
    // is refreshed when the object is enabled, so switching it off and on is what opens it.
    b.coins->Add(60);
    w.Step(1);
    EXPECT_TRUE(Locked(b.group)) << "earning coins elsewhere leaves the UI as it was";
    b.upgrade->gameObject().SetActive(false);
    b.upgrade->gameObject().SetActive(true);
    EXPECT_TRUE(Open(b.group));
}

// After paying 100 of 150 coins, 50 remain against a new price of 150, so `CanUpgrade` changes its
// answer without a group to show it on.
TEST(UpgradeableObjectTest, WorksWithoutACanvasGroup) {
    test::TestWorld w;
    Building b = MakeBuilding(w, 150, 100, 50, /*withGroup=*/false);
    EXPECT_TRUE(b.upgrade->CanUpgrade());
    b.upgrade->TryUpgrade();
    EXPECT_EQ(b.coins->value(), 50);
    EXPECT_FALSE(b.upgrade->CanUpgrade());
}

// 100 coins would pay for level 0 but not for the saved level 4, which costs 300. Buying before
// the level is loaded would take the coins at the wrong price and overwrite the saved progress.
TEST(UpgradeableObjectTest, AnUnloadedObjectWeighsCoinsAgainstItsSavedPrice) {
    test::TestWorld w;
    w.saves().SetInt("machine_level", 4);
    Building b = MakeBuilding(w, 100, 100, 50, true, /*active=*/false);
    ASSERT_FALSE(b.upgrade->isLoaded());
    b.upgrade->TryUpgrade();
    EXPECT_EQ(b.coins->value(), 100);
    EXPECT_EQ(b.upgrade->level(), 4);
    EXPECT_EQ(b.upgrade->currentUpgradeCost(), 300);
}

// With a price of 0, money cannot be the reason for the refusal. One more level would overflow an
// int, so the limit must be tested before the level is raised.
TEST(UpgradeableObjectTest, TheTopLevelCannotBeRaised) {
    test::TestWorld w;
    w.saves().SetInt("machine_level", INT_MAX);
    Building b = MakeBuilding(w, 10, 0, 0);
    int raised = 0;
    b.upgrade->onUpgrade.AddListener([&] { ++raised; });
    b.upgrade->TryUpgrade();
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(b.upgrade->level(), INT_MAX);
    EXPECT_EQ(w.saves().GetInt("machine_level", -1), INT_MAX);
}

// The highest level stops upgrades; a higher saved level plays as the highest, said once, and
// stays in the save until an upgrade changes the level.
TEST(UpgradeableObjectTest, TheHighestLevelStopsUpgradesAndAHigherSavedOneIsKept) {
    // Upgrades are free and the highest level is 41, so the limit alone decides. From 40 one
    // purchase leads to 41; a stored 1000000 is played as 41 and cannot go up.
    struct Case {
        const char* what;
        int saved;
        int played;
        bool upgrades;  // one more level can still be bought
    };
    const Case cases[] = {
        {"one below the top", 40, 40, true},
        {"at the top", 41, 41, false},
        {"far above", 1000000, 41, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestWorld w;
        w.saves().SetInt("machine_level", c.saved);
        Building b = MakeBuilding(w, 1000, 0, 0, true, true, 41);
        EXPECT_EQ(b.upgrade->level(), c.played);
        EXPECT_EQ(b.level->text, "LEVEL " + std::to_string(c.played + 1));
        EXPECT_EQ(w.log().DiagContains(std::to_string(c.saved)), c.saved > 41);
        b.upgrade->TryUpgrade();
        EXPECT_EQ(b.upgrade->level(), c.upgrades ? c.played + 1 : c.played);
        // A refused upgrade must not write the level in play back: the stored 1000000 stays,
        // though the object shows 41.
        EXPECT_EQ(w.saves().GetInt("machine_level", -1), c.upgrades ? c.played + 1 : c.saved);
    }
}

TEST(UpgradeableObjectTest, WritingLevelOnlySetsTheNumber) {
    test::TestWorld w;
    Building b = MakeBuilding(w, 0, 100, 50);
    // Writing through `level(n)` leaves the price, save and label behind on purpose of the check
    // below, until `SetLevel` brings them along.
    b.upgrade->level(3);
    EXPECT_EQ(b.upgrade->level(), 3);
    EXPECT_EQ(b.upgrade->currentUpgradeCost(), 100);
    EXPECT_EQ(w.saves().GetInt("machine_level", -1), 0);
    EXPECT_EQ(b.level->text, "LEVEL 1");
    // The level is already 3 at this point, so `SetLevel` must not skip its work for an equal
    // number. The price becomes 100 + 50 * 3 = 250.
    b.upgrade->SetLevel(3);
    EXPECT_EQ(b.upgrade->currentUpgradeCost(), 250);
    EXPECT_EQ(w.saves().GetInt("machine_level", -1), 3);
    EXPECT_EQ(b.level->text, "LEVEL 4");
}

} // namespace
} // namespace meadow
