/*
 * Checks every easing curve against a table of hand-worked values, and the lookup of curves by
 * name. The table drives the first test, which samples each curve at its ends, at two points
 * between and outside its range, then takes its name to the curve and back. The second test feeds
 * loosely written and wrong names to the same lookup.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/tween/Ease.h"

namespace meadow {
namespace {

// One row per curve. A new Ease needs a row here, or the count at the end of the first test fails.
struct EaseCase {
    Ease ease;
    const char* name;
    float quarter;  // at 0.25
    // Useful when adding rows: InOut curves give 0.5 here, and the values of an In and Out pair
    // add up to 1, as in -0.0876975 + 1.0876975 for Back.
    float half;     // at 0.5
};

// Hand-worked from the standard curves (c1 = 1.70158, c2 = c1 * 1.525, c3 = c1 + 1,
// elastic periods 2pi/3 and 2pi/4.5, bounce n = 7.5625, d = 2.75).
const EaseCase kCases[] = {
    {Ease::Linear, "Linear", 0.25f, 0.5f},
    {Ease::InSine, "InSine", 0.0761205f, 0.2928932f},         // 1 - cos(pi/8), 1 - cos(pi/4)
    {Ease::OutSine, "OutSine", 0.3826834f, 0.7071068f},       // sin(pi/8), sin(pi/4)
    {Ease::InOutSine, "InOutSine", 0.1464466f, 0.5f},         // (1 - cos(pi/4)) / 2
    {Ease::InQuad, "InQuad", 0.0625f, 0.25f},
    {Ease::OutQuad, "OutQuad", 0.4375f, 0.75f},
    {Ease::InOutQuad, "InOutQuad", 0.125f, 0.5f},             // 2 t^2
    {Ease::InCubic, "InCubic", 0.015625f, 0.125f},
    {Ease::OutCubic, "OutCubic", 0.578125f, 0.875f},          // 1 - 0.75^3
    {Ease::InOutCubic, "InOutCubic", 0.0625f, 0.5f},          // 4 t^3
    {Ease::InQuart, "InQuart", 0.00390625f, 0.0625f},
    {Ease::OutQuart, "OutQuart", 0.68359375f, 0.9375f},
    {Ease::InOutQuart, "InOutQuart", 0.03125f, 0.5f},         // 8 t^4
    {Ease::InQuint, "InQuint", 0.0009765625f, 0.03125f},
    {Ease::OutQuint, "OutQuint", 0.7626953f, 0.96875f},
    {Ease::InOutQuint, "InOutQuint", 0.015625f, 0.5f},        // 16 t^5
    {Ease::InExpo, "InExpo", 0.0055243f, 0.03125f},           // 2^-7.5, 2^-5
    {Ease::OutExpo, "OutExpo", 0.8232233f, 0.96875f},         // 1 - 2^-2.5, 1 - 2^-5
    {Ease::InOutExpo, "InOutExpo", 0.015625f, 0.5f},          // 2^-5 / 2
    {Ease::InCirc, "InCirc", 0.0317542f, 0.1339746f},         // 1 - sqrt(1 - t^2)
    {Ease::OutCirc, "OutCirc", 0.6614378f, 0.8660254f},       // sqrt(1 - (t - 1)^2)
    {Ease::InOutCirc, "InOutCirc", 0.0669873f, 0.5f},         // (1 - sqrt(0.75)) / 2
    {Ease::InBack, "InBack", -0.0641366f, -0.0876975f},       // c3 t^3 - c1 t^2
    {Ease::OutBack, "OutBack", 0.8174097f, 1.0876975f},       // 1 + c3 (t-1)^3 + c1 (t-1)^2
    {Ease::InOutBack, "InOutBack", -0.0996818f, 0.5f},        // (2t)^2 ((c2+1) 2t - c2) / 2
    {Ease::InElastic, "InElastic", -0.0055243f, -0.015625f},  // -2^-7.5 sin(-5.5pi), -2^-5 sin(30 deg)
    {Ease::OutElastic, "OutElastic", 0.9116117f, 1.015625f},  // 1 + 2^-2.5 sin(210 deg), 1 + 2^-5 sin(150 deg)
    {Ease::InOutElastic, "InOutElastic", 0.0119694f, 0.5f},   // -2^-5 sin(230 deg) / 2; 1 + sin(-pi/2) / 2
    {Ease::InBounce, "InBounce", 0.02734375f, 0.234375f},     // 1 - OutBounce(1 - t)
    {Ease::OutBounce, "OutBounce", 0.47265625f, 0.765625f},   // n t^2; n (t - 1.5/d)^2 + 0.75
    {Ease::InOutBounce, "InOutBounce", 0.1171875f, 0.5f},     // (1 - OutBounce(0.5)) / 2
};

TEST(EaseTest, EveryCurveHasItsStandardValuesAndName) {
    // A set, so a curve entered twice counts once and cannot hide a missing one.
    std::set<Ease> seen;
    for (const EaseCase& c : kCases) {
        SCOPED_TRACE(c.name);
        seen.insert(c.ease);
        // The ends are compared exactly, unlike the points between, so that an eased value starts
        // and lands on its targets without a rounding error.
        EXPECT_EQ(EaseValue(c.ease, 0.f), 0.f);
        // InBounce shows how a row is worked: OutBounce(0.75) is 7.5625 * (0.75 - 2.25/2.75)^2 +
        // 0.9375 = 0.97265625, and 1 minus that is 0.02734375.
        EXPECT_NEAR(EaseValue(c.ease, 0.25f), c.quarter, 2e-6f);
        EXPECT_NEAR(EaseValue(c.ease, 0.5f), c.half, 2e-6f);
        EXPECT_EQ(EaseValue(c.ease, 1.f), 1.f);
        // Progress outside 0..1 holds at the ends.
        EXPECT_EQ(EaseValue(c.ease, -0.5f), 0.f);
        EXPECT_EQ(EaseValue(c.ease, 1.5f), 1.f);
        EXPECT_EQ(EaseName(c.ease), c.name);
        auto byName = EaseFromName(c.name);
        // Must stop the test here, because reading an empty optional below would be undefined.
        ASSERT_TRUE(byName.has_value());
        EXPECT_EQ(*byName, c.ease);
    }
    EXPECT_EQ(static_cast<int>(seen.size()), kEaseCount);
}

TEST(EaseTest, NamesAreFoundWhateverTheCaseAndSeparators) {
    struct Typed {
        const char* text;
        std::optional<Ease> expected;
    };
    // Case, dashes, underscores and spaces are ignored, but what remains must match a whole name:
    // a fragment such as "Expo" or an extra letter gives no curve.
    const Typed cases[] = {
        {"in-expo", Ease::InExpo},     {"OUT_EXPO", Ease::OutExpo},  {"inoutsine", Ease::InOutSine},
        {"In Out Back", Ease::InOutBack}, {"linear", Ease::Linear},  {"OutQuad", Ease::OutQuad},
        {"", std::nullopt},            {"InExpoX", std::nullopt},    {"Expo", std::nullopt},
        {"InOut", std::nullopt},       {"Out-Quadd", std::nullopt},
    };
    for (const Typed& c : cases) {
        SCOPED_TRACE(c.text);
        // Comparing the optionals themselves lets found and not-found cases share one check.
        EXPECT_EQ(EaseFromName(c.text), c.expected);
    }
}

} // namespace
} // namespace meadow
