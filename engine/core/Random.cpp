#include "engine/core/Random.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace meadow {
namespace {
struct State {
    std::uint64_t seed = static_cast<std::uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    std::mt19937_64 gen{seed};
    std::mt19937_64 looks{LooksSeed(seed)};
    int looksDepth = 0;
    static std::uint64_t LooksSeed(std::uint64_t s) { return s ^ 0x9e3779b97f4a7c15ull; }
    std::mt19937_64& Current() { return looksDepth > 0 ? looks : gen; }
};
State& S() {
    static State s;
    return s;
}
} // namespace

void Random::Seed(std::uint64_t seed) {
    S().seed = seed;
    S().gen.seed(seed);
    S().looks.seed(State::LooksSeed(seed));
}
std::uint64_t Random::seed() { return S().seed; }
std::mt19937_64& Random::engine() { return S().Current(); }

Random::LooksScope::LooksScope() { ++S().looksDepth; }
Random::LooksScope::~LooksScope() { --S().looksDepth; }

float Random::value() {
    // 24 random bits over 2^24 - 1 reaches both 0 and 1 exactly.
    std::uint64_t bits = S().Current()() >> 40;
    return static_cast<float>(static_cast<double>(bits) / 16777215.0);
}

float Random::Range(float a, float b) { return a + (b - a) * value(); }

int Random::RangeInt(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Not std::uniform_int_distribution: each standard library maps the generator's draws its
    // own way, and the desktop and browser builds use different ones. Draws at or above the
    // largest multiple of the span are taken again, so every value is equally likely.
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t limit = kMax - kMax % span;
    std::uint64_t r = S().Current()();
    while (r >= limit) r = S().Current()();
    return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(r % span));
}

Vec3 Random::insideUnitSphere() {
    // Draws from the enclosing cube and rejects its corners, which keeps the density even.
    for (;;) {
        Vec3 p{Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f)};
        if (p.sqrMagnitude() <= 1.f) return p;
    }
}

Vec2 Random::insideUnitCircle() {
    for (;;) {
        Vec2 p{Range(-1.f, 1.f), Range(-1.f, 1.f)};
        if (p.sqrMagnitude() <= 1.f) return p;
    }
}

Vec3 Random::onUnitSphere() {
    for (;;) {
        Vec3 p = insideUnitSphere();
        float m = p.magnitude();
        // Very short vectors are redrawn, so the division never meets zero.
        if (m > 1e-3f) return p / m;
    }
}

} // namespace meadow
