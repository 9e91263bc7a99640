#include "engine/physics/BulletMemory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#define MEADOW_BULLET_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MEADOW_BULLET_POOL 0
#endif
#endif
#ifndef MEADOW_BULLET_POOL
#define MEADOW_BULLET_POOL 1
#endif

namespace meadow {

namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = 64;  // blocks up to 1 KiB are kept
constexpr std::uint32_t kMagic = 0x4d42504cu;
constexpr std::uint32_t kLarge = 0xffffffffu;

// In front of every block handed to Bullet; 16 bytes, so the block keeps malloc's alignment.
struct alignas(16) Header {
    std::uint32_t magic;
    std::uint32_t sizeClass;
};
static_assert(sizeof(Header) == 16);

struct FreeBlock {
    FreeBlock* next;
};

// Plain statics with trivial destructors: blocks freed while the process winds down still
// find them.
std::mutex g_lock;
FreeBlock* g_free[kClasses] = {};
bool g_installed = false;

void* Tag(void* raw, std::uint32_t sizeClass) {
    if (!raw) return nullptr;
    auto* h = static_cast<Header*>(raw);
    h->magic = kMagic;
    h->sizeClass = sizeClass;
    return h + 1;
}

void* Allocate(std::size_t size) {
    std::size_t units = (size + kGranule - 1) / kGranule;
    if (units == 0) units = 1;
    if (units > kClasses) return Tag(std::malloc(sizeof(Header) + size), kLarge);
    const std::size_t c = units - 1;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (FreeBlock* b = g_free[c]) {
            g_free[c] = b->next;
            return b;
        }
    }
    return Tag(std::malloc(sizeof(Header) + units * kGranule), static_cast<std::uint32_t>(c));
}

void Free(void* p) {
    if (!p) return;
    Header* h = static_cast<Header*>(p) - 1;
    // A block from before the lists were installed came from malloc as it is.
    if (h->magic != kMagic) {
        std::free(p);
        return;
    }
    if (h->sizeClass == kLarge) {
        h->magic = 0;
        std::free(h);
        return;
    }
    auto* b = static_cast<FreeBlock*>(p);
    std::lock_guard<std::mutex> lock(g_lock);
    b->next = g_free[h->sizeClass];
    g_free[h->sizeClass] = b;
}

}  // namespace

void InstallBulletMemory() {
    if (!MEADOW_BULLET_POOL || g_installed) return;
    g_installed = true;
    btAlignedAllocSetCustom(&Allocate, &Free);
}

}  // namespace meadow
