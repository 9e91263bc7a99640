/*
 * Checks the store that sells sheep: what it charges, what its label and buy panel show, and when
 * it refuses. Entering the store recomputes the price from the herd size and refreshes the label
 * and panel; a purchase takes the coins, adds a thrown sheep and refreshes them again for the next
 * price. Most tests call ActorEnter and OnSheepBuyButton directly, while the last one lets physics
 * report the entry. Herd, coins and store are linked, so tests set the herd and coins before
 * entering.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "src/feedback/FeedbackManager.h"
#include "src/feedback/FloatingText.h"
#include "src/herd/SheepStore.h"
#include "tests/src/herd/HerdTestKit.h"

namespace meadow {
namespace {

class SheepStoreTest : public test::HerdTest {
protected:
    NumberDisplay* coins = test::MakeCounter(w, "coins");
    Prefab floatingText{"FloatingText", [](GameObject& root) {
                            Text* t = UiFactory::CreateText(root.transform(), "Value", {}, {100.f, 40.f}, "");
                            root.AddComponent<FloatingText>([&](FloatingText& f) { f._text = t; });
                        }};
    GameObject* labels = w.Create("Labels");
    // Declared after floatingText and labels because members are initialised in order and this
    // set-up uses both.
    FeedbackManager* feedback = w.Create("Feedback")->AddComponent<FeedbackManager>([this](FeedbackManager& m) {
        m._parentFloatingtext = &labels->transform();
        m._floatingTextPref = &floatingText;
        m._icons = {nullptr, nullptr, nullptr};
    });
    Transform* spawn = nullptr;
    Text* costText = nullptr;
    CanvasGroup* group = nullptr;

    // A store showing `shownCost` until first used, with or without its buy panel's group.
    SheepStore* MakeStore(int shownCost = 99, bool withGroup = true) {
        GameObject* o = w.Create("SheepStore");
        o->transform().SetPosition({6.f, 0.f, 6.f});
        GameObject* s = w.Create("Spawn", &o->transform());
        // One unit above the store, which puts the spawn point at (6, 1, 6) in the world.
        s->transform().SetLocalPosition({0.f, 1.f, 0.f});
        spawn = &s->transform();
        costText = w.Create("Cost", &o->transform())->AddComponent<Text>();
        // A null group is a valid set-up: the store then has no panel to dim but still sells.
        group = withGroup ? w.Create("BuyPanel", &o->transform())->AddComponent<CanvasGroup>() : nullptr;
        auto* store = o->AddComponent<SheepStore>([&](SheepStore& st) {
            // Only seeds the number on the label; the price charged is worked out from the herd.
            st._sheepCost = shownCost;
            st._canvasGroup = group;
            st._cashSource = coins;
            st._costText = costText;
            st._sheepSpawnPoint = spawn;
        });
        w.Step(1);  // the store sets up before its first frame
        return store;
    }
    std::string Label() const { return costText->text; }
};

// One sheep makes the price 3, so 20 coins become 17; the herd of two then raises it to 9.
TEST_F(SheepStoreTest, EnteringShowsThePriceAndABuyRaisesIt) {
    h.herd->AddSheep(1, {}, Vec3::forward(), false);
    coins->SetValue(20);
    SheepStore* store = MakeStore();
    store->ActorEnter(h.shepherd);
    EXPECT_EQ(Label(), "3");
    EXPECT_FLOAT_EQ(group->alpha, 1.f);
    EXPECT_TRUE(group->interactable);

    store->OnSheepBuyButton();
    EXPECT_EQ(coins->value(), 17);
    EXPECT_EQ(w.saves().GetInt("coins", -1), 17);
    ASSERT_EQ(h.herd->SheepCount(), 2);
    EXPECT_EQ(h.sheepCounter->value(), 2);
    EXPECT_EQ(Label(), "9");
    EXPECT_TRUE(group->interactable) << "17 coins still cover 9";

    // The new sheep is in flight from the spawn point, and a "+ 1" rises above the store.
    Sheep* bought = h.herd->sheep()[1].get();
    EXPECT_FALSE(bought->gameObject().activeSelf());
    DummySheep* d = h.DummyOf(bought);
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(Vec3::Distance(d->transform().position(), spawn->position()), 0.f, 1e-5f);
    ASSERT_EQ(labels->transform().childCount(), 1);
    EXPECT_EQ(labels->transform().GetChild(0)->gameObject().GetComponent<FloatingText>()->_text->text, "+ 1");
}

// The largest herd is the last the store sells: a press then takes no coins and makes no
// sheep, and the herd makes none past it either.
TEST_F(SheepStoreTest, NoSheepIsSoldOrMadePastTheLargestHerd) {
    h.herd->_maxSheep = 3;
    h.herd->AddSheep(2, {}, Vec3::forward(), false);
    // Far more than any price here, so the second press is refused because of the herd's limit and
    // not for lack of coins.
    coins->SetValue(1000);
    SheepStore* store = MakeStore();
    store->ActorEnter(h.shepherd);
    store->OnSheepBuyButton();
    ASSERT_EQ(h.herd->SheepCount(), 3);
    // Taken after the sale that fills the herd, as the amount the refused press must leave
    // untouched.
    const int left = coins->value();
    EXPECT_LT(left, 1000);
    store->OnSheepBuyButton();
    EXPECT_EQ(h.herd->SheepCount(), 3);
    EXPECT_EQ(coins->value(), left) << "nothing is paid for a sheep that is not made";
    h.herd->AddSheep(5, {}, Vec3::forward(), false);
    EXPECT_EQ(h.herd->SheepCount(), 3);
    EXPECT_EQ(h.sheepCounter->value(), 3);
}

TEST(SheepStoreCoinsTest, CoinsDecideAndTheBuyPanelShowsIt) {
    struct Case {
        const char* name;
        int coins;
        bool withGroup;
        bool buys;
        int coinsAfter;
        // Checked only when the case has a group, so the 0 in the cases without one is never
        // compared.
        float alphaAfter;
    };
    // One sheep in the herd: the price is 3, then 9.
    const Case cases[] = {
        {"exact coins buy and dim for the next price", 3, true, true, 0, 0.8f},
        {"short coins do nothing", 2, true, false, 2, 0.8f},
        {"plenty", 12, true, true, 9, 1.f},
        {"no group, short", 2, false, false, 2, 0.f},
        {"no group, enough", 3, false, true, 0, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each case, because a purchase enlarges the herd and would raise the
        // price for the next one.
        test::TestWorld cw{0.02f};
        test::HerdScene ch{cw};
        ch.herd->AddSheep(1, {}, Vec3::forward(), false);
        NumberDisplay* wallet = test::MakeCounter(cw, "coins");
        wallet->SetValue(c.coins);
        GameObject* o = cw.Create("SheepStore");
        CanvasGroup* g = c.withGroup ? cw.Create("BuyPanel", &o->transform())->AddComponent<CanvasGroup>() : nullptr;
        Text* label = cw.Create("Cost", &o->transform())->AddComponent<Text>();
        auto* store = o->AddComponent<SheepStore>([&](SheepStore& st) {
            st._canvasGroup = g;
            st._cashSource = wallet;
            st._costText = label;
            st._sheepSpawnPoint = &o->transform();
        });
        cw.Step(1);
        store->ActorEnter(ch.shepherd);
        // Asked before the press, while the price is still 3; having exactly the price is enough.
        EXPECT_EQ(store->CanBuy(), c.coins >= 3);
        store->OnSheepBuyButton();
        EXPECT_EQ(wallet->value(), c.coinsAfter);
        EXPECT_EQ(ch.herd->SheepCount(), c.buys ? 2 : 1);
        // Entering has already put 3 on the label, so a refused press leaves it there, and a
        // purchase moves it to the price for two sheep.
        EXPECT_EQ(label->text, c.buys ? "9" : "3");
        if (g) {
            EXPECT_FLOAT_EQ(g->alpha, c.alphaAfter);
            // The panel takes clicks exactly when it is fully opaque; the dimmed 0.8 goes with a
            // disabled button.
            EXPECT_EQ(g->interactable, c.alphaAfter == 1.f);
        }
    }
}

TEST_F(SheepStoreTest, BeforeTheFirstEntryTheLabelKeepsTheScenesNumber) {
    coins->SetValue(5);
    SheepStore* store = MakeStore(99);
    EXPECT_EQ(Label(), "99");
    EXPECT_EQ(store->sheepCost(), 0) << "an empty herd prices its first sheep at 0";
    // Pressed without entering first: the purchase works out its own price, 0 for an empty herd,
    // and only then does the label change from 99 to 3, the price after one sheep.
    store->OnSheepBuyButton();
    EXPECT_EQ(coins->value(), 5) << "charged the computed price, not the shown one";
    EXPECT_EQ(h.herd->SheepCount(), 1);
    EXPECT_EQ(Label(), "3");
}

TEST_F(SheepStoreTest, TheShepherdWalkingIntoTheZoneRefreshesThePrice) {
    // The same number goes into the store's mask and onto the shepherd's object, which is how the
    // zone picks the shepherd out.
    constexpr int kShepherdLayer = 12;
    h.herd->AddSheep(1, {}, Vec3::forward(), false);
    coins->SetValue(2);
    SheepStore* store = MakeStore(99);
    auto* zone = store->gameObject().AddComponent<BoxCollider>([](BoxCollider& b) {
        b.SetSize({3.f, 2.f, 3.f});
        b.SetTrigger(true);
    });
    store->_collider = zone;
    store->_mask = LayerSet::Of(kShepherdLayer);
    h.shepherd->gameObject().SetLayer(kShepherdLayer);
    // Well outside the zone, which reaches 1.5 units from the store at (6, 0, 6), so the first
    // steps report no entry.
    h.shepherd->transform().SetPosition({20.f, 0.f, 20.f});
    h.shepherd->gameObject().AddComponent<SphereCollider>([](SphereCollider& c) {
        c.SetRadius(0.3f);
        c.SetTrigger(true);
    });
    w.Step(2);
    EXPECT_EQ(Label(), "99") << "nobody has come in yet";

    // Moving the shepherd into the zone and stepping physics is what triggers the entry here; the
    // test makes no ActorEnter call.
    h.shepherd->transform().SetPosition(store->transform().position());
    w.Step(2);
    EXPECT_EQ(store->currentInteractor(), h.shepherd);
    EXPECT_EQ(Label(), "3");
    EXPECT_FLOAT_EQ(group->alpha, 0.8f) << "2 coins do not cover 3";
    EXPECT_FALSE(group->interactable);
}

}  // namespace
}  // namespace meadow
