/*
 * Turns linear progress into eased progress and converts curves to and from their names. EaseValue
 * settles the end points and out-of-range input itself, and passes only values strictly between 0
 * and 1 to Curve, which picks the formula. The name functions share one table indexed by the
 * enum's value, so the table and the enum have to stay in the same order.
 */
#include "engine/tween/Ease.h"

#include <array>
#include <cctype>
#include <cmath>

#include "engine/core/PortableMath.h"

namespace meadow {
namespace {

constexpr float kPi = 3.14159265358979323846f;
// Size of the overshoot: with this value InBack dips to about -0.1 near t = 0.42 before it climbs.
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;
// Angle per unit of 10t, which makes one swing last 0.3 of the progress; the in-out version below
// runs on 20t and swings every 0.225.
constexpr float kElastic = 2.f * kPi / 3.f;
constexpr float kElasticInOut = 2.f * kPi / 4.5f;

float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.f / d) return n * t * t;
    if (t < 2.f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

float Pow(float t, int n) {
    float r = 1.f;
    for (int i = 0; i < n; ++i) r *= t;
    return r;
}

float In(int n, float t) { return Pow(t, n); }
float Out(int n, float t) { return 1.f - Pow(1.f - t, n); }
float InOut(int n, float t) {
    // The factor 2^(n-1) makes the halves meet at 0.5. For n = 3, t = 0.25 gives 4 * 0.015625 =
    // 0.0625, and t = 0.75 gives the mirrored 0.9375.
    return t < 0.5f ? Pow(2.f, n - 1) * Pow(t, n) : 1.f - Pow(-2.f * t + 2.f, n) / 2.f;
}

float Curve(Ease ease, float t) {
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1.f - portable::Cos(t * kPi / 2.f);
        case Ease::OutSine: return portable::Sin(t * kPi / 2.f);
        case Ease::InOutSine: return -(portable::Cos(kPi * t) - 1.f) / 2.f;
        case Ease::InQuad: return In(2, t);
        case Ease::OutQuad: return Out(2, t);
        case Ease::InOutQuad: return InOut(2, t);
        case Ease::InCubic: return In(3, t);
        case Ease::OutCubic: return Out(3, t);
        case Ease::InOutCubic: return InOut(3, t);
        case Ease::InQuart: return In(4, t);
        case Ease::OutQuart: return Out(4, t);
        case Ease::InOutQuart: return InOut(4, t);
        case Ease::InQuint: return In(5, t);
        case Ease::OutQuint: return Out(5, t);
        case Ease::InOutQuint: return InOut(5, t);
        case Ease::InExpo: return portable::Exp2(10.f * t - 10.f);
        case Ease::OutExpo: return 1.f - portable::Exp2(-10.f * t);
        case Ease::InOutExpo:
            return t < 0.5f ? portable::Exp2(20.f * t - 10.f) / 2.f : (2.f - portable::Exp2(-20.f * t + 10.f)) / 2.f;
        // The fmax in the circular curves keeps a rounding error from handing sqrt a negative
        // number, which would give NaN.
        case Ease::InCirc: return 1.f - std::sqrt(std::fmax(0.f, 1.f - t * t));
        case Ease::OutCirc: return std::sqrt(std::fmax(0.f, 1.f - (t - 1.f) * (t - 1.f)));
        case Ease::InOutCirc:
            return t < 0.5f ? (1.f - std::sqrt(std::fmax(0.f, 1.f - 4.f * t * t))) / 2.f
                            : (std::sqrt(std::fmax(0.f, 1.f - (2.f - 2.f * t) * (2.f - 2.f * t))) + 1.f) / 2.f;
        case Ease::InBack: return (kBack + 1.f) * t * t * t - kBack * t * t;
        case Ease::OutBack: {
            // Measured back from the end, u runs from -1 to 0, which makes this InBack mirrored in
            // time and value.
            float u = t - 1.f;
            return 1.f + (kBack + 1.f) * u * u * u + kBack * u * u;
        }
        case Ease::InOutBack: {
            float u = 2.f * t;
            if (t < 0.5f) return u * u * ((kBackInOut + 1.f) * u - kBackInOut) / 2.f;
            u -= 2.f;
            return (u * u * ((kBackInOut + 1.f) * u + kBackInOut) + 2.f) / 2.f;
        }
        case Ease::InElastic: return -portable::Exp2(10.f * t - 10.f) * portable::Sin((10.f * t - 10.75f) * kElastic);
        case Ease::OutElastic: return portable::Exp2(-10.f * t) * portable::Sin((10.f * t - 0.75f) * kElastic) + 1.f;
        case Ease::InOutElastic: {
            // Both halves share this sine. At t = 0.5 it is -1, so each half gives 0.5 and the
            // curve has no jump.
            float s = portable::Sin((20.f * t - 11.125f) * kElasticInOut);
            return t < 0.5f ? -(portable::Exp2(20.f * t - 10.f) * s) / 2.f : portable::Exp2(-20.f * t + 10.f) * s / 2.f + 1.f;
        }
        // The in form is OutBounce mirrored in time and value; the in-out form squeezes one of
        // each into half the time and half the height.
        case Ease::InBounce: return 1.f - OutBounce(1.f - t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1.f - OutBounce(1.f - 2.f * t)) / 2.f : (1.f + OutBounce(2.f * t - 1.f)) / 2.f;
    }
    // Reached only by a value outside the enum, which then acts as Linear, matching the fallback
    // in EaseName.
    return t;
}

// Must follow the order of Ease. A surplus name fails to compile, but a missing one would just
// leave an empty entry at the end.
constexpr std::array<std::string_view, kEaseCount> kNames = {
    "Linear",
    "InSine", "OutSine", "InOutSine",
    "InQuad", "OutQuad", "InOutQuad",
    "InCubic", "OutCubic", "InOutCubic",
    "InQuart", "OutQuart", "InOutQuart",
    "InQuint", "OutQuint", "InOutQuint",
    "InExpo", "OutExpo", "InOutExpo",
    "InCirc", "OutCirc", "InOutCirc",
    "InBack", "OutBack", "InOutBack",
    "InElastic", "OutElastic", "InOutElastic",
    "InBounce", "OutBounce", "InOutBounce",
};

// Compares ignoring case and the separators people type between the words.
bool SameName(std::string_view typed, std::string_view name) {
    std::size_t j = 0;
    for (char c : typed) {
        if (c == '-' || c == '_' || c == ' ') continue;
        // The typed text has more letters than the name.
        if (j == name.size()) return false;
        // tolower is undefined for negative values, so plain chars go through unsigned char first.
        if (std::tolower(static_cast<unsigned char>(c)) != std::tolower(static_cast<unsigned char>(name[j]))) return false;
        ++j;
    }
    // Rejects a mere prefix: "in-out" matches five letters of "InOutSine" and stops short of its
    // nine.
    return j == name.size();
}

} // namespace

float EaseValue(Ease ease, float t) {
    // Ends are answered here because some formulas miss them: InExpo would give 1/1024 at 0, and
    // OutExpo 1 - 1/1024 at 1.
    if (!(t > 0.f)) return 0.f;  // NaN lands here too
    if (t >= 1.f) return 1.f;
    return Curve(ease, t);
}

std::string_view EaseName(Ease ease) {
    auto i = static_cast<std::size_t>(ease);
    return i < kNames.size() ? kNames[i] : std::string_view("Linear");
}

std::optional<Ease> EaseFromName(std::string_view name) {
    // The matching index is the enum value: "in_expo" matches entry 16, which is InExpo.
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (SameName(name, kNames[i])) return static_cast<Ease>(i);
    return std::nullopt;
}

} // namespace meadow
