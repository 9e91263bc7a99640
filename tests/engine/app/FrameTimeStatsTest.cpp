#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/app/FrameTimeStats.h"

namespace meadow {
namespace {

double SortedQuantile(std::vector<float> v, double q) {
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    return v[i];
}

TEST(FrameTimeStatsTest, QuantilesAgreeWithASortedListWithinABucket) {
    std::mt19937 rng(7);
    std::lognormal_distribution<float> frame(std::log(16.f), 0.4f);
    std::vector<float> all;
    FrameTimeStats stats;
    for (int i = 0; i < 20000; ++i) {
        const float ms = frame(rng);
        all.push_back(ms);
        stats.Add(ms);
    }
    // A long spike must not move the median but must show as the largest time.
    all.push_back(900.f);
    stats.Add(900.f);

    EXPECT_EQ(stats.count(), all.size());
    EXPECT_FLOAT_EQ(stats.max(), 900.f);
    for (double q : {0.05, 0.5, 0.95, 0.99}) {
        const double exact = SortedQuantile(all, q);
        EXPECT_NEAR(stats.Quantile(q), exact, exact * 0.01) << "q = " << q;
    }
}

TEST(FrameTimeStatsTest, EdgeCases) {
    FrameTimeStats stats;
    EXPECT_EQ(stats.Quantile(0.5), 0.0);

    stats.Add(5.f);
    // One frame: every quantile is that frame, never above it.
    EXPECT_NEAR(stats.Quantile(0.0), 5.0, 0.05);
    EXPECT_LE(stats.Quantile(1.0), 5.0);

    // Zero, negative and out-of-range times are counted without breaking the order.
    stats.Add(0.f);
    stats.Add(-1.f);
    stats.Add(1e9f);
    EXPECT_EQ(stats.count(), 4u);
    EXPECT_LT(stats.Quantile(0.0), 0.01);
    EXPECT_FLOAT_EQ(stats.max(), 1e9f);

    stats.Clear();
    EXPECT_EQ(stats.count(), 0u);
    EXPECT_EQ(stats.max(), 0.f);
}

} // namespace
} // namespace meadow
