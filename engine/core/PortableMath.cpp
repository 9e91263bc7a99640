#include "engine/core/PortableMath.h"

#include <cmath>
#include <limits>

namespace meadow::portable {

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoOverPi = 0.6366197723675814;
// pi/2 in three parts, the first two of 33 bits, so k * part is exact for |k| < 2^20: the
// reduction of any angle below about 800,000 radians loses nothing.
constexpr double kHalfPi1 = 1.5707963267341256;
constexpr double kHalfPi2 = 6.077100506303966e-11;
constexpr double kHalfPi3 = 2.0222662487959506e-21;
// ln 2 the same way, for exp.
constexpr double kLn2Hi = 0.6931471806019545;
constexpr double kLn2Lo = -4.200915072890502e-11;
constexpr double kLn2 = 0.6931471805599453;
constexpr double kLog2e = 1.4426950408889634;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Taylor series on |r| <= pi/4, cut where the next term is below 1e-17 of the result.
double SinKernel(double r) {
    const double r2 = r * r;
    return r + r * r2 *
                   (-1.0 / 6.0 +
                    r2 * (1.0 / 120.0 +
                          r2 * (-1.0 / 5040.0 +
                                r2 * (1.0 / 362880.0 +
                                      r2 * (-1.0 / 39916800.0 +
                                            r2 * (1.0 / 6227020800.0 +
                                                  r2 * (-1.0 / 1307674368000.0 + r2 * (1.0 / 355687428096000.0))))))));
}
double CosKernel(double r) {
    const double r2 = r * r;
    return 1.0 +
           r2 * (-0.5 +
                 r2 * (1.0 / 24.0 +
                       r2 * (-1.0 / 720.0 +
                             r2 * (1.0 / 40320.0 +
                                   r2 * (-1.0 / 3628800.0 +
                                         r2 * (1.0 / 479001600.0 +
                                               r2 * (-1.0 / 87178291200.0 + r2 * (1.0 / 20922789888000.0))))))));
}

// x = k * pi/2 + r with |r| <= pi/4 (a hair more when the rounding of k lands on the edge).
double Reduce(double x, long long& quadrant) {
    const double k = std::floor(x * kTwoOverPi + 0.5);
    quadrant = static_cast<long long>(std::fmod(k, 4.0));
    if (quadrant < 0) quadrant += 4;
    return ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
}

// atan on [0, inf]: two half-angle steps bring the argument under tan(pi/16), where the series
// needs thirteen terms.
double AtanPositive(double t) {
    const bool inverted = t > 1.0;
    if (inverted) t = 1.0 / t;
    t = t / (1.0 + std::sqrt(1.0 + t * t));
    t = t / (1.0 + std::sqrt(1.0 + t * t));
    const double t2 = t * t;
    double sum = 0.0;
    for (int n = 24; n >= 0; n -= 2) sum = 1.0 / (n + 1) - t2 * sum;
    const double a = 4.0 * t * sum;
    return inverted ? kHalfPi - a : a;
}
} // namespace

double SinD(double x) {
    if (!std::isfinite(x)) return kNaN;
    if (x == 0.0) return x;  // keeps the sign of zero
    long long q = 0;
    const double r = Reduce(x, q);
    switch (q) {
        case 0: return SinKernel(r);
        case 1: return CosKernel(r);
        case 2: return -SinKernel(r);
        default: return -CosKernel(r);
    }
}

double CosD(double x) {
    if (!std::isfinite(x)) return kNaN;
    long long q = 0;
    const double r = Reduce(x, q);
    switch (q) {
        case 0: return CosKernel(r);
        case 1: return -SinKernel(r);
        case 2: return -CosKernel(r);
        default: return SinKernel(r);
    }
}

double Atan2D(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return kNaN;
    if (y == 0.0) {
        // Signed zeros: atan2(+-0, +0) = +-0, atan2(+-0, -0) = +-pi.
        if (std::signbit(x)) return std::copysign(kPi, y);
        return y;
    }
    if (std::isinf(x) && std::isinf(y)) {
        const double a = std::signbit(x) ? 3.0 * kPi / 4.0 : kPi / 4.0;
        return std::copysign(a, y);
    }
    const double ay = std::fabs(y), ax = std::fabs(x);
    double a;
    if (ay <= ax) {
        a = AtanPositive(ay / ax);
        if (std::signbit(x)) a = kPi - a;
    } else {
        a = kHalfPi - AtanPositive(ax / ay);
        if (std::signbit(x)) a = kPi - a;
    }
    return std::copysign(a, y);
}

