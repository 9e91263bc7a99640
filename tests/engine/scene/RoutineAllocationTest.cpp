// The few live routines of one kind a game keeps together share one allocation. This file
// counts every heap allocation of the scene test program on the calling thread: it stands in
// for the C allocator (and so for operator new, which sits on it) and hands each call on to
// glibc's.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/support/TestWorld.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MEADOW_COUNTS_MALLOC 0  // the sanitizer owns malloc
#else
#define MEADOW_COUNTS_MALLOC 1
#endif

namespace {
thread_local std::uint64_t t_allocations __attribute__((tls_model("initial-exec"))) = 0;
}

#if MEADOW_COUNTS_MALLOC
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

void* malloc(std::size_t size) noexcept {
    ++t_allocations;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    ++t_allocations;
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
    if (size != 0 || !p) ++t_allocations;
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    ++t_allocations;
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    ++t_allocations;
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    ++t_allocations;
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}
#endif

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
    if (!MEADOW_COUNTS_MALLOC) GTEST_SKIP() << "a sanitizer's allocator replaces the counting one";
    test::TestWorld w;
    auto* c = w.Create("Carrier")->AddComponent<Carrier>();
    w.Step(1);
    const std::uint64_t before = t_allocations;
    for (int i = 0; i < 6; ++i) c->StartRoutine(c->Carry(3 + i));
    EXPECT_EQ(t_allocations - before, 1u) << "six frames of one size from one slab";
    w.Step(10);
    EXPECT_EQ(c->finished, 6);
    const std::uint64_t again = t_allocations;
    for (int i = 0; i < 6; ++i) c->StartRoutine(c->Carry(2));
    w.Step(3);
    EXPECT_EQ(t_allocations - again, 0u) << "ended frames are taken again";
}

}  // namespace
}  // namespace meadow
