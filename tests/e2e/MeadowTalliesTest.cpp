#include <gtest/gtest.h>

#include "engine/time/Time.h"
#include "src/game/GameStats.h"
#include "src/game/UpgradeableObject.h"
#include "src/herd/SheepManager.h"
#include "src/herd/SheepStore.h"
#include "src/land/House.h"
#include "src/wool/ShavingMachine.h"
#include "src/wool/WoolStore.h"
#include "tests/e2e/MeadowTestKit.h"

namespace meadow {
namespace {

using test::MeadowWorld;

// The run's tallies follow the game's own events in the assembled meadow: what is refused
// counts for nothing, and what happens counts once, at its price.
TEST(MeadowTalliesTest, EveryEventCountsOnceAndRefusalsNotAtAll) {
    // Sheep that never fill, so only the shears counted here happen.
    MeadowTuning tuning;
    tuning.sheep.stomachCapacity = 1e6f;
    MeadowWorld m([](SaveStore& s) { s.SetInt("coins", 0); }, tuning);
    m.input.Tap({270.f, 300.f});
    GameStats::Reset();
    const GameStats::Tally& t = GameStats::current();
    Shepherd& shepherd = m.shepherd();
    auto* machine = m.Find<ShavingMachine>();
    auto* store = m.Find<WoolStore>();
    auto* house = m.Find<House>();
    auto* sheepStore = m.Find<SheepStore>();
    ASSERT_TRUE(machine && store && house && sheepStore);

    // Nothing affordable, nobody at the wool counter: nothing happens and nothing is counted.
    house->_upgradeable->TryUpgrade();
    store->OnSellButton();
    ASSERT_TRUE(m.WalkTo(sheepStore->transform().position()));
    sheepStore->OnSheepBuyButton();
    EXPECT_EQ(t.upgrades, 0);
    EXPECT_EQ(t.sheepBought, 0);
    EXPECT_EQ(t.coinsSpent, 0);
    EXPECT_EQ(t.coinsEarned, 0);
    EXPECT_FALSE(t.firstUpgradeSeconds);

    // Two sheep shorn; the first shear is timed.
    const double shearAt = Time::timeAsDouble();
    machine->AddWool(4.f);
    machine->AddWool(5.5f);
    EXPECT_EQ(t.sheepShorn, 2);
    ASSERT_TRUE(t.firstShearSeconds);
    EXPECT_DOUBLE_EQ(*t.firstShearSeconds, shearAt);

    ASSERT_TRUE(m.WalkTo(machine->transform().position()));
    EXPECT_EQ(t.woolCollected, 9);
    EXPECT_EQ(machine->currentWool(), 0);

    ASSERT_TRUE(m.WalkTo(store->transform().position()));
    const int price = WoolStore::Price(9, store->_woolCost);
    store->OnSellButton();
    EXPECT_EQ(t.woolSold, 9);
    EXPECT_EQ(t.coinsEarned, price);
    store->OnSellButton();  // nothing left to sell
    EXPECT_EQ(t.woolSold, 9);

    // Coins for an upgrade and a sheep, given rather than earned.
    shepherd.AddCoins(1000);
    const int upgradeCost = house->_upgradeable->currentUpgradeCost();
    house->_upgradeable->TryUpgrade();
    EXPECT_EQ(t.upgrades, 1);
    ASSERT_TRUE(t.firstUpgradeSeconds);
    const int sheepCost = SheepManager::instance()->SheepCostCount();
    ASSERT_TRUE(m.WalkTo(sheepStore->transform().position()));
    sheepStore->OnSheepBuyButton();
    EXPECT_EQ(t.sheepBought, 1);
    EXPECT_EQ(t.coinsSpent, upgradeCost + sheepCost);
    EXPECT_EQ(shepherd.coinDisplay->value(), price + 1000 - upgradeCost - sheepCost);
}

}  // namespace
}  // namespace meadow
