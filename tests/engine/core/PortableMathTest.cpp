#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

#include "engine/core/PortableMath.h"

// The C library's float functions, which the game's executable defines itself.
extern "C" {
float sinf(float);
float acosf(float);
float powf(float, float);
void sincosf(float, float*, float*);
}

namespace meadow {
namespace {

// Distance in representable floats (both finite, same sign or zero).
std::int64_t UlpsApart(float a, float b) {
    std::int32_t ia = 0, ib = 0;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    if (ia < 0) ia = std::numeric_limits<std::int32_t>::min() - ia;
    if (ib < 0) ib = std::numeric_limits<std::int32_t>::min() - ib;
    return std::llabs(static_cast<std::int64_t>(ia) - ib);
}

// Each function swept over the arguments the game gives it, against the C library's double
// version rounded to float (correctly rounded in all but the rarest cases): never more than
// one float apart, and the same float nearly always.
TEST(PortableMathTest, AgreesWithTheDoubleLibraryRoundedToFloat) {
    struct Case {
        const char* name;
        std::function<float(float)> ours;
        std::function<double(double)> reference;
        float from, to;
    };
    const Case cases[] = {
        {"sin", portable::Sin, [](double x) { return std::sin(x); }, -20.f, 20.f},
        {"sin of big angles", portable::Sin, [](double x) { return std::sin(x); }, 1000.f, 100000.f},
        {"cos", portable::Cos, [](double x) { return std::cos(x); }, -20.f, 20.f},
        {"tan", portable::Tan, [](double x) { return std::tan(x); }, -1.5f, 1.5f},
        {"asin", portable::Asin, [](double x) { return std::asin(x); }, -1.f, 1.f},
        {"acos", portable::Acos, [](double x) { return std::acos(x); }, -1.f, 1.f},
        {"atan", portable::Atan, [](double x) { return std::atan(x); }, -50.f, 50.f},
        {"exp", portable::Exp, [](double x) { return std::exp(x); }, -80.f, 80.f},
        {"exp2", portable::Exp2, [](double x) { return std::exp2(x); }, -120.f, 120.f},
        {"log", portable::Log, [](double x) { return std::log(x); }, 1e-6f, 1e6f},
        {"pow to 1/dt", [](float x) { return portable::Pow(x, -60.f); }, [](double x) { return std::pow(x, -60.0); },
         0.5f, 2.f},
        {"pow of a half", [](float y) { return portable::Pow(0.5f, y); }, [](double y) { return std::pow(0.5, y); },
         -30.f, 30.f},
    };
    constexpr int kSteps = 200001;
    for (const Case& c : cases) {
        std::int64_t worst = 0;
        int differ = 0;
        for (int i = 0; i < kSteps; ++i) {
            const float x = c.from + (c.to - c.from) * static_cast<float>(i) / static_cast<float>(kSteps - 1);
            const float want = static_cast<float>(c.reference(x));
            const float got = c.ours(x);
            const std::int64_t apart = UlpsApart(got, want);
            if (apart > worst) worst = apart;
            differ += apart != 0 ? 1 : 0;
        }
        EXPECT_LE(worst, 1) << c.name;
        EXPECT_LT(differ, kSteps / 1000) << c.name << ": " << differ << " of " << kSteps << " differ";
    }
}

TEST(PortableMathTest, TwoArgumentArcTangentCoversEveryQuadrant) {
    for (int i = 0; i < 3600; ++i) {
        const double a = -3.14 + 6.28 * i / 3599.0;
        const float y = static_cast<float>(3.0 * std::sin(a)), x = static_cast<float>(3.0 * std::cos(a));
        EXPECT_LE(UlpsApart(portable::Atan2(y, x), static_cast<float>(std::atan2(double(y), double(x)))), 1) << a;
    }
}

// Rounded once from double, these land on the nearer float where a float library working in
// float can land on the farther one (these very arguments were met in play).
TEST(PortableMathTest, NearlyHalfwayResultsRoundToTheNearerFloat) {
    struct Case {
        float x, sin;
    };
    const Case cases[] = {
        {0x1.8062d4p-4f, 0x1.7fd274p-4f},
        {0x1.7a46cp-4f, 0x1.79bd26p-4f},
        {0x1.a65ceap-4f, 0x1.a59d66p-4f},
        {0x1.f7df7ep-4f, 0x1.f69a66p-4f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(portable::Sin(c.x), c.sin) << c.x;
        EXPECT_EQ(portable::Sin(-c.x), -c.sin) << c.x;
    }
    EXPECT_EQ(portable::Atan2(-0x1.70ce76p-2f, 0x1.451ee4p-2f), -0x1.b25066p-1f);
    EXPECT_EQ(portable::Atan2(-0x1.e0ba8ap-2f, -0x1.1b6fcap-3f), -0x1.db8378p+0f);
}

TEST(PortableMathTest, SpecialValuesAreTheCLibrarys) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(portable::Sin(inf)));
    EXPECT_TRUE(std::isnan(portable::Cos(nan)));
    EXPECT_TRUE(std::isnan(portable::Asin(1.0001f)));
    EXPECT_TRUE(std::isnan(portable::Acos(-1.0001f)));
    EXPECT_TRUE(std::isnan(portable::Log(-1.f)));
    EXPECT_TRUE(std::isnan(portable::Pow(-2.f, 0.5f)));
    EXPECT_TRUE(std::isnan(portable::Atan2(nan, 1.f)));
    EXPECT_EQ(portable::Sin(0.f), 0.f);
    EXPECT_TRUE(std::signbit(portable::Sin(-0.f)));
    EXPECT_TRUE(std::signbit(portable::Tan(-0.f)));
    EXPECT_EQ(portable::Cos(0.f), 1.f);
    EXPECT_EQ(portable::Acos(1.f), 0.f);
    EXPECT_EQ(portable::Acos(-1.f), static_cast<float>(M_PI));
    EXPECT_EQ(portable::Asin(1.f), static_cast<float>(M_PI / 2));
    EXPECT_EQ(portable::Atan(inf), static_cast<float>(M_PI / 2));
    EXPECT_EQ(portable::Atan2(0.f, -0.f), static_cast<float>(M_PI));
    EXPECT_EQ(portable::Atan2(-0.f, -1.f), -static_cast<float>(M_PI));
    EXPECT_TRUE(std::signbit(portable::Atan2(-0.f, 1.f)));
    EXPECT_EQ(portable::Atan2(1.f, 0.f), static_cast<float>(M_PI / 2));
    EXPECT_EQ(portable::Atan2(-inf, -inf), -static_cast<float>(3 * M_PI / 4));
    EXPECT_EQ(portable::Exp(0.f), 1.f);
    EXPECT_EQ(portable::Exp(100.f), inf);
    EXPECT_EQ(portable::Exp(-200.f), 0.f);
    EXPECT_EQ(portable::Exp2(10.f), 1024.f);
    EXPECT_EQ(portable::Log(1.f), 0.f);
    EXPECT_EQ(portable::Log(0.f), -inf);
    EXPECT_EQ(portable::Pow(2.f, 10.f), 1024.f);
    EXPECT_EQ(portable::Pow(-2.f, 3.f), -8.f);
    EXPECT_EQ(portable::Pow(-2.f, 2.f), 4.f);
    EXPECT_EQ(portable::Pow(nan, 0.f), 1.f);
    EXPECT_EQ(portable::Pow(0.f, -1.f), inf);
    EXPECT_EQ(portable::Pow(-0.f, -3.f), -inf);
    EXPECT_EQ(portable::Pow(0.5f, inf), 0.f);
    EXPECT_EQ(portable::Pow(-1.f, inf), 1.f);
}

// The physics and navigation libraries call the C library by name: in this executable the
// names lead here, so they spin and steer the same on every build too.
TEST(PortableMathTest, TheCLibraryNamesLeadToTheseFunctions) {
    volatile float x = 0x1.8062d4p-4f;  // kept from the compiler, which would work it out itself
    EXPECT_EQ(sinf(x), portable::Sin(x));
    float s = 0.f, c = 0.f;
    sincosf(x, &s, &c);
    EXPECT_EQ(s, portable::Sin(x));
    EXPECT_EQ(c, portable::Cos(x));
    volatile float d = 0.3f, e = -60.f;
    EXPECT_EQ(acosf(d), portable::Acos(d));
    EXPECT_EQ(powf(d, e), portable::Pow(d, e));
}

} // namespace
} // namespace meadow
