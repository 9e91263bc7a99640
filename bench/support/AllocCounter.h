#pragma once
#include <cstdint>

// Counts every heap allocation in the process: operator new and the C allocator (malloc,
// calloc, realloc, reallocarray, aligned_alloc, posix_memalign, memalign, valloc, pvalloc),
// so what Bullet, Detour, SQLite and the GL driver allocate is counted with the engine's own.
// Linking AllocCounter.cpp into an executable is what installs the counting.
//
// Under address or thread sanitizers the sanitizer owns malloc; only operator new is counted
// then, and CountsCAllocator() says so.
namespace meadow::bench {

// Allocations made by every thread since the process started.
std::uint64_t AllocationCount();
// Allocations made by the calling thread alone (a driver's or a store's worker threads
// left out).
std::uint64_t ThreadAllocationCount();
// Whether the C allocator is counted too (false only in sanitizer builds).
bool CountsCAllocator();

} // namespace meadow::bench
