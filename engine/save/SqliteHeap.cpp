#include "engine/save/SqliteHeap.h"

#include <sqlite3.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace meadow {

namespace {

// Each block carries a 16-byte header ahead of what SQLite sees (which keeps SQLite's 8-byte
// alignment): its size class, or the exact size of a large block.
struct alignas(16) Header {
    std::size_t size;  // bytes usable after the header
    Header* next;      // the free list's link while the block waits
};
static_assert(sizeof(Header) == 16);

constexpr int kMinShift = 4;   // 16 bytes
constexpr int kMaxShift = 16;  // 64 KiB
constexpr int kClasses = kMaxShift - kMinShift + 1;

std::mutex g_lock;  // SQLite calls from the game's thread and the checkpoint thread
Header* g_free[kClasses] = {};
std::atomic<std::uint64_t> g_heapBlocks{0};
std::atomic<std::uint64_t> g_requests{0};

int ClassOf(std::size_t n) {
    int shift = kMinShift;
    while (shift <= kMaxShift && (std::size_t{1} << shift) < n) ++shift;
    return shift <= kMaxShift ? shift - kMinShift : -1;
}

std::size_t ClassSize(int c) { return std::size_t{1} << (c + kMinShift); }

Header* HeaderOf(void* p) { return static_cast<Header*>(p) - 1; }

void* Malloc(int bytes) {
    if (bytes <= 0) return nullptr;
    g_requests.fetch_add(1, std::memory_order_relaxed);
    const auto n = static_cast<std::size_t>(bytes);
    const int c = ClassOf(n);
    if (c >= 0) {
        std::lock_guard<std::mutex> hold(g_lock);
        if (Header* h = g_free[c]) {
            g_free[c] = h->next;
            return h + 1;
        }
    }
    const std::size_t size = c >= 0 ? ClassSize(c) : n;
    auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + size));
    if (!h) return nullptr;
    g_heapBlocks.fetch_add(1, std::memory_order_relaxed);
    h->size = size;
    h->next = nullptr;
    return h + 1;
}

void Free(void* p) {
    if (!p) return;
    Header* h = HeaderOf(p);
    const int c = ClassOf(h->size);
    if (c < 0 || ClassSize(c) != h->size) {
        std::free(h);
        return;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    h->next = g_free[c];
    g_free[c] = h;
}

int Size(void* p) { return p ? static_cast<int>(HeaderOf(p)->size) : 0; }

void* Realloc(void* p, int bytes) {
    if (!p) return Malloc(bytes);
    if (bytes <= 0) {
        Free(p);
        return nullptr;
    }
    const std::size_t have = HeaderOf(p)->size;
    if (static_cast<std::size_t>(bytes) <= have) return p;
    void* grown = Malloc(bytes);
    if (!grown) return nullptr;  // SQLite keeps the old block on failure
    std::memcpy(grown, p, have);
    Free(p);
    return grown;
}

// SQLite may use the whole of a block it was given.
int Roundup(int bytes) {
    if (bytes <= 0) return bytes;
    const int c = ClassOf(static_cast<std::size_t>(bytes));
    return c >= 0 ? static_cast<int>(ClassSize(c)) : bytes;
}

int Init(void*) { return SQLITE_OK; }
void Shutdown(void*) {}

}  // namespace

bool InstallSqliteHeap() {
    static const bool installed = [] {
        static const sqlite3_mem_methods methods{&Malloc, &Free, &Realloc, &Size, &Roundup, &Init, &Shutdown, nullptr};
        return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
    }();
    return installed;
}

SqliteHeapCounts SqliteHeapStats() {
    return {g_heapBlocks.load(std::memory_order_relaxed), g_requests.load(std::memory_order_relaxed)};
}

}  // namespace meadow
