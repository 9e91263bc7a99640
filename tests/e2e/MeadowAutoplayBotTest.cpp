#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Button.h"
#include "scenes/MeadowAutoplay.h"
#include "src/game/GameStats.h"
#include "src/misc/HapticManager.h"
#include "tests/e2e/MeadowTestKit.h"

namespace meadow {
namespace {

using test::MeadowWorld;

MeadowAutoplay* AddBot(MeadowWorld& m) { return m.w.Create("Bot")->AddComponent<MeadowAutoplay>(); }

Button* ButtonNamed(MeadowWorld& m, const std::string& name) {
    for (Button* b : m.w.scene().FindObjectsOfType<Button>(true))
        if (b->gameObject().name == name) return b;
    return nullptr;
}

// From a fresh install the player gets past the title, flips the vibration switch once and
// keeps it so, walks the shepherd with the finger, and has a sheep shorn within the minute.
TEST(MeadowAutoplayBotTest, AMinuteFromAFreshInstallThroughTheFingerAlone) {
    MeadowWorld m;
    GameStats::Reset();
    const Vec3 start = m.shepherdAt();
    AddBot(m);
    m.w.Advance(60.0);
    EXPECT_FALSE(MeadowWorld::Shown(m.ui().mainMenu));
    EXPECT_TRUE(m.game().gameOn());
    auto* haptics = m.Find<HapticManager>();
    ASSERT_NE(haptics, nullptr);
    EXPECT_FALSE(haptics->isOn());
    EXPECT_EQ(m.w.saves().GetInt("vibration_on", 1), 0);
    EXPECT_GT((m.shepherdAt() - start).magnitude(), 1.f);
    EXPECT_GE(GameStats::current().sheepShorn, 1);
}

TEST(MeadowAutoplayBotTest, AnEndedDayIsPlayedAgain) {
    MeadowWorld m;
    AddBot(m);
    m.w.Advance(3.0);
    ASSERT_TRUE(m.game().gameOn());
    Button* end = ButtonNamed(m, "End Day Button");
    ASSERT_NE(end, nullptr);
    end->Click();
    ASSERT_FALSE(m.game().gameOn());
    m.w.Advance(4.0);
    EXPECT_TRUE(m.game().gameOn());
    EXPECT_FALSE(MeadowWorld::Shown(m.ui().endGameMenu));
    EXPECT_FALSE(MeadowWorld::Shown(m.ui().mainMenu));
}

}  // namespace
}  // namespace meadow
