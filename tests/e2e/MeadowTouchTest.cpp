#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/haptics/Haptics.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "scenes/meadow/MeadowUi.h"
#include "engine/ui/Text.h"
#include "scenes/meadow/MeadowBehaviours.h"
#include "src/herd/SheepManager.h"
#include "src/herd/SheepStore.h"
#include "src/land/House.h"
#include "src/misc/HapticManager.h"
#include "src/wool/ShavingMachine.h"
#include "src/wool/WoolStore.h"
#include "tests/e2e/MeadowTestKit.h"

namespace meadow {
namespace {

using test::MeadowWorld;

template <class T>
T* Named(MeadowWorld& m, const std::string& name) {
    for (T* t : m.w.scene().FindObjectsOfType<T>(true))
        if (t->gameObject().name == name) return t;
    return nullptr;
}

bool Shown(MeadowWorld& m, const std::string& panel) {
    auto* d = Named<DisplayBase>(m, panel);
    return d && d->gameObject().activeSelf();
}

Vec2 CentreOf(Component& c) { return RectTransform::Of(c.gameObject()).screenRect().center(); }

// A finger resting on one point for `frames` frames, as a person taps.
void Press(MeadowWorld& m, Vec2 at, int frames) {
    ScriptedInput& s = m.input.script();
    s.PointerDown(s.frame(), at);
    s.PointerUp(s.frame() + frames, at);
    m.w.Step(frames + 2);
}

float Moved(Vec3 a, Vec3 b) { return Vec2(a.x - b.x, a.z - b.z).magnitude(); }

// Standing on a pad after walking there (so the stick still holds his last direction), a
// quarter-second press on the panel's button does what the button says and nothing else: the
// shepherd stays where he is, the stick never shows, and the panel stays open for the next
// tap. A press on the open meadow beside it still steers.
TEST(MeadowTouchTest, APressOnAButtonIsTheButtonsAloneAndTheMeadowStillSteers) {
    struct Case {
        const char* what;
        const char* panel;
        const char* zoneName;
        bool celebrates;
    };
    const std::vector<Case> cases = {{"buy a sheep", "Sheep Store Panel", "Sheep Store Zone", true},
                                     {"sell wool", "Wool Store Panel", "Wool Store Zone", false},
                                     {"grow the house", "House Panel", "House Zone", true},
                                     {"upgrade the machine", "Shaving Machine Panel", "Shaving Machine Zone", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeadowWorld m([](SaveStore& s) {
            s.SetInt("coins", 5000);
            s.SetInt("wool", 40);
        });
        m.input.Tap({270.f, 300.f});
        ASSERT_TRUE(m.game().gameOn());
        auto* zone = m.w.scene().Find(c.zoneName);
        ASSERT_NE(zone, nullptr);
        const Vec3 pad = zone->transform().position();
        ASSERT_TRUE(m.WalkTo({pad.x, 0.f, -6.f}));
        ASSERT_TRUE(m.WalkTo(pad));
        m.w.Step(20);
        ASSERT_TRUE(Shown(m, c.panel));
        ASSERT_NE(Joystick::moveVector, Vec2{}) << "the stick remembers a direction";

        auto* panel = Named<DisplayBase>(m, c.panel);
        Button* button = nullptr;
        for (Button* b : m.w.scene().FindObjectsOfType<Button>())
            if (b->gameObject().name == "Button" && b->transform().IsChildOf(&panel->transform())) button = b;
        ASSERT_NE(button, nullptr);
        GameObject* stick = m.Find<Joystick>()->_virtualJoystickContainer.get();
        ASSERT_NE(stick, nullptr);

        const Vec3 before = m.shepherdAt();
        const int coins = m.shepherd().coinDisplay->value();
        const int wool = m.shepherd().woolDisplay->value();
        int clicks = 0;
        button->onClick.AddListener([&] { ++clicks; });
        ScriptedInput& s = m.input.script();
        s.PointerDown(s.frame(), CentreOf(*button));
        bool stickShown = false;
        for (int i = 0; i < 15; ++i) {
            m.w.Step();
            stickShown = stickShown || stick->activeSelf();
        }
        s.PointerUp(s.frame(), CentreOf(*button));
        m.w.Step(20);
        EXPECT_EQ(clicks, 1);
        EXPECT_FALSE(stickShown);
        EXPECT_LT(Moved(m.shepherdAt(), before), 0.05f);
        EXPECT_TRUE(Shown(m, c.panel));
        EXPECT_TRUE(m.shepherd().coinDisplay->value() != coins || m.shepherd().woolDisplay->value() != wool)
            << "the button did its work";
        // A purchase or an upgrade celebrates once, with the success buzz; a sale does not.
        auto* party = zone->GetComponent<Celebration>();
        EXPECT_EQ(party != nullptr, c.celebrates);
        if (party) {
            EXPECT_EQ(party->played(), 1);
            EXPECT_GT(party->confettiAlive(), 3 * party->confettiEach) << "confetti over the building";
        }

        // The same press on the meadow walks him.
        const Vec3 still = m.shepherdAt();
        s.PointerDown(s.frame(), {270.f, 480.f});
        for (int i = 1; i <= 20; ++i) s.PointerMove(s.frame() + i, {270.f, 480.f - 4.f * static_cast<float>(i)});
        s.PointerUp(s.frame() + 21);
        m.w.Step(24);
        EXPECT_GT(Moved(m.shepherdAt(), still), 0.5f);
        EXPECT_LT(m.shepherdAt().z, still.z) << "pulled down the screen, he walks away from the buildings";
        if (party) {
            m.w.Advance(1.5);
            EXPECT_EQ(party->confettiAlive(), 0) << "the confetti has come down";
        }
    }
}

// On the title the title alone answers: a tap where the vibration switch and the end button
// lie only starts the day. Ending the day shows its figures and closes the open panel; playing
// again keeps every panel shut under the title until the day begins, and then the pad he
// still stands on opens its panel again.
TEST(MeadowTouchTest, TheTitleAndTheEndCardOwnTheScreenAndCloseEveryPanel) {
    MeadowWorld m([](SaveStore& s) { s.SetInt("coins", 1000); });
    UIManager& ui = m.ui();
    ASSERT_TRUE(MeadowWorld::Shown(ui.mainMenu));
    auto* haptics = m.Find<HapticManager>();
    const bool vibration = haptics->isOn();
    Button* end = Named<Button>(m, "End Day Button");
    Button* vibra = Named<Button>(m, "Vibration Button");
    ASSERT_NE(end, nullptr);
    ASSERT_NE(vibra, nullptr);
    Press(m, CentreOf(*end), 7);
    EXPECT_FALSE(MeadowWorld::Shown(ui.mainMenu));
    EXPECT_FALSE(MeadowWorld::Shown(ui.endGameMenu)) << "the title's tap does not end the day";
    EXPECT_TRUE(m.game().gameOn());

    // After a restart the title is back and the HUD buttons under it stay dead.
    Press(m, CentreOf(*end), 7);
    ASSERT_TRUE(MeadowWorld::Shown(ui.endGameMenu));
    Press(m, CentreOf(*Named<Button>(m, "Play Again Button")), 7);
    m.w.Advance(1.0);
    ASSERT_TRUE(MeadowWorld::Shown(ui.mainMenu));
    Press(m, CentreOf(*vibra), 7);
    EXPECT_EQ(haptics->isOn(), vibration);
    EXPECT_FALSE(MeadowWorld::Shown(ui.mainMenu));
    EXPECT_TRUE(m.game().gameOn());

    // A day with one sheep bought, ended from the pad with the panel open.
    auto* store = m.Find<SheepStore>();
    const Vec3 pad = store->transform().position();
    ASSERT_TRUE(m.WalkTo({pad.x, 0.f, -6.f}));
    ASSERT_TRUE(m.WalkTo(pad));
    m.w.Step(10);
    ASSERT_TRUE(Shown(m, "Sheep Store Panel"));
    Button* buy = nullptr;
    for (Button* b : m.w.scene().FindObjectsOfType<Button>())
        if (b->gameObject().name == "Button" && b->transform().IsChildOf(&Named<DisplayBase>(m, "Sheep Store Panel")->transform()))
            buy = b;
    ASSERT_NE(buy, nullptr);
    Press(m, CentreOf(*buy), 7);
    m.w.Advance(2.0);
    Press(m, CentreOf(*end), 7);
    ASSERT_TRUE(MeadowWorld::Shown(ui.endGameMenu));
    EXPECT_FALSE(Shown(m, "Sheep Store Panel"));
    Text* summary = Named<Text>(m, "Summary");
    ASSERT_NE(summary, nullptr);
    EXPECT_NE(summary->text.find("SHEEP BOUGHT  1"), std::string::npos) << summary->text;
    EXPECT_NE(summary->text.find("UPGRADES  0"), std::string::npos) << summary->text;
    EXPECT_NE(summary->text.find("TIME  0:"), std::string::npos) << summary->text;

    // A tap beside the card does nothing: no steering, no button.
    const Vec3 at = m.shepherdAt();
    Press(m, {20.f, 20.f}, 20);
    EXPECT_LT(Moved(m.shepherdAt(), at), 0.05f);
    EXPECT_TRUE(MeadowWorld::Shown(ui.endGameMenu));

    Press(m, CentreOf(*Named<Button>(m, "Play Again Button")), 7);
    m.w.Advance(1.0);
    EXPECT_FALSE(MeadowWorld::Shown(ui.endGameMenu));
    EXPECT_TRUE(MeadowWorld::Shown(ui.mainMenu));
    EXPECT_FALSE(Shown(m, "Sheep Store Panel")) << "no panel over the title";
    Press(m, {270.f, 300.f}, 7);
    m.w.Step(2);
    EXPECT_TRUE(m.game().gameOn());
    EXPECT_TRUE(Shown(m, "Sheep Store Panel"));
}

// A tap on a price the player cannot pay buys nothing but is answered: the button shakes
// and comes back to its place, and the phone gives the failure pattern.
TEST(MeadowTouchTest, ATapOnAGreyedOutButtonShakesItAndBuzzes) {
    MeadowWorld m([](SaveStore& s) { s.SetInt("coins", 0); });
    m.input.Tap({270.f, 300.f});
    auto* store = m.Find<SheepStore>();
    const Vec3 pad = store->transform().position();
    ASSERT_TRUE(m.WalkTo({pad.x, 0.f, -6.f}));
    ASSERT_TRUE(m.WalkTo(pad));
    m.w.Step(10);
    Button* buy = nullptr;
    for (Button* b : m.w.scene().FindObjectsOfType<Button>())
        if (b->gameObject().name == "Button" && b->transform().IsChildOf(&Named<DisplayBase>(m, "Sheep Store Panel")->transform()))
            buy = b;
    ASSERT_NE(buy, nullptr);
    ASSERT_FALSE(buy->IsInteractable());
    const int herd = m.Find<SheepManager>()->SheepCount();
    RectTransform& rt = RectTransform::Of(buy->gameObject());
    const Vec2 home = rt.anchoredPosition();
    m.w.haptics().played.clear();

    ScriptedInput& s = m.input.script();
    s.PointerDown(s.frame(), CentreOf(*buy));
    s.PointerUp(s.frame() + 7, CentreOf(*buy));
    m.w.Step(8);
    float furthest = 0.f;
    for (int i = 0; i < 10; ++i) {
        m.w.Step();
        furthest = std::max(furthest, (rt.anchoredPosition() - home).magnitude());
    }
    EXPECT_GT(furthest, 3.f) << "the button shook";
    EXPECT_EQ(m.w.haptics().played, std::vector<HapticKind>{HapticKind::Failure});
    m.w.Advance(1.0);
    EXPECT_LT((rt.anchoredPosition() - home).magnitude(), 1e-3f) << "and is back in its place";
    EXPECT_EQ(m.Find<SheepManager>()->SheepCount(), herd);
}

// Escape (the back key) stops the day under a pause screen, and a tap goes on; the title
// ignores it.
TEST(MeadowTouchTest, EscapePausesTheDayAndATapGoesOn) {
    MeadowWorld m;
    ScriptedInput& s = m.input.script();
    s.KeyPress(s.frame(), KeyCode::Escape);
    m.w.Step(3);
    EXPECT_FALSE(Shown(m, "Pause Menu")) << "not over the title";
    m.input.Tap({270.f, 300.f});
    ASSERT_TRUE(m.game().gameOn());

    s.KeyPress(s.frame(), KeyCode::Escape);
    m.w.Step(3);
    ASSERT_TRUE(Shown(m, "Pause Menu"));
    EXPECT_EQ(Time::timeScale(), 0.f);
    // The touch that ends the pause is the pause screen's: it walks nobody.
    const Vec3 at = m.shepherdAt();
    s.Drag(s.frame(), {270.f, 480.f}, {270.f, 300.f}, 20);
    m.w.Step(24);
    EXPECT_FALSE(Shown(m, "Pause Menu"));
    EXPECT_EQ(Time::timeScale(), 1.f);
    m.w.Step(20);
    EXPECT_LT(Moved(m.shepherdAt(), at), 0.01f);

    s.KeyPress(s.frame(), KeyCode::Escape);
    m.w.Step(3);
    s.KeyPress(s.frame(), KeyCode::Escape);
    m.w.Step(3);
    EXPECT_FALSE(Shown(m, "Pause Menu"));
    EXPECT_EQ(Time::timeScale(), 1.f);
}

// Selling pays off on the screen: coins fly from the shepherd into the coin counter, which
// pulses and settles back to its size; the icons are gone once they have arrived.
TEST(MeadowTouchTest, ASaleFliesCoinsIntoTheirCounterAndPulsesIt) {
    MeadowWorld m([](SaveStore& s) { s.SetInt("wool", 20); });
    m.input.Tap({270.f, 300.f});
    auto* store = m.Find<WoolStore>();
    const Vec3 pad = store->transform().position();
    ASSERT_TRUE(m.WalkTo({pad.x, 0.f, -6.f}));
    ASSERT_TRUE(m.WalkTo(pad));
    m.w.Step(10);
    Button* sell = nullptr;
    for (Button* b : m.w.scene().FindObjectsOfType<Button>())
        if (b->gameObject().name == "Button" && b->transform().IsChildOf(&Named<DisplayBase>(m, "Wool Store Panel")->transform()))
            sell = b;
    ASSERT_NE(sell, nullptr);
    auto* pulse = m.shepherd().coinDisplay->gameObject().GetComponent<CounterPulse>();
    ASSERT_NE(pulse, nullptr);
    const int before = pulse->pulses();
    const int coins = m.shepherd().coinDisplay->value();
    auto flying = [&] {
        int n = 0;
        for (Image* i : m.w.scene().FindObjectsOfType<Image>())  // active ones only
            n += i->gameObject().name == "Flying Icon";
        return n;
    };
    Press(m, CentreOf(*sell), 7);
    ASSERT_GT(m.shepherd().coinDisplay->value(), coins);
    EXPECT_EQ(pulse->pulses(), before + 1);
    EXPECT_EQ(flying(), 3);
    m.w.Advance(1.5);
    EXPECT_EQ(flying(), 0);
    EXPECT_FLOAT_EQ(pulse->gameObject().transform().localScale().x, 1.f);
}

TEST(MeadowTouchTest, TheDaySummaryReadsPlainFigures) {
    GameStats::Tally day;
    day.woolCollected = 2147483647;
    day.coinsEarned = 31;
    day.sheepBought = 2;
    day.upgrades = 3;
    EXPECT_EQ(DaySummary::Describe(125.7, day),
              "TIME  2:05\nWOOL SHORN  2147483647\nCOINS EARNED  31\nSHEEP BOUGHT  2\nUPGRADES  3");
    EXPECT_EQ(DaySummary::Describe(-1.0, GameStats::Tally{}).substr(0, 10), "TIME  0:00");
}

} // namespace
} // namespace meadow
