#include <gtest/gtest.h>

#include <functional>

#include "engine/physics/BoxCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "src/feedback/PoolManager.h"
#include "src/game/GameManager.h"
#include "src/game/NumberDisplay.h"
#include "src/herd/Sheep.h"
#include "src/herd/SheepData.h"
#include "src/herd/SheepManager.h"
#include "src/herd/SheepStore.h"
#include "src/player/Shepherd.h"
#include "src/wool/ShavingMachine.h"
#include "src/wool/SheepSucker.h"
#include "src/wool/WoolStore.h"
#include "tests/src/wool/WoolTestKit.h"

namespace meadow {
namespace {

using namespace test;

// The meadow's wool corner: the sucker at the origin with its tank and outlet toward +x, the
// shaving machine fed by it, the wool store and the sheep store each with a button in a
// panel, the herd with the sheep's and the dummy's templates, and the game controller that
// loads the saved herd at the spawn point beside the sucker.
class WoolLoopTest : public ::testing::Test {
protected:
    static constexpr Vec3 kMachineAt{-6.f, 0.f, 8.f};
    static constexpr Vec3 kWoolStoreAt{0.f, 0.f, 14.f};
    static constexpr Vec3 kSheepStoreAt{6.f, 0.f, 14.f};
    static constexpr Vec3 kHerdSpawn{2.f, 0.f, 2.f};
    static constexpr Vec3 kStart{-12.f, 0.f, -12.f};

    TestWorld w{1.f / 60.f};
    ShearingRig rig{w};
    RewardRig rewards{w};
    ShepherdRig player{w, kStart, 0, 0};
    MachineRig machine{w, kMachineAt, 20, 10, player.coins};
    SuckerRig sucker{w, rig, machine.machine};
    StoreRig woolStore{w, kWoolStoreAt, 2.f};
    Transform* follow = &w.Create("FollowPoint")->transform();
    Transform* spawn = nullptr;
    Transform* storeSpawn = nullptr;
    SheepManager* herd = nullptr;
    SheepStore* sheepStore = nullptr;
    Button* buy = nullptr;

    void SetUp() override {
        player.sheep->SetValue(1);  // the herd saved by an earlier run
        herd = w.Create("Herd")->AddComponent<SheepManager>([&](SheepManager& m) {
            m._sheepTemplate = &rig.sheepPrefab;
            m._dummySheepTemplate = &rig.dummyPrefab;
            m._sheepDefaultInterestTarget = follow;
            m._sheepInitCost = 3;
        });
        GameObject* store = w.Create("SheepStore");
        store->transform().SetPosition(kSheepStoreAt);
        auto* box = store->AddComponent<BoxCollider>([](BoxCollider& b) {
            b.SetSize({3.f, 2.f, 3.f});
            b.SetTrigger(true);
        });
        storeSpawn = &w.Create("StoreSpawn")->transform();
        storeSpawn->SetPositionAndRotation(kSheepStoreAt + Vec3{0.f, 2.f, -2.f}, Quat::Euler(0.f, 180.f, 0.f));
        Canvas* canvas = UiFactory::CreateCanvas(w.scene(), "SheepStoreCanvas");
        RectTransform* panel = UiFactory::CreateElement(canvas->transform(), "Panel", {0.f, 0.f}, {300.f, 200.f});
        auto* group = panel->gameObject().AddComponent<CanvasGroup>();
        Text* cost = UiFactory::CreateText(panel->transform(), "Cost", {0.f, 40.f}, {200.f, 40.f}, "");
        buy = UiFactory::CreateButton(panel->transform(), "Buy", {0.f, -60.f}, {200.f, 60.f}, "BUY");
        sheepStore = store->AddComponent<SheepStore>([&](SheepStore& s) {
            s._collider = box;
            s._mask = LayerSet::Of(kShepherdLayer);
            s._canvasGroup = group;
            s._cashSource = player.coins;
            s._costText = cost;
            s._sheepSpawnPoint = storeSpawn;
        });
        buy->onClick.AddListener([s = sheepStore] { s->OnSheepBuyButton(); });
        spawn = &w.Create("SheepSpawnPoint")->transform();
        spawn->SetPosition(kHerdSpawn);
        w.Create("Game")->AddComponent<GameManager>([&](GameManager& g) {
            g.shepherd = player.shepherd;
            g._sheepSpawnPoint = spawn;
        });
    }

