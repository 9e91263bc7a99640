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

// Sorting allocations by who asked for them. While on, every counted allocation walks its own
// call stack, and one with the GL driver's code anywhere on it (Mesa's driver, its LLVM, the
// GL dispatch libraries; not libepoxy, which is the engine's loader) is counted as the
// driver's. The driver's libraries are looked up when it is switched on, so switch it on
// after the GL context exists. A stack walk costs microseconds: measure time with it off.
// Returns whether any driver library was found (with none, every allocation counts as not
// the driver's); with the C allocator not counted it stays off. With MEADOW_ALLOC_TRACE set
// in the environment, the call stack of each allocation that is not the driver's is printed
// to stderr.
bool AttributeToGlDriver(bool on);
// Allocations made while attribution was on: with the driver on the stack, and all of them.
std::uint64_t DriverAllocationCount();
std::uint64_t AttributedAllocationCount();

}  // namespace meadow::bench
