#pragma once
#include <cstdint>

namespace meadow {

// SQLite's memory, recycled. Blocks SQLite frees wait in per-size free lists for its next
// request of that size instead of going back to the C heap, so a warm save writes without a
// heap allocation. What is held is at most SQLite's own peak use; blocks above 64 KiB go
// straight to the heap and back.
//
// Installed once per process, before SQLite first starts (opening a save does it); if SQLite
// is already running it stays on the C heap and this returns false.
bool InstallSqliteHeap();

struct SqliteHeapCounts {
    std::uint64_t heapBlocks = 0;  // blocks ever taken from the C heap
    std::uint64_t requests = 0;    // allocations SQLite asked for
};
SqliteHeapCounts SqliteHeapStats();

}  // namespace meadow