    // Walks the shepherd to `to` at 4 units a second, a frame at a time.
    void WalkTo(Vec3 to) {
        for (int i = 0; i < 2000 && Vec3::Distance(player.body->transform().position(), to) > 1e-4f; ++i) {
            player.MoveTo(Vec3::MoveTowards(player.body->transform().position(), to, 4.f / 60.f));
            w.Step();
        }
    }
    bool RunUntil(double seconds, const std::function<bool()>& done) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
            w.Step();
            if (done()) return true;
        }
        return false;
    }
};

TEST_F(WoolLoopTest, GrazeShearCollectSellAndBuy) {
    w.Step();
    ASSERT_EQ(herd->SheepCount(), 1) << "the load placed the saved herd";
    Sheep* sheep = herd->sheep()[0].get();
    EXPECT_EQ(sheep->transform().position(), kHerdSpawn);

    // A full stomach: a moment later the sheep may be shorn, and the sucker takes it.
    sheep->AddFood(rig.data->stomachCapacity);
    ASSERT_TRUE(RunUntil(1.0, [&] { return !sheep->gameObject().activeSelf(); }));
    EXPECT_NE(rig.DummyOf(sheep), nullptr);

    // Out of the tube, the tank and the outlet, and back on the meadow, shorn.
    ASSERT_TRUE(RunUntil(10.0, [&] { return sheep->gameObject().activeSelf(); }));
    EXPECT_FALSE(sheep->isFull());
    EXPECT_FLOAT_EQ(sheep->foodAmount(), 0.f);
    EXPECT_FLOAT_EQ(sheep->transform().position().y, 0.f);
    EXPECT_GT(sheep->transform().position().x, 5.5f);
    EXPECT_EQ(rig.DummiesInUse(), 0);
    const int wool = machine.machine->currentWool();
    ASSERT_GE(wool, 3);
    ASSERT_LE(wool, 6);

    // Into the machine's zone: the wool moves to the shepherd.
    WalkTo(kMachineAt);
    EXPECT_EQ(player.wool->value(), wool);
    EXPECT_EQ(machine.machine->currentWool(), 0);
    EXPECT_EQ(w.saves().GetInt("wool", -1), wool) << "carried wool is saved at once";

    // The wool store sells it at 2 coins a unit.
    WalkTo(kWoolStoreAt);
    ASSERT_TRUE(woolStore.sell->IsInteractable());
    woolStore.sell->Click();
    EXPECT_EQ(player.coins->value(), 2 * wool);
    EXPECT_EQ(player.wool->value(), 0);

    // The sheep store sells the second sheep for 3 coins and throws it in.
    WalkTo(kSheepStoreAt);
    ASSERT_EQ(sheepStore->sheepCost(), 3);
    ASSERT_TRUE(buy->IsInteractable());
    buy->Click();
    EXPECT_EQ(player.coins->value(), 2 * wool - 3);
    ASSERT_EQ(herd->SheepCount(), 2);
    EXPECT_EQ(player.sheep->value(), 2);
    Sheep* bought = herd->sheep()[1].get();
    EXPECT_FALSE(bought->gameObject().activeSelf()) << "in the air as a dummy";
    ASSERT_TRUE(RunUntil(5.0, [&] { return bought->gameObject().activeSelf(); }));
    EXPECT_FALSE(bought->isFull());
    EXPECT_FLOAT_EQ(bought->transform().position().y, 0.f);
    EXPECT_LT(bought->transform().position().z, kSheepStoreAt.z) << "thrown along the spawn point's forward";
    EXPECT_EQ(rig.DummiesInUse(), 0);
    EXPECT_TRUE(sheep->gameObject().activeSelf()) << "the first sheep is still on the meadow";
}

}  // namespace
}  // namespace meadow
