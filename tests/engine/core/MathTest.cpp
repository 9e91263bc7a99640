/*
 * Checks vector, quaternion, box and colour arithmetic against worked values, then checks that
 * random draws keep their ranges and repeat with their seed. Where a test has a table, its loop
 * runs each row through the same checks, so a new case is usually just a new row. Rotated and
 * normalised vectors are compared within a tolerance, while sequences drawn from a repeated seed
 * must match exactly. The random state is shared through static calls, so each test that draws
 * seeds it first and does not depend on which tests ran before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Random.h"

namespace meadow {
namespace {

TEST(MathTest, NormalisingATinyVectorGivesZero) {
    struct Case {
        Vec3 v;
        Vec3 expected;
    };
    // The cut-off lies between the first and fourth rows: a length of 1e-5 gives zero, while 2e-5
    // is scaled up to a full unit. The second row has a length of about 7.1e-6, so it gives zero
    // as well.
    const Case cases[] = {
        {{0.00001f, 0.f, 0.f}, {0.f, 0.f, 0.f}},
        {{0.000005f, 0.000005f, 0.f}, {0.f, 0.f, 0.f}},
        {{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}},
        {{0.00002f, 0.f, 0.f}, {1.f, 0.f, 0.f}},
        {{3.f, 0.f, 4.f}, {0.6f, 0.f, 0.8f}},
    };
    for (const Case& c : cases) {
        Vec3 n = c.v.normalized();
        EXPECT_NEAR(n.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(n.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(n.z, c.expected.z, 1e-5f);
        // The 2D vector reuses the table by taking x and z. That works only because y is zero in
        // every row with a non-zero result; a row such as (3, 4, 0) would need its own 2D
        // expectation.
        Vec2 n2 = Vec2(c.v.x, c.v.z).normalized();
        EXPECT_NEAR(n2.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(n2.y, c.expected.z, 1e-5f);
    }
}

TEST(MathTest, Vec2EqualityIsWithinASquaredDistanceOf1e10) {
    Vec2 a{1.f, 2.f};
    EXPECT_TRUE(a == Vec2(1.f + 5e-6f, 2.f));    // squared distance 2.5e-11
    EXPECT_FALSE(a == Vec2(1.f + 2e-5f, 2.f));   // squared distance 4e-10
    EXPECT_TRUE(a != Vec2(1.f, 2.001f));
    EXPECT_TRUE(Vec2(0.f, 0.f) == Vec2(-7e-6f, 0.f));
}

void ExpectVecNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(MathTest, EulerDegreesTurnAsExpected) {
    struct Case {
        Vec3 euler;
        Vec3 in;
        Vec3 out;
    };
    // These rows fix the sign conventions: positive yaw turns forward to the right, positive pitch
    // tips it down, and positive roll lifts right towards up.
    const Case cases[] = {
        {{0, 90, 0}, Vec3::forward(), Vec3::right()},
        {{0, -90, 0}, Vec3::forward(), Vec3::left()},
        {{90, 0, 0}, Vec3::forward(), Vec3::down()},
        {{0, 0, 90}, Vec3::right(), Vec3::up()},
        {{0, 180, 0}, Vec3::right(), Vec3::left()},
        // z first, then x, then y: the roll does not disturb where forward points.
        {{30, 90, 45}, Vec3::forward(), Vec3(std::cos(30 * math::kDeg2Rad), -std::sin(30 * math::kDeg2Rad), 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.euler.x << "," << c.euler.y << "," << c.euler.z);
        ExpectVecNear(Quat::Euler(c.euler) * c.in, c.out);
    }
}

TEST(MathTest, EulerAnglesRoundTrip) {
    const Vec3 angles[] = {{10, 20, 30}, {0, 270, 0}, {45, 0, 0}, {350, 100, 5}};
    for (Vec3 e : angles) {
        Quat q = Quat::Euler(e);
        Quat back = Quat::Euler(q.eulerAngles());
        // Rotations are compared, not angles, because different triples can name one turn: a yaw
        // of 270 is also a yaw of -90.
        EXPECT_TRUE(back == q) << e.x << "," << e.y << "," << e.z;
    }
}

TEST(MathTest, LookRotationFacesTheDirectionWithWorldUp) {
    const Vec3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {1, 1, 1}, {-2, 0.5f, 3}};
    for (Vec3 d : dirs) {
        Quat q = Quat::LookRotation(d);
        ExpectVecNear(q * Vec3::forward(), d.normalized());
        // The right vector stays level: no roll.
        EXPECT_NEAR((q * Vec3::right()).y, 0.f, 1e-5f);
        // An upside-down frame would have a level right vector too, so up must be checked
        // separately.
        EXPECT_GT((q * Vec3::up()).y, 0.f);
    }
    EXPECT_TRUE(Quat::LookRotation(Vec3::zero()) == Quat::identity());
    // Straight up still gives a valid rotation.
    ExpectVecNear(Quat::LookRotation(Vec3::up()) * Vec3::forward(), Vec3::up());
}

TEST(MathTest, QuatLerpBlendsTheShortWayAndClamps) {
    const Quat a = Quat::Euler(0.f, 10.f, 0.f);
    const Quat b = Quat::Euler(0.f, 170.f, 0.f);
    const Quat flipped{-b.x, -b.y, -b.z, -b.w};  // the same rotation as b
    struct Case {
        const char* name;
        Quat to;
        float t;
        float expectedYaw;
    };
    const Case cases[] = {
        {"start", b, 0.f, 10.f},
        {"halfway is the bisector", b, 0.5f, 90.f},
        {"end", b, 1.f, 170.f},
        {"t above 1 clamps", b, 3.f, 170.f},
        {"t below 0 clamps", b, -2.f, 10.f},
        {"negated target still goes the short way", flipped, 0.5f, 90.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quat q = Quat::Lerp(a, c.to, c.t);
        // Blending components shortens a quaternion: halfway between these two, 160 degrees apart,
        // the raw length is about 0.77. The result must be scaled back to unit length.
        EXPECT_NEAR(Quat::Dot(q, q), 1.f, 1e-5f);
        EXPECT_NEAR(Quat::Angle(q, Quat::Euler(0.f, c.expectedYaw, 0.f)), 0.f, 0.05f);
    }
    // Unlike Slerp, the turn is not even over t: a quarter of the way in, a 160 degree blend
    // has covered less than a quarter of the angle.
    const float quarter = Quat::Angle(a, Quat::Lerp(a, b, 0.25f));
    // Worked by hand, the blend at a quarter has turned about 34.5 degrees, against the 40 that
    // Slerp gives below.
    EXPECT_LT(quarter, 39.f);
    EXPECT_GT(quarter, 20.f);
    EXPECT_NEAR(Quat::Angle(a, Quat::Slerp(a, b, 0.25f)), 40.f, 0.05f);
    // The unclamped form keeps going past the end, still about the same axis.
    const Quat beyond = Quat::LerpUnclamped(Quat::identity(), Quat::Euler(0.f, 60.f, 0.f), 2.f);
    EXPECT_GT(Quat::Angle(Quat::identity(), beyond), 61.f);
    EXPECT_NEAR(beyond.x, 0.f, 1e-6f);
    EXPECT_NEAR(beyond.z, 0.f, 1e-6f);
}

TEST(MathTest, AabbContainsAndEncapsulates) {
    // The second argument is the half-size, so this box runs from (-1, -2, -3) to (1, 2, 3), and
    // points on its faces count as inside.
    Aabb box({0, 0, 0}, {1, 2, 3});
    EXPECT_TRUE(box.Contains({1, -2, 3}));
    EXPECT_FALSE(box.Contains({1.01f, 0, 0}));
    box.Encapsulate(Vec3{5, 0, 0});
    ExpectVecNear(box.min(), {-1, -2, -3});
    ExpectVecNear(box.max(), {5, 2, 3});
}

TEST(MathTest, RgbaParsesHexColours) {
    Rgba c;
    // The length counts the leading #, so 9 means eight digits with alpha and 7 means six digits,
    // where alpha becomes 1.
    ASSERT_TRUE(Rgba::FromHex("#00ff00ff", 9, c));
    EXPECT_EQ(c, Rgba(0, 1, 0, 1));
    ASSERT_TRUE(Rgba::FromHex("#ff000080", 9, c));
    EXPECT_NEAR(c.a, 128 / 255.f, 1e-6f);
    ASSERT_TRUE(Rgba::FromHex("#336699", 7, c));
    EXPECT_EQ(c.a, 1.f);
    EXPECT_FALSE(Rgba::FromHex("#12345", 6, c));
    EXPECT_FALSE(Rgba::FromHex("#gg0000", 7, c));
}

TEST(RandomTest, RangeStaysWithinBothEndsAndSeedsRepeat) {
    Random::Seed(42);
    // Both start far outside the range, so the first draw replaces them.
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 10000; ++i) {
        float v = Random::Range(2.f, 3.f);
        lo = std::fmin(lo, v);
        hi = std::fmax(hi, v);
        ASSERT_GE(v, 2.f);
        ASSERT_LE(v, 3.f);
    }
    EXPECT_LT(lo, 2.01f);
    EXPECT_GT(hi, 2.99f);
    for (int i = 0; i < 1000; ++i) ASSERT_LE(Random::insideUnitSphere().sqrMagnitude(), 1.f);
    Random::Seed(7);
    float a = Random::value();
    Random::Seed(7);
    EXPECT_EQ(a, Random::value());
    int seen[3] = {0, 0, 0};
    // The upper end is excluded: a draw of 3 would write past the array.
    for (int i = 0; i < 300; ++i) ++seen[Random::RangeInt(0, 3)];
    for (int n : seen) EXPECT_GT(n, 0);
    // An empty range gives back its lower end.
    EXPECT_EQ(Random::RangeInt(5, 5), 5);
}

// Draws inside a looks scope leave the play's sequence where it was, and repeat with the seed.
TEST(RandomTest, DrawsForLooksComeFromTheirOwnSequence) {
    auto play = [](bool withLooks) {
        Random::Seed(11);
        std::vector<float> drawn, looks;
        for (int i = 0; i < 20; ++i) {
            drawn.push_back(Random::value());
            if (!withLooks) continue;
            Random::LooksScope outer;
            looks.push_back(Random::Range(0.f, 1.f));
            {
                // Leaving the inner scope must return to the outer one, not to the play's
                // sequence. Otherwise the RangeInt draw below would use up a play number and the
                // two drawn lists would part.
                Random::LooksScope inner;
                looks.push_back(Random::insideUnitSphere().x);
            }
            looks.push_back(static_cast<float>(Random::RangeInt(0, 1000)));
        }
        return std::make_pair(drawn, looks);
    };
    const auto plain = play(false);
    const auto decorated = play(true);
    EXPECT_EQ(plain.first, decorated.first);
    EXPECT_EQ(decorated.second, play(true).second) << "the looks repeat with the seed";
    EXPECT_NE(decorated.second[0], decorated.first[0]);
}

// The generator is the same on every build (the standard fixes its sequence); the integer
// drawn from it must be too, which a standard library's distribution does not promise.
TEST(MathTest, RangeIntIsTheGeneratorsDrawTakenModuloTheSpan) {
    Random::Seed(99);
    // Both generators must stay in step, one draw per call. The span is 12 - (-5) = 17, so a
    // remainder of 0 gives -5 and 16 gives 11.
    std::mt19937_64 same(99);
    for (int i = 0; i < 1000; ++i) {
        // A redraw happens for 17 in 2^64 draws: never here.
        const int want = -5 + static_cast<int>(same() % 17u);
        ASSERT_EQ(Random::RangeInt(-5, 12), want) << i;
    }
    for (int i = 0; i < 100; ++i) {
        // The span here is 2^32 - 1, too large for an int, so the subtraction has to be done in a
        // wider or unsigned type.
        const int v = Random::RangeInt(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        EXPECT_LT(v, std::numeric_limits<int>::max());
    }
}

} // namespace
} // namespace meadow
