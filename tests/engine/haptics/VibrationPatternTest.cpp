/*
 * Checks the vibration patterns of the haptic kinds as plain lists of durations, without a device.
 * The first test holds each pattern to limits on shape and length and to being unlike the others;
 * the second compares pulse counts and first buzzes. The loops cover only the kinds listed in
 * kKinds.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <set>
#include <vector>

#include "engine/haptics/Haptics.h"

namespace meadow {
namespace {

constexpr HapticKind kKinds[] = {HapticKind::Selection,   HapticKind::Success,      HapticKind::Warning,
                                 HapticKind::Failure,     HapticKind::LightImpact,  HapticKind::MediumImpact,
                                 HapticKind::HeavyImpact, HapticKind::SoftImpact};

TEST(VibrationPatternTest, EveryKindIsAShortPatternOfItsOwnThatEndsOnABuzz) {
    std::set<std::vector<int>> seen;
    for (HapticKind kind : kKinds) {
        SCOPED_TRACE(std::string(HapticKindName(kind)));
        const auto p = VibrationPattern(kind);
        ASSERT_FALSE(p.empty());
        // on, off, on, ...: an even count would end on a pause the vibrator never plays
        EXPECT_EQ(p.size() % 2, 1u);
        for (int ms : p) {
            EXPECT_GT(ms, 0);
            EXPECT_LE(ms, 100);
        }
        EXPECT_LE(std::accumulate(p.begin(), p.end(), 0), 300);
        EXPECT_TRUE(seen.insert(std::vector<int>(p.begin(), p.end())).second) << "the same pattern as another kind";
    }
}

TEST(VibrationPatternTest, TheKindsAreToldApartByFeel) {
    // Buzzes and pauses alternate and the count is odd, so n entries hold (n + 1) / 2 buzzes: 3
    // entries are 2 pulses.
    const auto pulses = [](HapticKind k) { return (VibrationPattern(k).size() + 1) / 2; };
    const auto buzz = [](HapticKind k) { return VibrationPattern(k)[0]; };
    EXPECT_GT(pulses(HapticKind::Failure), pulses(HapticKind::Warning));
    EXPECT_GT(pulses(HapticKind::Warning), pulses(HapticKind::Selection));
    EXPECT_LT(buzz(HapticKind::LightImpact), buzz(HapticKind::MediumImpact));
    EXPECT_LT(buzz(HapticKind::MediumImpact), buzz(HapticKind::HeavyImpact));
    // Selection is in kKinds too and meets itself here, so equality has to pass.
    for (HapticKind kind : kKinds) EXPECT_LE(buzz(HapticKind::Selection), buzz(kind));
}

} // namespace
} // namespace meadow
