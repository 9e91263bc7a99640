#pragma once
#include <cstdint>

namespace meadow::bench {

// A small deterministic generator of its own, so a bench lays out the same herd or walk every
// run whatever the game's generator has been asked for.
struct Rng {
    std::uint64_t s = 0x9e3779b97f4a7c15ull;
    float Next01() {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return static_cast<float>((s * 2685821657736338717ull) >> 40) / static_cast<float>(1ull << 24);
    }
    float Range(float a, float b) { return a + (b - a) * Next01(); }
};

}  // namespace meadow::bench
