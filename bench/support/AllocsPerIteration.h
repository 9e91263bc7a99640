#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>

#include "support/AllocCounter.h"

namespace meadow::bench {

// Runs `measured` once per benchmark iteration and gives the mean number of allocations it
// made; anything else the iteration does must happen inside `measured` or not at all.
template <class Measured>
double AllocsPerIteration(benchmark::State& state, Measured&& measured) {
    std::uint64_t allocs = 0, iterations = 0;
    for (auto _ : state) {
        std::uint64_t before = AllocationCount();
        measured();
        allocs += AllocationCount() - before;
        ++iterations;
    }
    return static_cast<double>(allocs) / static_cast<double>(iterations);
}

} // namespace meadow::bench
