// SQLite's memory is recycled: once a store has written a while, further writes take no new
// blocks from the C heap.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/save/SaveStore.h"
#include "engine/save/SqliteHeap.h"

namespace meadow {
namespace {

namespace fs = std::filesystem;

// Before any test of this program touches SQLite.
const bool kInstalled = InstallSqliteHeap();

TEST(SqliteHeapTest, WarmStoreWritesWithoutNewHeapBlocks) {
    ASSERT_TRUE(kInstalled);
    char pattern[] = "/tmp/meadow-sqlite-heap-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    {
        auto store = SaveStore::Open((dir / "save.db").string());
        ASSERT_TRUE(store->persistent());
        const char* keys[] = {"coins", "wool", "level", "sheep"};
        for (int i = 0; i < 2000; ++i) store->SetInt(keys[i % 4], i);
        const SqliteHeapCounts warm = SqliteHeapStats();
        for (int i = 0; i < 2000; ++i) store->SetInt(keys[i % 4], 5000 + i);
        const SqliteHeapCounts after = SqliteHeapStats();
        RecordProperty("requests", static_cast<int>(after.requests - warm.requests));
        RecordProperty("heap_blocks", static_cast<int>(after.heapBlocks - warm.heapBlocks));
        // Thousands of requests; from the C heap only what the background checkpoint may need
        // the first time its pass is longer than before (its timing is the machine's).
        EXPECT_GT(after.requests - warm.requests, 4000u) << "the writes went through the recycled heap";
        EXPECT_LE(after.heapBlocks - warm.heapBlocks, 16u) << "a warm store took new blocks from the C heap";
        EXPECT_EQ(store->GetInt("coins", -1), 5000 + 1996);
    }
    // What went through the recycled blocks reached the file intact.
    auto reopened = SaveStore::Open((dir / "save.db").string());
    EXPECT_EQ(reopened->GetInt("sheep", -1), 5000 + 1999);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace meadow
