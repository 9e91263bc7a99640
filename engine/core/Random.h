#pragma once
#include <cstdint>
#include <random>

#include "engine/core/Math.h"

namespace meadow {

// The run's one random generator. Seed it for deterministic runs (tests, bots, benches).
class Random {
public:
    static void Seed(std::uint64_t seed);
    static std::uint64_t seed();
    // Uniform in [a, b], both ends possible; the order of a and b does not matter.
    static float Range(float a, float b);
    // Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    static int RangeInt(int minInclusive, int maxExclusive);
    // Uniform in [0, 1].
    static float value();
    // Uniform point inside the unit ball.
    static Vec3 insideUnitSphere();
    // Uniform point inside the unit disc.
    static Vec2 insideUnitCircle();
    // Uniform direction.
    static Vec3 onUnitSphere();

    static std::mt19937_64& engine();

    // While one is alive, every draw above comes from a second generator of its own, seeded
    // with the run, so what only decorates (particles, drifting props) never shifts the
    // sequence the game's play draws from. Scopes nest.
    class LooksScope {
    public:
        LooksScope();
        ~LooksScope();
        LooksScope(const LooksScope&) = delete;
        LooksScope& operator=(const LooksScope&) = delete;
    };
};

} // namespace meadow
