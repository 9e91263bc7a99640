#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "src/game/UpgradeableObject.h"
#include "src/herd/Sheep.h"
#include "src/herd/SheepManager.h"
#include "src/herd/SheepStore.h"
#include "src/wool/ShavingMachine.h"
#include "src/wool/WoolStore.h"
#include "tests/e2e/MeadowTestKit.h"

namespace meadow {
namespace {

using test::MeadowWorld;

// A new player's day, played by the finger alone on the shipped tuning: lead the herd round
// the meadow to graze, past the sucker to be shorn, into the shaving machine to take the
// wool, to the wool store to sell it, and spend the coins on an upgrade and a sheep. After
// every step the counters on screen and the save agree.
struct Farmer {
    MeadowWorld& m;
    ShavingMachine* machine = m.Find<ShavingMachine>();
    WoolStore* woolStore = m.Find<WoolStore>();
    SheepStore* sheepStore = m.Find<SheepStore>();
    SheepManager* herd = m.Find<SheepManager>();
    float firstShorn = -1.f;  // game seconds until the machine first held wool

    int coins() { return m.shepherd().coinDisplay->value(); }
    int wool() { return m.shepherd().woolDisplay->value(); }
    void ExpectSaved() {
        EXPECT_EQ(m.w.saves().GetInt("coins", -1), coins());
        EXPECT_EQ(m.w.saves().GetInt("wool", -1), wool());
        EXPECT_EQ(m.w.saves().GetInt("sheep", -1), herd->SheepCount());
    }
    void Note() {
        if (firstShorn < 0.f && machine->currentWool() > 0) firstShorn = Time::time();
    }
    void Walk(Vec3 to) {
        m.WalkTo(to, 0.3f, 900);
        Note();
    }
    Button* PanelButton(const char* panel) {
        for (DisplayBase* d : m.w.scene().FindObjectsOfType<DisplayBase>(true))
            if (d->gameObject().name == panel) return d->gameObject().GetComponentInChildren<Button>(true);
        return nullptr;
    }
    // A lap of the meadow for the herd to graze, then a rest beside the sucker.
    void GrazeAndShear() {
        for (Vec3 p : {Vec3{-6.f, 0.f, -8.f}, Vec3{-6.f, 0.f, -17.f}, Vec3{6.f, 0.f, -17.f}, Vec3{6.f, 0.f, -8.f},
                       Vec3{4.8f, 0.f, -1.6f}})
            Walk(p);
        for (int i = 0; i < 8; ++i) {
            m.w.Advance(0.5);
            Note();
        }
    }
    void Collect() { Walk(machine->transform().position()); }
    void Sell() {
        Walk(woolStore->transform().position());
        PanelButton("Wool Store Panel")->Click();
    }
};

TEST(MeadowEconomyTest, GrazeShearCollectSellAndBuyWithCountersAndSaveAgreeing) {
    MeadowWorld m;
    const MeadowTuning tuning;
    m.input.Tap({270.f, 300.f});
    Farmer f{m};
    ASSERT_NE(f.machine, nullptr);
    EXPECT_EQ(f.coins(), tuning.start.coins);
    EXPECT_EQ(f.herd->SheepCount(), tuning.start.sheep);
    f.ExpectSaved();

    // Grazing fills the sheep; the sucker takes the full ones and the machine fills up.
    for (int lap = 0; lap < 6 && f.machine->currentWool() == 0; ++lap) f.GrazeAndShear();
    ASSERT_GT(f.machine->currentWool(), 0) << "no sheep was shorn";
    EXPECT_LT(f.firstShorn, 60.f) << "a new player shears a first sheep within a minute";
    std::printf("[ balance  ] first sheep shorn after %.1f s of play\n", f.firstShorn);

    // Collecting moves every unit from the machine to the shepherd. The sucker keeps working
    // beside the zone, so the machine may hold a new sheep's wool by the time he is out.
    const int stored = f.machine->currentWool();
    f.Collect();
    EXPECT_GE(f.wool(), stored);
    EXPECT_LE(f.machine->currentWool(), 6 * f.herd->SheepCount()) << "emptied, then at most one shearing a sheep";
    f.ExpectSaved();

    // Selling turns the whole load into coins, rounded up.
    const int carried = f.wool();
    const int coinsBefore = f.coins();
    f.Sell();
    EXPECT_EQ(f.wool(), 0);
    EXPECT_EQ(f.coins(), coinsBefore + static_cast<int>(std::ceil(static_cast<float>(carried) * tuning.woolStore.woolCost)));
    f.ExpectSaved();

    // More days until the cheapest upgrade is affordable, then buy it.
    UpgradeableObject* upgrade = f.machine->_upgradeable.get();
    ASSERT_NE(upgrade, nullptr);
    while (f.coins() < upgrade->currentUpgradeCost() && Time::time() < 400.f) {
        f.GrazeAndShear();
        f.Collect();
        f.Sell();
    }
    const float affordAt = Time::time();
    std::printf("[ balance  ] first upgrade (%d coins) affordable after %.1f s of play\n", upgrade->currentUpgradeCost(),
                affordAt);
    EXPECT_LT(affordAt, 240.f) << "a first upgrade within a few minutes";
    const int capacity = f.machine->woolCapacity();
    const int price = upgrade->currentUpgradeCost();
    const int beforeUpgrade = f.coins();
    f.Walk(f.machine->transform().position());
    f.PanelButton("Shaving Machine Panel")->Click();
    EXPECT_EQ(upgrade->level(), 1);
    EXPECT_EQ(m.w.saves().GetInt("shaving_machine_level", -1), 1);
    EXPECT_EQ(f.machine->woolCapacity(), capacity + tuning.shavingMachine.woolCapacityFactor);
    EXPECT_EQ(f.coins(), beforeUpgrade - price);
    f.ExpectSaved();

    // Save up for a sheep and buy it: it is thrown in and lands in the herd.
    while (f.coins() < f.herd->SheepCostCount() && Time::time() < 900.f) {
        f.GrazeAndShear();
        f.Collect();
        f.Sell();
    }
    const int sheepPrice = f.herd->SheepCostCount();
    ASSERT_GE(f.coins(), sheepPrice);
    std::printf("[ balance  ] a fourth sheep (%d coins) affordable after %.1f s of play\n", sheepPrice, Time::time());
    const int beforeBuy = f.coins();
    f.Walk(f.sheepStore->transform().position());
    f.PanelButton("Sheep Store Panel")->Click();
    EXPECT_EQ(f.coins(), beforeBuy - sheepPrice);
    EXPECT_EQ(f.herd->SheepCount(), tuning.start.sheep + 1);
    m.w.Advance(3.0);
    int onMeadow = 0;
    for (const Ref<Sheep>& s : f.herd->sheep()) onMeadow += s && s->gameObject().activeSelf();
    EXPECT_EQ(onMeadow, tuning.start.sheep + 1) << "the thrown sheep has landed and walks with the herd";
    f.ExpectSaved();
}

} // namespace
} // namespace meadow
