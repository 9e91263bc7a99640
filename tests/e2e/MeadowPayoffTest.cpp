/*
 * Plays the meadow through scripted walks and taps to check two things the player sees: the ring
 * that measures coins against the cheapest purchase, and the icon lying on each pad. Most of the
 * state comes from a save filled in before the world loads, and the rest is set by lowering level
 * and herd limits on live objects. Expected prices are read from the same objects the ring draws
 * on, so tuning changes rarely touch the numbers here. The ring's drawn fill and beat are checked
 * after frames have been stepped, while its price query is also asked directly between steps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "scenes/meadow/MeadowPads.h"
#include "scenes/meadow/MeadowProgress.h"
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

// The search takes in inactive objects, so a panel that is still closed is found too and the
// caller must check that it is showing. The result is null when no display has that name.
Button* PanelButton(MeadowWorld& m, const std::string& panel) {
    for (DisplayBase* d : m.w.scene().FindObjectsOfType<DisplayBase>(true))
        if (d->gameObject().name == panel) return d->gameObject().GetComponentInChildren<Button>(true);
    return nullptr;
}

// Stands on the pad of `zone` and taps its panel's button once, as a finger does.
void BuyAt(MeadowWorld& m, Component& zone, const std::string& panel) {
    const Vec3 pad = zone.transform().position();
    // The walk has two legs, first to the pad's x at z = -6 and then onto the pad. A failed ASSERT
    // leaves only this helper, not the test that called it, which is why the callers check the
    // coin counter afterwards.
    ASSERT_TRUE(m.WalkTo({pad.x, 0.f, -6.f}));
    ASSERT_TRUE(m.WalkTo(pad));
    m.w.Step(10);
    Button* button = PanelButton(m, panel);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->gameObject().activeInHierarchy()) << panel;
    ScriptedInput& s = m.input.script();
    const Vec2 at = RectTransform::Of(button->gameObject()).screenRect().center();
    // Press and release are scheduled by frame number, 8 frames apart. The 12 steps that follow
    // run past the release, so the tap is over when this returns.
    s.PointerDown(s.frame(), at);
    s.PointerUp(s.frame() + 8, at);
    m.w.Step(12);
}

TEST(MeadowPayoffTest, TheRingMeasuresTheCoinsAgainstAPrice) {
    // Shares are clamped to 0..1: 45 of 30 gives 1 and -5 of 30 gives 0. A price of 0 counts as
    // fully paid, and 1 of INT_MAX is about 5e-10, within the tolerance of 0.
    const struct {
        int coins, price;
        float share;
    } cases[] = {{0, 30, 0.f},  {15, 30, 0.5f}, {30, 30, 1.f},         {45, 30, 1.f},
                 {-5, 30, 0.f}, {7, 0, 1.f},    {INT_MAX, INT_MAX, 1.f}, {1, INT_MAX, 0.f}};
    for (const auto& c : cases)
        EXPECT_NEAR(PurchaseRing::Fraction(c.coins, c.price), c.share, 1e-6f) << c.coins << " of " << c.price;
}

// The ring round the coin counter follows the real counters and prices: half full with half
// the cheapest price (the shaving machine's first upgrade), full, green and beating once a sale
// pays for it, and after the upgrade it measures the coins left against the next cheapest
// thing, the sheep, and stops beating.
TEST(MeadowPayoffTest, TheRingFillsTowardsTheCheapestPurchaseAndFollowsAPurchase) {
    // The 15 coins must stay below the machine's first price, and the 10 wool must sell for enough
    // to reach it, or the two halves of the test lose their meaning.
    MeadowWorld m([](SaveStore& s) {
        s.SetInt("coins", 15);
        s.SetInt("wool", 10);
    });
    auto* ring = m.Find<PurchaseRing>();
    ASSERT_NE(ring, nullptr);
    auto* herd = m.Find<SheepManager>();
    auto* machine = m.Find<ShavingMachine>();
    UpgradeableObject* machineLevel = machine->gameObject().GetComponent<UpgradeableObject>();
    UpgradeableObject* houseLevel = m.Find<House>()->gameObject().GetComponent<UpgradeableObject>();
    ASSERT_NE(machineLevel, nullptr);
    ASSERT_NE(houseLevel, nullptr);
    const int machinePrice = machineLevel->currentUpgradeCost();
    // The machine has to be strictly the cheapest at the start, since the checks below take its
    // price as the ring's target.
    ASSERT_LT(machinePrice, herd->SheepCostCount());
    ASSERT_LT(machinePrice, houseLevel->currentUpgradeCost());

    m.input.Tap({270.f, 300.f});
    m.w.Advance(1.0);
    int price = 0;
    ASSERT_TRUE(ring->CheapestPrice(price));
    EXPECT_EQ(price, machinePrice);
    EXPECT_NEAR(ring->fraction(), 15.f / static_cast<float>(machinePrice), 1e-4f);
    EXPECT_NEAR(ring->fill->fillAmount, ring->fraction(), 1e-3f) << "the ring shows what it measures";
    EXPECT_FALSE(ring->affordable());
    EXPECT_FALSE(ring->beating());

    BuyAt(m, *m.Find<WoolStore>(), "Wool Store Panel");
    // The balance is read after the sale rather than worked out, so the test does not depend on
    // what wool sells for.
    const int coins = m.shepherd().coinDisplay->value();
    ASSERT_GE(coins, machinePrice) << "the sale pays for the upgrade";
    m.w.Advance(1.0);
    EXPECT_FLOAT_EQ(ring->fraction(), 1.f);
    EXPECT_FLOAT_EQ(ring->fill->fillAmount, 1.f);
    EXPECT_TRUE(ring->affordable());
    EXPECT_TRUE(ring->beating());

    BuyAt(m, *machine, "Shaving Machine Panel");
    // An exact difference shows that one tap bought one upgrade.
    ASSERT_EQ(m.shepherd().coinDisplay->value(), coins - machinePrice);
    m.w.Step(2);
    ASSERT_TRUE(ring->CheapestPrice(price));
    // All three prices are read again because the upgrade changed the machine's own.
    EXPECT_EQ(price, std::min({herd->SheepCostCount(), houseLevel->currentUpgradeCost(), machineLevel->currentUpgradeCost()}));
    EXPECT_NE(price, machinePrice);
    EXPECT_NEAR(ring->fraction(), static_cast<float>(coins - machinePrice) / static_cast<float>(price), 1e-4f);
    EXPECT_NEAR(ring->fill->fillAmount, ring->fraction(), 1e-3f) << "a purchase empties the ring at once";
    EXPECT_FALSE(ring->beating());
    // A beat that stops must also leave the ring at its resting size, not partway through a pulse.
    EXPECT_FLOAT_EQ(ring->beat->localScale().x, 1.f);
}

// Levels at their top sell nothing more, so a full herd and a topped house leave the machine
// as the only thing on offer.
TEST(MeadowPayoffTest, ALevelAtItsTopIsNotOnOffer) {
    MeadowWorld m([](SaveStore& s) { s.SetInt("coins", 0); });
    auto* ring = m.Find<PurchaseRing>();
    ASSERT_NE(ring, nullptr);
    auto* herd = m.Find<SheepManager>();
    UpgradeableObject* house = m.Find<House>()->gameObject().GetComponent<UpgradeableObject>();
    UpgradeableObject* machine = m.Find<ShavingMachine>()->gameObject().GetComponent<UpgradeableObject>();
    // Lowering each limit to the present value tops things out without buying anything. The query
    // below runs with no step in between, so it has to read the limits live.
    herd->_maxSheep = herd->SheepCount();
    house->_maxLevel = house->level();
    int price = 0;
    ASSERT_TRUE(ring->CheapestPrice(price));
    EXPECT_EQ(price, machine->currentUpgradeCost());
    machine->_maxLevel = machine->level();
    // With nothing left to sell the query returns false, and the ring must then read empty, unlike
    // a price of 0, which counts as full.
    EXPECT_FALSE(ring->CheapestPrice(price));
    m.w.Step(2);
    EXPECT_FLOAT_EQ(ring->fraction(), 0.f);
    EXPECT_FALSE(ring->affordable());
}

// Every pad carries the picture and the word of what it does, lying face up on the pad,
// above its sand, where the camera sees its face.
TEST(MeadowPayoffTest, EveryPadCarriesItsIcon) {
    MeadowWorld m;
    m.input.Tap({270.f, 300.f});
    m.w.Step(3);
    const struct {
        const char* zone;
        PadAction action;
    } pads[] = {{"House Zone", PadAction::GrowHouse},
                {"Sheep Store Zone", PadAction::BuySheep},
                {"Shaving Machine Zone", PadAction::Collect},
                {"Wool Store Zone", PadAction::Sell}};
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    for (const auto& p : pads) {
        SCOPED_TRACE(p.zone);
        GameObject* zone = m.w.scene().Find(p.zone);
        ASSERT_NE(zone, nullptr);
        const Vec3 at = zone->transform().position();
        // Icons are told apart by place, not name: the match is on x and z within 0.05 of the
        // pad's centre, and height is left to the checks below.
        Canvas* icon = nullptr;
        for (Canvas* c : m.w.scene().FindObjectsOfType<Canvas>())
            if (c->gameObject().name == "Pad Icon" && Vec2(c->transform().position().x - at.x, c->transform().position().z - at.z).magnitude() < 0.05f)
                icon = c;
        ASSERT_NE(icon, nullptr);
        EXPECT_GT(icon->transform().position().y, 0.05f) << "above the pad's sand";
        EXPECT_LT(icon->transform().position().y, 0.2f);
        // A canvas is seen by looking along its forward axis, so forward pointing straight down
        // means the picture faces up. The dot product below then asks that the camera look within
        // about 72 degrees of that axis.
        EXPECT_NEAR(icon->transform().forward().y, -1.f, 1e-4f) << "lying face up";
        EXPECT_GT(Vec3::Dot(cam->transform().forward(), icon->transform().forward()), 0.3f) << "its face to the camera";
        Text* word = icon->gameObject().GetComponentInChildren<Text>();
        ASSERT_NE(word, nullptr);
        EXPECT_EQ(word->text, PadWord(p.action));
        int pictures = 0;
        std::vector<Image*> images;
        icon->gameObject().GetComponentsInChildren<Image>(images);
        // Only images that have a sprite are counted, so plain coloured shapes do not pass for
        // pictures.
        for (Image* img : images) pictures += img->sprite != nullptr;
        EXPECT_GE(pictures, 2);
    }
}

} // namespace
} // namespace meadow
