#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/app/Memory.h"

// The address and thread sanitizers bring their own allocator, which keeps freed blocks in
// quarantine and never hands pages back, whatever is asked of the system allocator.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MEADOW_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define MEADOW_OWN_ALLOCATOR 1
#endif
#endif

namespace meadow {
namespace {

TEST(MemoryTest, CollectHandsFreedHeapBackToTheSystem) {
#ifdef MEADOW_OWN_ALLOCATOR
    GTEST_SKIP() << "built with a sanitizer, whose allocator never returns freed pages to the system, so there is "
                    "nothing for a collection to hand back";
#endif
    // Many small blocks come from the heap itself, not from their own mappings, so freeing
    // them leaves the pages with the process. A block made after them pins the top of the
    // heap, so free() cannot shrink it on its own and only a collection can give the pages back.
    constexpr std::size_t kBlocks = 160000;
    constexpr std::size_t kBlockBytes = 400;
    constexpr std::size_t kTotal = kBlocks * kBlockBytes;  // 64 MB

    std::vector<std::unique_ptr<char[]>> blocks;
    blocks.reserve(kBlocks);
    for (std::size_t i = 0; i < kBlocks; ++i) {
        blocks.emplace_back(new char[kBlockBytes]);
        std::memset(blocks.back().get(), static_cast<int>(i), kBlockBytes);
    }
    auto pin = std::make_unique<char[]>(64);
    pin[0] = 1;

    const std::size_t filled = Memory::residentBytes();
    ASSERT_GT(filled, kTotal) << "statm not readable";
    for (auto& b : blocks) b.reset();
    const std::size_t freed = Memory::residentBytes();
    EXPECT_GT(freed + kTotal / 4, filled) << "the allocator already returned the pages; the test proves nothing";

    EXPECT_TRUE(Memory::Collect());
    const std::size_t collected = Memory::residentBytes();
    EXPECT_LT(collected + kTotal / 2, freed) << "resident " << freed << " -> " << collected;
    EXPECT_EQ(pin[0], 1);
}

} // namespace
} // namespace meadow