double ExpD(double x) {
    if (std::isnan(x)) return x;
    if (x > 709.8) return kInf;
    if (x < -745.2) return 0.0;
    const double k = std::floor(x * kLog2e + 0.5);
    const double r = (x - k * kLn2Hi) - k * kLn2Lo;
    // |r| <= ln2 / 2: the series to r^13 is good to 1e-17.
    double p = 1.0;
    for (int n = 13; n >= 1; --n) p = 1.0 + p * r / n;
    return std::ldexp(p, static_cast<int>(k));
}

double LogD(double x) {
    if (std::isnan(x) || x < 0.0) return kNaN;
    if (x == 0.0) return -kInf;
    if (std::isinf(x)) return x;
    int e = 0;
    double m = std::frexp(x, &e);  // [0.5, 1)
    if (m < 0.7071067811865476) {
        m *= 2.0;
        --e;
    }
    // log m = 2 atanh s with |s| <= 0.172.
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double sum = 0.0;
    for (int n = 24; n >= 0; n -= 2) sum = 1.0 / (n + 1) + s2 * sum;
    return static_cast<double>(e) * kLn2 + 2.0 * s * sum;
}

float Sin(float x) { return static_cast<float>(SinD(x)); }
float Cos(float x) { return static_cast<float>(CosD(x)); }

float Tan(float x) {
    if (!std::isfinite(x)) return std::numeric_limits<float>::quiet_NaN();
    if (x == 0.f) return x;
    long long q = 0;
    const double r = Reduce(x, q);
    const double s = SinKernel(r), c = CosKernel(r);
    return static_cast<float>(q % 2 == 0 ? s / c : -c / s);
}

float Asin(float x) {
    const double d = x;
    if (std::fabs(d) > 1.0) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(Atan2D(d, std::sqrt((1.0 - d) * (1.0 + d))));
}

float Acos(float x) {
    const double d = x;
    if (std::fabs(d) > 1.0) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(Atan2D(std::sqrt((1.0 - d) * (1.0 + d)), d));
}

float Atan(float x) {
    if (std::isnan(x)) return x;
    const double a = AtanPositive(std::fabs(static_cast<double>(x)));
    return static_cast<float>(std::copysign(a, static_cast<double>(x)));
}

float Atan2(float y, float x) { return static_cast<float>(Atan2D(y, x)); }
float Exp(float x) { return static_cast<float>(ExpD(x)); }
float Exp2(float x) { return static_cast<float>(ExpD(static_cast<double>(x) * kLn2)); }
float Log(float x) { return static_cast<float>(LogD(x)); }

float Pow(float x, float y) {
    const double dx = x, dy = y;
    if (dy == 0.0 || dx == 1.0) return 1.f;
    if (std::isnan(dx) || std::isnan(dy)) return std::numeric_limits<float>::quiet_NaN();
    const bool integer = std::floor(dy) == dy;
    const bool odd = integer && std::fabs(dy) < 9007199254740992.0 && std::fmod(std::fabs(dy), 2.0) == 1.0;
    if (dx == 0.0 || std::isinf(dx)) {
        // +-0 and +-inf: the magnitude is 0 or inf, the sign that of x for odd integer y.
        const bool big = (dx == 0.0) == (dy < 0.0);
        const double m = big ? kInf : 0.0;
        return static_cast<float>(odd && std::signbit(dx) ? -m : m);
    }
    if (std::isinf(dy)) {
        const double ax = std::fabs(dx);
        if (ax == 1.0) return 1.f;
        return static_cast<float>((ax > 1.0) == (dy > 0.0) ? kInf : 0.0);
    }
    if (dx < 0.0) {
        if (!integer) return std::numeric_limits<float>::quiet_NaN();
        const double m = ExpD(dy * LogD(-dx));
        return static_cast<float>(odd ? -m : m);
    }
    return static_cast<float>(ExpD(dy * LogD(dx)));
}

} // namespace meadow::portable

// The physics and navigation libraries call the C library's float functions themselves. These
// take their place in the game's executable (its own definitions come before the C library's,
// for the libraries it loads too), so a body's spin and a crowd's steering come out the same on
// every build as well.
extern "C" {
float sinf(float x) { return meadow::portable::Sin(x); }
float cosf(float x) { return meadow::portable::Cos(x); }
void sincosf(float x, float* s, float* c) {
    *s = meadow::portable::Sin(x);
    *c = meadow::portable::Cos(x);
}
float tanf(float x) { return meadow::portable::Tan(x); }
float asinf(float x) { return meadow::portable::Asin(x); }
float acosf(float x) { return meadow::portable::Acos(x); }
float atanf(float x) { return meadow::portable::Atan(x); }
float atan2f(float y, float x) { return meadow::portable::Atan2(y, x); }
float expf(float x) { return meadow::portable::Exp(x); }
float exp2f(float x) { return meadow::portable::Exp2(x); }
float logf(float x) { return meadow::portable::Log(x); }
float powf(float x, float y) { return meadow::portable::Pow(x, y); }
}
