#include "support/AllocCounter.h"

#include <execinfo.h>
#include <link.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers bring their own malloc, which the definitions below would displace.
#define MEADOW_COUNT_C_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MEADOW_COUNT_C_ALLOCATOR 0
#endif
#endif
#ifndef MEADOW_COUNT_C_ALLOCATOR
#define MEADOW_COUNT_C_ALLOCATOR 1
#endif

namespace {

// Relaxed order is enough for the totals: nothing else is read on the strength of their values.
std::atomic<std::uint64_t> g_allocations{0};
// Initial-exec: reading it must never allocate, not even on a thread's first call.
thread_local std::uint64_t t_allocations __attribute__((tls_model("initial-exec"))) = 0;

// The driver's code, as address ranges of its libraries' executable segments.
struct Range {
    // Half-open: begin belongs to the range, end does not.
    std::uintptr_t begin, end;
};
constexpr int kMaxRanges = 64;
// A fixed array, so recording a range needs no heap. Entries below g_driverRanges are filled in.
Range g_driver[kMaxRanges];
std::atomic<int> g_driverRanges{0};
std::atomic<bool> g_attributing{false};
// Allocations whose stack was examined. g_driverAllocations is the part of them where a driver
// frame was found, so the difference is what came from elsewhere.
std::atomic<std::uint64_t> g_attributed{0};
std::atomic<std::uint64_t> g_driverAllocations{0};
// Set while a thread walks its stack: the walk itself may allocate, once, loading the unwinder.
thread_local bool t_walking __attribute__((tls_model("initial-exec"))) = false;

// Matches by substring, so "/dri/" takes in any library below such a directory. The main program
// is listed by glibc with an empty name and is turned away by the first test.
bool IsDriverLibrary(const char* path) {
    if (!path || !*path) return false;
    for (const char* part : {"/dri/", "libgallium", "libLLVM", "libglapi", "libGLX_mesa", "libEGL_mesa",
                             "libGLdispatch", "libGLX.so", "libGL.so", "libEGL.so", "libOpenGL.so"})
        if (std::strstr(path, part)) return true;
    return false;
}

// Callback of dl_iterate_phdr, run once per loaded object: returning 0 goes on to the next,
// anything else ends the iteration.
int CollectDriverRanges(dl_phdr_info* info, std::size_t, void*) {
    if (!IsDriverLibrary(info->dlpi_name)) return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        // Return addresses point into executable segments, so data segments would only use up
        // slots.
        if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
        const int n = g_driverRanges.load(std::memory_order_relaxed);
        if (n == kMaxRanges) return 1;
        // p_vaddr is relative to where the library was loaded. With a base of 0x7000 and a p_vaddr
        // of 0x1000, a p_memsz of 0x500 gives 0x8000 up to 0x8500.
        g_driver[n].begin = info->dlpi_addr + ph.p_vaddr;
        g_driver[n].end = g_driver[n].begin + ph.p_memsz;
        g_driverRanges.store(n + 1, std::memory_order_relaxed);
    }
    return 0;
}

// MEADOW_ALLOC_TRACE set: the stack of each allocation not the driver's goes to stderr.
bool g_trace = false;

// Compares up to 64 innermost return addresses with each driver range and stops at the first hit.
// A driver frame further out than that is not seen, and the allocation then counts as not the
// driver's.
bool DriverOnStack() {
    void* frames[64];
    const int depth = backtrace(frames, 64);
    const int ranges = g_driverRanges.load(std::memory_order_acquire);
    for (int f = 0; f < depth; ++f) {
        const auto pc = reinterpret_cast<std::uintptr_t>(frames[f]);
        for (int r = 0; r < ranges; ++r)
            if (pc >= g_driver[r].begin && pc < g_driver[r].end) return true;
    }
    if (g_trace) {
        static const char kHeading[] = "allocation outside the GL driver:\n";
        (void)!write(2, kHeading, sizeof kHeading - 1);
        backtrace_symbols_fd(frames, depth, 2);  // writes straight to the descriptor, no heap
    }
    return false;
}

inline void Count() {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    ++t_allocations;
    // Without the t_walking test, an allocation made by the walk would come back here and start
    // another walk. Such an allocation still enters both totals but is not attributed.
    if (g_attributing.load(std::memory_order_relaxed) && !t_walking) {
        t_walking = true;
        g_attributed.fetch_add(1, std::memory_order_relaxed);
        if (DriverOnStack()) g_driverAllocations.fetch_add(1, std::memory_order_relaxed);
        t_walking = false;
    }
}

}  // namespace

