#pragma once
// Counts the heap allocations of a test program on each thread: it stands in for the C
// allocator (and so for operator new, which sits on it) and hands each call on to glibc's.
// Include it in exactly one file of a test program; the definitions below are the program's
// malloc. Under a sanitizer the sanitizer owns malloc and nothing is counted: tests check
// kCountsMalloc and skip.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MEADOW_COUNTS_MALLOC 0
#else
#define MEADOW_COUNTS_MALLOC 1
#endif

namespace meadow::test {
inline constexpr bool kCountsMalloc = MEADOW_COUNTS_MALLOC != 0;
// Initial-exec: reading it never allocates, not even on a thread's first call.
inline thread_local std::uint64_t t_allocations __attribute__((tls_model("initial-exec"))) = 0;
// Allocations the calling thread made since it started.
inline std::uint64_t ThreadAllocations() { return t_allocations; }
// Whether a block made inside libc and one made by operator new are both counted, so that a
// zero counted afterwards means something.
inline bool CountsLibcAndNew() {
    const std::uint64_t before = t_allocations;
    char* copied = strdup("a block made inside libc");
    int* boxed = new int(1);
    asm volatile("" : : "r"(copied), "r"(boxed) : "memory");  // kept, not folded away
    const bool both = t_allocations - before == 2;
    std::free(copied);
    delete boxed;
    return both;
}
}  // namespace meadow::test

#if MEADOW_COUNTS_MALLOC
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

void* malloc(std::size_t size) noexcept {
    ++meadow::test::t_allocations;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    ++meadow::test::t_allocations;
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
    if (size != 0 || !p) ++meadow::test::t_allocations;
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    ++meadow::test::t_allocations;
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    ++meadow::test::t_allocations;
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    ++meadow::test::t_allocations;
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}
#endif
