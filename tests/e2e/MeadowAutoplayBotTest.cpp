#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "scenes/autoplay/MeadowAutoplay.h"
#include "scenes/meadow/MeadowBehaviours.h"
#include "src/game/GameStats.h"
#include "src/herd/Sheep.h"
#include "src/herd/SheepManager.h"
#include "src/land/House.h"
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

namespace meadow {
namespace {

// Three minutes of play with a herd of twenty, sampled every second: every sheep on the
// meadow stands inside the fence, shorn ones thrown back from the machines included, and
// the herd keeps its sheep apart rather than piled into one another or into the shepherd.
TEST(MeadowHerdPlacementTest, SheepStayInsideTheFenceAndApart) {
    // A sheep nearer the fence than this has its head through the rails; two nearer each
    // other than this stand in one another.
    constexpr float kClear = 0.4f;
    constexpr float kApart = 0.45f;
    test::MeadowWorld m([](SaveStore& s) { s.SetInt("sheep", 20); });
    m.w.Create("Bot")->AddComponent<MeadowAutoplay>();
    auto* house = m.Find<House>();
    auto* herd = m.Find<SheepManager>();
    ASSERT_NE(house, nullptr);
    int outside = 0, piled = 0, onHim = 0, samples = 0;
    std::string where;
    for (int second = 0; second < 180; ++second) {
        m.w.Advance(1.0);
        const Vec2 land = house->landSize();
        std::vector<Vec2> at;
        for (const Ref<Sheep>& s : herd->sheep()) {
            if (!s || !s->gameObject().activeInHierarchy()) continue;
            const Vec3 p = s->transform().position();
            at.push_back({p.x, p.z});
            ++samples;
            if (std::fabs(p.x) > land.x * 0.5f - kClear || p.z > -kClear || p.z < -land.y + kClear) {
                ++outside;
                if (where.empty()) where = std::to_string(p.x) + ", " + std::to_string(p.z);
            }
        }
        for (std::size_t i = 0; i < at.size(); ++i)
            for (std::size_t j = i + 1; j < at.size(); ++j) piled += (at[i] - at[j]).magnitude() < kApart;
        const Vec3 him = m.shepherdAt();
        for (const Vec2& p : at) onHim += (p - Vec2(him.x, him.z)).magnitude() < kApart;
    }
    EXPECT_GT(samples, 0);
    EXPECT_EQ(outside, 0) << "first seen at " << where;
    EXPECT_EQ(piled, 0);
    EXPECT_EQ(onHim, 0) << "sheep inside the shepherd";
}

// Where a sheep that came down off the meadow is put back: the nearest point inside.
TEST(MeadowHerdPlacementTest, ASheepOffTheMeadowGoesToTheNearestPointInside) {
    struct Case {
        Vec3 at, expected;
    };
    const Vec2 land{18.f, 22.f};
    const std::vector<Case> cases = {
        {{2.f, 0.f, -5.f}, {2.f, 0.f, -5.f}},         // inside: left alone
        {{-8.7f, 0.f, 1.1f}, {-8.4f, 0.f, -0.6f}},    // beyond the far fence, by the house
        {{12.f, 0.f, -30.f}, {8.4f, 0.f, -21.4f}},    // past a near corner
    };
    for (const Case& c : cases) {
        const Vec3 in = KeepHerdInside::Inside(c.at, land, 0.6f);
        EXPECT_NEAR(in.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(in.z, c.expected.z, 1e-4f);
    }
    // A land narrower than the margins: its middle.
    EXPECT_NEAR(KeepHerdInside::Inside({3.f, 0.f, -0.2f}, {1.f, 1.f}, 0.6f).x, 0.f, 1e-4f);
    EXPECT_NEAR(KeepHerdInside::Inside({3.f, 0.f, -0.2f}, {1.f, 1.f}, 0.6f).z, -0.5f, 1e-4f);
}

}  // namespace
}  // namespace meadow
