/*
 * Exercises the shaving machine's store of wool from filling to collection. AddWool raises a
 * whole-number store up to the capacity, and the label, the stack's height and the full marker
 * follow it. The capacity comes from a base, a gain per level and the upgrade's level. When the
 * shepherd enters the zone, the store moves to his wool counter and the reward rig records the
 * number and icons shown. Entry takes effect in a world step, so tests move the shepherd first and
 * then step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/Text.h"
#include "src/game/NumberDisplay.h"
#include "src/game/UpgradeableObject.h"
#include "src/player/Interactor.h"
#include "src/player/Shepherd.h"
#include "src/wool/ShavingMachine.h"
#include "tests/src/wool/WoolTestKit.h"

namespace meadow {
namespace {

using test::MachineRig;
using test::RewardRig;
using test::ShepherdRig;

constexpr Vec3 kMachineAt{10.f, 0.f, 0.f};
constexpr Vec3 kAway{-10.f, 0.f, 0.f};

// Members are built in the order they are declared, and that order matters: the rigs need the
// world, and the machine's rig takes the coin counter that the shepherd's rig has made. The
// shepherd starts 20 units from the machine, so no test begins with him in the zone.
class ShavingMachineTest : public ::testing::Test {
protected:
    test::TestWorld w;
    RewardRig rewards{w};
    ShepherdRig player{w, kAway, 100};
    MachineRig rig{w, kMachineAt, 20, 10, player.coins};
    ShavingMachine* machine = rig.machine;

    int Softs() {
        int n = 0;
        for (HapticKind k : w.haptics().played) n += k == HapticKind::SoftImpact;
        return n;
    }
    // The move alone triggers nothing that the tests can see; the step after it runs the frame in
    // which the zone finds him.
    void WalkIn() {
        player.MoveTo(kMachineAt);
        w.Step();
    }
};

TEST_F(ShavingMachineTest, StartsEmptyWithTheLevelZeroCapacityOnItsLabels) {
    EXPECT_EQ(machine->woolCapacity(), 20);
    EXPECT_EQ(machine->currentWool(), 0);
    EXPECT_FALSE(machine->isFull());
    EXPECT_EQ(rig.display->text, "0 / 20");
    EXPECT_EQ(rig.preview->text, "CAPACITY : 20<color=#00ff00ff> (+10) </color>");
    EXPECT_FLOAT_EQ(rig.stackHeight(), 0.f);
    EXPECT_EQ(rig.stack->localScale().x, 2.f) << "only the height shows the fill";
    EXPECT_EQ(rig.stack->localScale().z, 3.f);
    EXPECT_FALSE(rig.fullMarker->activeSelf());
}

TEST_F(ShavingMachineTest, AMachineBuiltAtASavedLevelHasThatLevelsCapacity) {
    // The level has to be in the saves before the rig is built, because the test expects it to be
    // picked up without any upgrade call. Level 3 then gives 20 + 3 x 10 = 50.
    w.saves().SetInt("second_machine_level", 3);
    MachineRig second{w, {30.f, 0.f, 0.f}, 20, 10, player.coins, "second_machine_level"};
    EXPECT_EQ(second.machine->woolCapacity(), 50);
    EXPECT_EQ(second.display->text, "0 / 50");
    EXPECT_EQ(second.preview->text, "CAPACITY : 50<color=#00ff00ff> (+10) </color>");
}

TEST_F(ShavingMachineTest, EachAdditionLosesItsFractionAndStaysWithinTheCapacity) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<float> amounts;
        int stored;
        bool full;
    };
    // The fraction is dropped after each addition and not carried over: 3.9 is stored as 3, then 3
    // + 3.9 = 6.9 is stored as 6, where a running sum of 7.8 would have given 7. In the same way
    // 19.5 is stored as 19, which leaves the machine one short of full.
    const std::vector<Case> cases = {
        {"3.9 then 3.9", {3.9f, 3.9f}, 6, false},
        {"10 then 4.7", {10.f, 4.7f}, 14, false},
        {"past the capacity", {12.f, 12.f}, 20, true},
        {"exactly the capacity", {20.f}, 20, true},
        {"one below the capacity", {19.f}, 19, false},
        {"just short of the capacity by a fraction", {19.5f}, 19, false},
        {"a full machine ignores what follows, even a take", {25.f, -5.f, 3.f}, 20, true},
        {"a negative amount lowers the store", {5.f, -2.f}, 3, false},
        {"never below 0", {5.f, -10.f}, 0, false},
        {"a negative amount into an empty machine", {-3.f}, 0, false},
        {"not a number changes nothing", {4.f, nan}, 4, false},
        {"an endless amount fills it", {inf}, 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new machine for each case keeps the store and the full state of one case out of the
        // next.
        MachineRig m{w, {40.f, 0.f, 0.f}, 20, 10, player.coins, "case_level"};
        for (float a : c.amounts) m.machine->AddWool(a);
        EXPECT_EQ(m.machine->currentWool(), c.stored);
        EXPECT_EQ(m.machine->isFull(), c.full);
        EXPECT_EQ(m.display->text, std::to_string(c.stored) + " / 20");
        // The stack is 4 units high at full capacity and scales with the share filled, so 14 of 20
        // gives 2.8.
        EXPECT_FLOAT_EQ(m.stackHeight(), 4.f * static_cast<float>(c.stored) / 20.f);
        EXPECT_EQ(m.fullMarker->activeSelf(), c.full);
        w.scene().DestroyImmediate(&m.machine->gameObject());
    }
}

TEST_F(ShavingMachineTest, EnteringAnEmptyMachineOnlyDoesWhatEveryZoneDoes) {
    int entered = 0;
    machine->onActorEnter.AddListener([&] { ++entered; });
    WalkIn();
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(Softs(), 1);
    EXPECT_EQ(machine->currentInteractor(), player.shepherd);
    // Collecting spreads its icons over about 0.2 s, so half a second is long enough for a late
    // one to show up here.
    w.Advance(0.5);
    EXPECT_TRUE(rewards.FloatingTexts().empty());
    EXPECT_TRUE(rewards.woolIcons.empty());
    EXPECT_EQ(player.wool->value(), 0);
    EXPECT_EQ(rig.display->text, "0 / 20");
}

TEST_F(ShavingMachineTest, AnUpgradeRaisesTheCapacityAndLowersTheStackOfTheSameWool) {
    machine->AddWool(10.f);
    EXPECT_FLOAT_EQ(rig.stackHeight(), 2.f);
    rig.upgrade->TryUpgrade();
    EXPECT_EQ(rig.upgrade->level(), 1);
    EXPECT_EQ(machine->woolCapacity(), 30);
    EXPECT_EQ(machine->currentWool(), 10);
    // The wool is unchanged but is now a third of the capacity and no longer half, so the stack
    // drops from 2 to about 1.33.
    EXPECT_FLOAT_EQ(rig.stackHeight(), 4.f * 10.f / 30.f);
    EXPECT_EQ(rig.display->text, "10 / 30");
    EXPECT_EQ(rig.preview->text, "CAPACITY : 30<color=#00ff00ff> (+10) </color>");
}

// Being full is a remembered state and not a comparison of store and capacity. After the upgrade
// the machine holds 20 of 30 and still refuses wool; only collecting clears the state. Code that
// asks isFull() must not take it to mean that the two numbers are equal.
TEST_F(ShavingMachineTest, AFullMachineStaysFullThroughAnUpgradeUntilTheShepherdCollects) {
    machine->AddWool(20.f);
    ASSERT_TRUE(machine->isFull());
    rig.upgrade->TryUpgrade();
    EXPECT_EQ(machine->woolCapacity(), 30);
    EXPECT_TRUE(machine->isFull());
    EXPECT_TRUE(rig.fullMarker->activeSelf());
    EXPECT_EQ(rig.display->text, "20 / 30");
    machine->AddWool(5.f);
    EXPECT_EQ(machine->currentWool(), 20) << "still refusing wool";

    WalkIn();
    EXPECT_EQ(player.wool->value(), 20);
    EXPECT_FALSE(machine->isFull());
    EXPECT_FALSE(rig.fullMarker->activeSelf());
    machine->AddWool(5.f);
    EXPECT_EQ(machine->currentWool(), 5) << "takes wool again once emptied";
}

TEST_F(ShavingMachineTest, CollectingHandsEverythingToTheShepherdWithANumberAndThreeIcons) {
    rig.upgrade->TryUpgrade();
    machine->AddWool(25.f);
    w.Step();
    WalkIn();
    // Taken right after the step in which he entered, so it is the time of the collecting frame
    // and the icon times below are measured from it.
    const float collectedAt = Time::time();

    EXPECT_EQ(player.wool->value(), 25);
    EXPECT_EQ(rewards.FloatingTexts(), std::vector<std::string>{"+ 25"});
    // Over the shepherd: one and a half of his heights above him.
    EXPECT_NEAR(Vec3::Distance(rewards.LastFloatingTextPosition(), kMachineAt + Vec3{0.f, 1.5f, 0.f}), 0.f, 1e-4f);
    EXPECT_EQ(machine->currentWool(), 0);
    EXPECT_EQ(rig.display->text, "0 / 30");
    EXPECT_FLOAT_EQ(rig.stackHeight(), 0.f);

    w.Advance(1.0);
    ASSERT_EQ(rewards.woolIcons.size(), 3u);
    const float dt = w.frameTime();
    EXPECT_FLOAT_EQ(rewards.woolIcons[0], collectedAt);
    EXPECT_NEAR(rewards.woolIcons[1] - collectedAt, 0.1f, dt);
    EXPECT_NEAR(rewards.woolIcons[2] - collectedAt, 0.2f, dt);
    // The delays may run over by up to a frame, as allowed above, but must not end early; the 1e-4
    // only absorbs float rounding.
    EXPECT_GE(rewards.woolIcons[1] - collectedAt, 0.1f - 1e-4f);
    EXPECT_GE(rewards.woolIcons[2] - collectedAt, 0.2f - 1e-4f);
    EXPECT_TRUE(rewards.coinIcons.empty());

    // Standing in the zone collects nothing more; walking in again takes what came meanwhile.
    machine->AddWool(4.f);
    w.Step(3);
    EXPECT_EQ(player.wool->value(), 25);
    player.MoveTo(kAway);
    w.Step();
    WalkIn();
    EXPECT_EQ(player.wool->value(), 29);
}

TEST_F(ShavingMachineTest, WoolThatCouldNotReachItsTakerStaysInTheMachine) {
    // Something that is not the shepherd walks in.
    GameObject* cart = w.Create("Cart");
    // On the shepherd's layer the cart gets through the zone's filter and becomes the current
    // interactor. That shows the wool is kept because of who entered, not because the entry went
    // unnoticed.
    cart->SetLayer(test::kShepherdLayer);
    cart->transform().SetPosition(kMachineAt);
    cart->AddComponent<SphereCollider>([](SphereCollider& s) { s.SetTrigger(true); });
    cart->AddComponent<Interactor>();
    machine->AddWool(5.f);
    w.Step();
    EXPECT_EQ(machine->currentInteractor(), cart->GetComponent<Interactor>());
    EXPECT_EQ(machine->currentWool(), 5);
    EXPECT_TRUE(rewards.FloatingTexts().empty());
    // The cart is removed and a frame is run before the shepherd walks in, so the second half of
    // the test starts with the zone free.
    w.scene().DestroyImmediate(cart);
    w.Step();

    // A wool counter that would pass the largest count refuses the lot.
    player.wool->SetValue(std::numeric_limits<int>::max() - 3);
    WalkIn();
    EXPECT_EQ(machine->currentWool(), 5);
    EXPECT_EQ(player.wool->value(), std::numeric_limits<int>::max() - 3);
    EXPECT_TRUE(rewards.FloatingTexts().empty());
    w.Advance(0.5);
    EXPECT_TRUE(rewards.woolIcons.empty());
}

TEST(ShavingMachineCapacity, GrowsByTheFactorPerLevelAndNeverWraps) {
    const int max = std::numeric_limits<int>::max();
    struct Case {
        int min, factor, level, capacity;
    };
    // The result is held between 0 and the largest int. 2,000,000,000 + 5 x 1,000,000,000 is
    // 7,000,000,000, which an int cannot hold, so it stops at the maximum; 5 - 10 = -5 becomes 0.
    const Case cases[] = {
        {20, 10, 0, 20},    {20, 10, 3, 50}, {20, 0, 7, 20}, {2'000'000'000, 1'000'000'000, 5, max},
        {20, 10, max, max}, {5, -10, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.min << " + " << c.level << " x " << c.factor);
        EXPECT_EQ(ShavingMachine::CapacityAt(c.min, c.factor, c.level), c.capacity);
    }
}

}  // namespace
}  // namespace meadow
