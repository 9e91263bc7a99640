#pragma once
#include <cstdlib>
#include <cstddef>
#include <limits>
#include <new>

namespace meadow {

// Small blocks recycled on the calling thread. Sizes are rounded up to a class of 64 bytes;
// a freed block waits on its class's list for the next request of that size. A class's first
// refill takes about 4 KiB, so the few objects of one kind that live together share one
// allocation; each later refill is twice the last, so a growing number of live objects costs
// few allocations. Blocks past 2 KiB come from the heap and go back to it.
//
// Routine frames and tween nodes live here: a game that starts one every meal, step or
// shearing then makes no heap allocation once one of its size has ended before.
namespace blockpool {
void* Allocate(std::size_t size);
// `size` as given to Allocate.
void Release(void* block, std::size_t size) noexcept;
}  // namespace blockpool

// An allocator for the standard containers on the pool, for small lists that come and go
// with their owner (a sequence's timeline, say).
template <class T>
struct BlockPoolAllocator {
    using value_type = T;
    BlockPoolAllocator() noexcept = default;
    template <class U>
    BlockPoolAllocator(const BlockPoolAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
#if defined(__cpp_exceptions)
            throw std::bad_array_new_length();
#else
            std::abort(); // built without exceptions (the browser): as an uncaught one would
#endif
        }
        return static_cast<T*>(blockpool::Allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { blockpool::Release(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const BlockPoolAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace meadow