bool meadow::bench::AttributeToGlDriver(bool on) {
    if (!on || !CountsCAllocator()) {
        g_attributing.store(false, std::memory_order_release);
        return false;
    }
    // Looked up afresh each time: a context made after another may have the driver loaded
    // again somewhere else (the gl and gles contexts of one run do).
    g_driverRanges.store(0, std::memory_order_relaxed);
    dl_iterate_phdr(&CollectDriverRanges, nullptr);
    // The first walk loads the unwinder, which allocates: do it before counting starts.
    t_walking = true;
    void* warm[4];
    backtrace(warm, 4);
    t_walking = false;
    g_trace = std::getenv("MEADOW_ALLOC_TRACE") != nullptr;
    g_attributing.store(true, std::memory_order_release);
    return g_driverRanges.load(std::memory_order_relaxed) > 0;
}
std::uint64_t meadow::bench::DriverAllocationCount() { return g_driverAllocations.load(std::memory_order_relaxed); }
std::uint64_t meadow::bench::AttributedAllocationCount() { return g_attributed.load(std::memory_order_relaxed); }

std::uint64_t meadow::bench::AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }
std::uint64_t meadow::bench::ThreadAllocationCount() { return t_allocations; }
bool meadow::bench::CountsCAllocator() { return MEADOW_COUNT_C_ALLOCATOR != 0; }

#if MEADOW_COUNT_C_ALLOCATOR
// The C allocator, counted and handed on to glibc's own. Defined in the executable, these
// take the place of libc's for every library loaded with it; libc's own calls go through
// them too. Memory from here is freed by glibc's free, so free itself needs no counting.
extern "C" {
// glibc's allocator under its internal names. Calling plain malloc from the hooks would lead
// straight back into them.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);

void* malloc(std::size_t size) noexcept {
    // Counted before the request is made, so one that fails counts too.
    Count();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    Count();
    return __libc_calloc(count, size);
}

// Counts calls, not moves: a block resized in place counts as well. realloc(nullptr, 0) acts as
// malloc(0) and is counted.
void* realloc(void* p, std::size_t size) noexcept {
    // A realloc to nothing frees; anything else may move the block.
    if (size != 0 || !p) Count();
    return __libc_realloc(p, size);
}

void* reallocarray(void* p, std::size_t count, std::size_t size) noexcept {
    std::size_t bytes;
    // On a 64-bit machine 2^33 items of 2^33 bytes would wrap round to a tiny size. The old block
    // stays valid on this failure, and the count is left to realloc.
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(p, bytes);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    Count();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    // A power of two has a single bit set, so 16 & 15 is 0 while 24 & 23 is 16 and is refused.
    // Refused calls are not counted.
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) {
        errno = EINVAL;
        return nullptr;
    }
    Count();
    return __libc_memalign(alignment, size);
}

// Reports failure through its return value, and *out is written only on success.
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    Count();
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}

void* valloc(std::size_t size) noexcept {
    Count();
    return __libc_valloc(size);
}

void* pvalloc(std::size_t size) noexcept {
    Count();
    return __libc_pvalloc(size);
}
}
#endif

namespace {

// operator new rides on the counted malloc; with a sanitizer's malloc it counts itself.
void* NewBlock(std::size_t size) {
    // Counting here with the C hooks in place would count each new twice.
    if (!MEADOW_COUNT_C_ALLOCATOR) Count();
    // malloc(0) may return null, which would look like a failure here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* NewAlignedBlock(std::size_t size, std::align_val_t al) {
    if (!MEADOW_COUNT_C_ALLOCATOR) Count();
    const std::size_t a = static_cast<std::size_t>(al);
    // Rounds the size up to a multiple of the alignment, as aligned_alloc was specified to want:
    // 100 bytes at 64 become 163 / 64 * 64 = 128.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return NewBlock(size); }
void* operator new[](std::size_t size) { return NewBlock(size); }
void* operator new(std::size_t size, std::align_val_t al) { return NewAlignedBlock(size, al); }
void* operator new[](std::size_t size, std::align_val_t al) { return NewAlignedBlock(size, al); }
// The exception has to be caught here: leaving a noexcept function, it would end the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return NewBlock(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    try {
        return NewAlignedBlock(size, al);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t& tag) noexcept {
    return operator new(size, al, tag);
}
// The blocks handed out above come from malloc or aligned_alloc, and free takes both, so the
// deletes can ignore size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
