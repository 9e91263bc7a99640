#include <gtest/gtest.h>

#include "engine/render/Quality.h"

namespace meadow {
namespace {

// A device's frame time at each tier (low, medium, high), with a little jitter.
struct Device {
    const char* name;
    double ms[3];
    QualityTier settles;
};

// Auto climbs while frames run well under the budget, steps down while over it, and on a
// device whose frame straddles the budget between two tiers it settles instead of swinging.
TEST(QualityGovernor, SettlesOnTheHighestTierTheDeviceHoldsAndStaysThere) {
    const Device devices[] = {
        {"fast", {4.0, 6.0, 8.0}, QualityTier::High},
        {"slow", {14.0, 24.0, 40.0}, QualityTier::Low},
        {"too slow for any", {30.0, 45.0, 60.0}, QualityTier::Low},
        {"holds medium", {7.0, 15.0, 22.0}, QualityTier::Medium},
        // High runs just over the budget, medium well under it: it tries high, drops, may try
        // once more, then stays at medium.
        {"straddles high", {5.0, 9.0, 17.8}, QualityTier::Medium},
    };
    for (const Device& d : devices) {
        QualityGovernor g(QualityTier::Medium);
        int changesAfterSettling = 0;
        for (int frame = 0; frame < 20000; ++frame) {
            const double jitter = (frame % 7) * 0.05;
            const int before = g.changes();
            g.AddFrame(d.ms[static_cast<int>(g.tier())] + jitter);
            if (frame > 5000) changesAfterSettling += g.changes() - before;
        }
        EXPECT_EQ(g.tier(), d.settles) << d.name;
        EXPECT_EQ(changesAfterSettling, 0) << d.name;
        EXPECT_LE(g.changes(), 4) << d.name;
    }
}

// A device too slow for the starting tier leaves it within its first half second.
TEST(QualityGovernor, ASlowDeviceLeavesTheStartingTierWithinHalfASecond) {
    QualityGovernor g(QualityTier::Medium);
    int frame = 0;
    while (g.tier() == QualityTier::Medium && frame < 1000) {
        g.AddFrame(30.0);
        ++frame;
    }
    EXPECT_EQ(g.tier(), QualityTier::Low);
    EXPECT_LE(frame, 30);
}

// The game's start: a few fast frames behind the loading cover, one frame that compiles the
// shaders, then frames far over the budget. The tier goes within a few of those, not at the
// end of the first window; frames near the budget still wait for a whole window.
TEST(QualityGovernor, FramesFarOverTheBudgetLeaveTheTierWithinAFewFrames) {
    QualityGovernor g(QualityTier::Medium);
    for (int frame = 0; frame < 11; ++frame) g.AddFrame(7.0);
    g.AddFrame(200.0);
    int slow = 0;
    while (g.tier() == QualityTier::Medium && slow < 100) {
        g.AddFrame(30.0);
        ++slow;
    }
    EXPECT_EQ(g.tier(), QualityTier::Low);
    EXPECT_LE(slow, 8);

    QualityGovernor near(QualityTier::High);
    for (int frame = 0; frame < 29; ++frame) near.AddFrame(frame % 2 ? 24.0 : 20.0);
    EXPECT_EQ(near.tier(), QualityTier::High);  // over, but not far over: the window decides
    near.AddFrame(20.0);
    EXPECT_EQ(near.tier(), QualityTier::Medium);
}

// A hitch of a few slow frames inside a window does not move the tier.
TEST(QualityGovernor, AFewSlowFramesDoNotStepDown) {
    QualityGovernor g(QualityTier::High);
    for (int frame = 0; frame < 3000; ++frame) g.AddFrame(frame % 30 == 0 ? 80.0 : 9.0);
    EXPECT_EQ(g.tier(), QualityTier::High);
    EXPECT_EQ(g.changes(), 0);
}

TEST(Quality, NamesParseAndFixedModesIgnoreFrameTimes) {
    EXPECT_EQ(Quality::Parse("auto"), Quality::Mode::Auto);
    EXPECT_EQ(Quality::Parse("low"), Quality::Mode::Low);
    EXPECT_FALSE(Quality::Parse("High"));
    EXPECT_FALSE(Quality::Parse(""));
    Quality::SetMode(Quality::Mode::Low);
    const auto version = Quality::version();
    for (int i = 0; i < 1000; ++i) Quality::AddFrameTime(1.0);
    EXPECT_EQ(Quality::tier(), QualityTier::Low);
    EXPECT_EQ(Quality::version(), version);
    EXPECT_STREQ(Quality::Name(Quality::tier()), "low");
    // Each tier down costs less: fewer pixels, fewer blades, a smaller shadow map.
    const QualityLevel low = Quality::LevelOf(QualityTier::Low), mid = Quality::LevelOf(QualityTier::Medium),
                       high = Quality::LevelOf(QualityTier::High);
    EXPECT_LT(mid.bladeDensity, high.bladeDensity);
    EXPECT_LT(low.renderScale, mid.renderScale);
    EXPECT_LT(mid.renderScale, high.renderScale);
    EXPECT_LT(low.bladeDensity, mid.bladeDensity);
    EXPECT_LT(low.shadowResolution, mid.shadowResolution);
    EXPECT_EQ(high.shadowResolution, 0);  // the light's own
    // The lower tiers look the shadow up once a pixel, and grow blades of fewer segments.
    EXPECT_EQ(high.shadowTaps, 4);
    EXPECT_EQ(low.shadowTaps, 1);
    EXPECT_GT(low.bladeSegments, 0);
    EXPECT_LE(low.bladeSegments, mid.bladeSegments);
    EXPECT_EQ(high.bladeSegments, 0);  // the grass's own
    Quality::SetMode(Quality::Mode::High);
}

} // namespace
} // namespace meadow
