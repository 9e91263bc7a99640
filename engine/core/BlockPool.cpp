/*
 * Serves small blocks from per-thread free lists, one per size class, and sends larger requests to
 * the heap. Allocate pops a list's head, carving a new slab when the list is empty; Release pushes
 * onto the list of the thread that calls it, so it needs the size given to Allocate.
 */
#include "engine/core/BlockPool.h"

#include <algorithm>

namespace meadow::blockpool {

namespace {
constexpr std::size_t kStep = 64;
constexpr std::size_t kClasses = 32;
constexpr std::size_t kFirstRefillBytes = 4096;
constexpr std::size_t kMaxRefill = 256;

struct FreeBlock {
    FreeBlock* next;
};
// Plain values with no destructor, so a block freed during shutdown still finds its list.
thread_local FreeBlock* tFree[kClasses];
thread_local std::size_t tRefill[kClasses];

// Sizes 0 to 64 give class 0; 65 gives (65 + 63) / 64 - 1 = 1.
std::size_t ClassOf(std::size_t size) { return size == 0 ? 0 : (size + kStep - 1) / kStep - 1; }
}  // namespace

void* Allocate(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (c >= kClasses) return ::operator new(size);
    FreeBlock*& head = tFree[c];
    if (!head) {
        const std::size_t bytes = (c + 1) * kStep;
        const std::size_t first = std::max<std::size_t>(1, kFirstRefillBytes / bytes);
        const std::size_t count = tRefill[c] = tRefill[c] ? std::min(tRefill[c] * 2, kMaxRefill) : first;
        auto* slab = static_cast<unsigned char*>(::operator new(bytes* count));
        // Linking from the last block down leaves the lowest address at the head.
        for (std::size_t i = count; i-- > 0;) head = ::new (slab + i * bytes) FreeBlock{head};
    }
    FreeBlock* b = head;
    head = b->next;
    return b;
}

void Release(void* block, std::size_t size) noexcept {
    if (!block) return;
    const std::size_t c = ClassOf(size);
    if (c >= kClasses) {
        ::operator delete(block, size);
        return;
    }
    tFree[c] = ::new (block) FreeBlock{tFree[c]};
}

}  // namespace meadow::blockpool
