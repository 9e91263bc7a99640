// The few live routines of one kind a game keeps together share one allocation. The scene
// test program's allocations are counted on the calling thread (tests/support/CountedMalloc.h).
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/support/TestWorld.h"
#include "tests/support/CountedMalloc.h"


namespace meadow {
namespace {

class Carrier : public Component {
public:
    int finished = 0;
    // A frame of a size no other routine of this program has, so its free list starts empty.
    Routine Carry(int frames) {
        std::array<unsigned char, 430> load{};
        for (int i = 0; i < frames; ++i) {
            load[static_cast<std::size_t>(i) % load.size()] += 1;
            co_await NextFrame();
        }
        finished += load[0];
    }
};

TEST(RoutineAllocationTest, TheLiveRoutinesOfOneKindShareOneAllocation) {
    if (!test::kCountsMalloc) GTEST_SKIP() << "a sanitizer's allocator replaces the counting one";
    test::TestWorld w;
    auto* c = w.Create("Carrier")->AddComponent<Carrier>();
    w.Step(1);
    const std::uint64_t before = test::ThreadAllocations();
    for (int i = 0; i < 6; ++i) c->StartRoutine(c->Carry(3 + i));
    EXPECT_EQ(test::ThreadAllocations() - before, 1u) << "six frames of one size from one slab";
    w.Step(10);
    EXPECT_EQ(c->finished, 6);
    const std::uint64_t again = test::ThreadAllocations();
    for (int i = 0; i < 6; ++i) c->StartRoutine(c->Carry(2));
    w.Step(3);
    EXPECT_EQ(test::ThreadAllocations() - again, 0u) << "ended frames are taken again";
}

}  // namespace
}  // namespace meadow
