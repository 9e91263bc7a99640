#pragma once
#include <cstdint>

// Counts every global operator new in the process, so a benchmark can show that a
// warm loop allocates nothing.
namespace meadow::bench {
std::uint64_t AllocationCount();
}
