/*
 * Checks a frame rate overlay and a timed release of pool memory, both driven by TestWorld frames
 * of fixed length. The overlay smooths the real frame time and turns it into text; the collector
 * calls a static hook, which the fixture replaces to note the times.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/time/Time.h"
#include "engine/ui/Gui.h"
#include "src/misc/FPSDisplay.h"
#include "src/misc/GCCollectCall.h"
#include "tests/support/ScopedScreenSize.h"
#include "tests/support/TestWorld.h"

namespace meadow::test {
namespace {

// Each frame moves deltaTime, which starts at 0, a tenth of the way to the frame time. One frame
// gives 1/600, shown as 600; after 22 frames 1 - 0.9^22 is about 0.90, so the rate reads 60 /
// 0.90, or 67.
TEST(FPSDisplay, StartsNearTenTimesTheRateAndSettlesWithinElevenPercentAfterTwentyTwoFrames) {
    TestWorld w(1.f / 60.f);
    ScopedScreenSize screen(1080, 1920);
    Time::SetTimeScale(0.25f);  // the overlay measures real frames
    auto* fps = w.Create("fps")->AddComponent<FPSDisplay>();
    Gui::Reset();
    w.Step(1);
    EXPECT_EQ(fps->Text(), "600");
    ASSERT_EQ(Gui::lastFrame().size(), 1u);
    const GuiLabel& label = Gui::lastFrame().back();
    EXPECT_EQ(label.text, "600");
    // 2 % of 1920, truncated: 38.
    EXPECT_EQ(label.rect, Rect(20.f, 20.f, 1080.f, 38.f));
    EXPECT_EQ(label.style.fontSize, 38.f);
    EXPECT_TRUE(label.style.bold);
    EXPECT_EQ(label.style.color, Rgba::white());
    EXPECT_EQ(label.style.alignment, TextAnchor::UpperLeft);

    w.Step(21);
    const float shown = 1.f / fps->deltaTime;
    EXPECT_GT(shown, 60.f * 1.10f);  // still settling
    EXPECT_LT(shown, 60.f * 1.11f);
    EXPECT_EQ(fps->Text(), "67");
    w.Step(100);
    EXPECT_EQ(fps->Text(), "60");
}

TEST(FPSDisplay, FontSizeIsTwoPercentOfTheScreenHeightTruncated) {
    const std::vector<std::pair<int, int>> cases = {{1920, 38}, {960, 19}, {1000, 20}, {49, 0}, {1, 0}};
    for (auto [height, size] : cases) EXPECT_EQ(FPSDisplay::FontSizeFor(height), size) << height;
}

TEST(FPSDisplay, AFrameOfNoLengthShowsZeroNotInfinity) {
    FPSDisplay fps;
    EXPECT_EQ(fps.Text(), "0");
}

class GCCollectCallTest : public ::testing::Test {
protected:
    void SetUp() override {
        GCCollectCall::releasePoolMemory = [this] { times.push_back(Time::timeAsDouble()); };
    }
    // The hook is static and captures this fixture, so it has to be cleared before the fixture
    // goes.
    void TearDown() override { GCCollectCall::releasePoolMemory = nullptr; }
    std::vector<double> times;
};

// 59 + 182 = 241 s, so calls fall at 60, 120, 180 and 240.
TEST_F(GCCollectCallTest, CollectsEverySixtySecondsTheFirstTimeAtSixty) {
    TestWorld w(0.25f);
    w.Create("gc")->AddComponent<GCCollectCall>();
    w.Advance(59.0);
    EXPECT_TRUE(times.empty());
    w.Advance(182.0);
    ASSERT_EQ(times.size(), 4u);
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], 60.0 * static_cast<double>(i + 1), 1e-6);
}

TEST_F(GCCollectCallTest, StopsWithItsObjectAndRunsWithoutAPool) {
    TestWorld w(0.25f);
    GameObject* gc = w.Create("gc");
    gc->AddComponent<GCCollectCall>();
    w.Advance(61.0);
    ASSERT_EQ(times.size(), 1u);
    w.scene().Destroy(gc);
    w.Advance(120.0);
    EXPECT_EQ(times.size(), 1u);

    GCCollectCall::releasePoolMemory = nullptr;
    // With the hook null the call must simply return; not crashing is the check.
    w.Create("gc again")->AddComponent<GCCollectCall>()->CollectGarbage();
}

} // namespace
} // namespace meadow::test
