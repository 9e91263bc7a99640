/*
 * Checks what a store does when it is cleared and when it tells its observer about a write. The
 * tests drive stores through writes, deletes and clears, mostly on a database file in a temporary
 * folder, and reopen that file where they need to see what really reached it. A recorder gathers
 * the observer's calls in the order they come. A second SQLite connection can hold the file's
 * write lock, so that changes have to wait in memory until a later write takes them along.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/save/SaveStore.h"
#include "tests/support/TempFolder.h"

namespace meadow {
namespace {

using Commit = std::pair<std::string, std::optional<int>>;

// The observer captures a pointer to this object, so it has to stay in place for as long as the
// store may still report a commit. A deleted key is recorded with nullopt as its value.
struct Recorder {
    std::vector<Commit> commits;
    void Attach(SaveStore& store) {
        store.SetCommitObserver(
            [this](std::string_view key, std::optional<int> value) { commits.emplace_back(std::string(key), value); });
    }
};

// Another program holding the file's write lock until it lets go.
struct WriteLock {
    sqlite3* db = nullptr;
    bool held = false;
    explicit WriteLock(const std::string& file) {
        sqlite3_open(file.c_str(), &db);
        // The store's own background connection may be writing for a moment.
        sqlite3_busy_timeout(db, 5000);
        // BEGIN IMMEDIATE takes the write lock at once instead of at the first write, so held
        // tells whether the store is locked out from here on.
        held = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    void Release() {
        // Release runs twice when a test calls it by hand, the second time from the destructor;
        // the null handle makes that second run do nothing.
        if (!db) return;
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        db = nullptr;
    }
    ~WriteLock() { Release(); }
};

TEST(SaveStoreClearTest, EmptiesMemoryAndTheSameFileAndKeepsWorking) {
    const test::TempFolder tmp{"meadow-clear"};
    const std::string file = tmp.File("save.db");
    ino_t before = 0;
    {
        auto store = SaveStore::Open(file);
        store->SetInt("coins", 40);
        store->SetInt("house_level", 3);
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        // The inode number tells whether the path still leads to the same file; a file deleted and
        // made anew would normally show another one.
        before = st.st_ino;
        store->Clear();
        EXPECT_FALSE(store->HasKey("coins"));
        EXPECT_EQ(store->GetInt("house_level", -1), -1);
        EXPECT_TRUE(store->persistent());
        store->SetInt("wool", 7);
    }
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, before) << "the file was replaced rather than emptied";
    auto again = SaveStore::Open(file);
    EXPECT_FALSE(again->HasKey("coins"));
    EXPECT_FALSE(again->HasKey("house_level"));
    EXPECT_EQ(again->GetInt("wool", 0), 7);
}

TEST(SaveStoreClearTest, ObserverHearsEachWriteThatReachesTheFile) {
    const test::TempFolder tmp{"meadow-clear"};
    auto store = SaveStore::Open(tmp.File("save.db"));
    Recorder r;
    r.Attach(*store);
    store->SetInt("coins", 5);
    store->SetInt("coins", 5);  // unchanged: nothing is written
    store->SetInt("coins", 9);
    store->DeleteKey("coins");
    store->SetInt("", 1);  // refused key
    const std::vector<Commit> expected = {{"coins", 5}, {"coins", 9}, {"coins", std::nullopt}};
    EXPECT_EQ(r.commits, expected);

    // An empty function detaches the observer, so the next write must leave the count at three.
    store->SetCommitObserver({});
    store->SetInt("wool", 1);
    EXPECT_EQ(r.commits.size(), expected.size());

    // Without a file nothing is ever committed.
    auto memory = SaveStore::InMemory();
    Recorder none;
    none.Attach(*memory);
    memory->SetInt("coins", 3);
    EXPECT_TRUE(none.commits.empty());
}

TEST(SaveStoreClearTest, WritesHeldBackByALockAreReportedWhenTheyLand) {
    const test::TempFolder tmp{"meadow-clear"};
    const std::string file = tmp.File("save.db");
    LogCapture log;
    auto store = SaveStore::Open(file);
    store->SetInt("coins", 1);
    Recorder r;
    r.Attach(*store);
    {
        WriteLock lock(file);
        ASSERT_TRUE(lock.held);
        store->SetInt("coins", 2);
        store->Clear();
        store->SetInt("wool", 4);
        EXPECT_TRUE(r.commits.empty()) << "nothing reached the file while it was locked";
        EXPECT_FALSE(store->persistent());
        lock.Release();
        // This write is the first after the lock is gone, and it is the one expected to carry the
        // waiting clear and wool into the file.
        store->SetInt("sheep", 6);
    }
    EXPECT_TRUE(store->persistent());
    // Sorted because the test does not fix the order in which late commits are reported. The value
    // 2 for coins is absent: the clear overtook it before it could land.
    std::sort(r.commits.begin(), r.commits.end());
    const std::vector<Commit> landed = {{"sheep", 6}, {"wool", 4}};
    EXPECT_EQ(r.commits, landed);
    store.reset();
    // The clear that waited went to the file before the writes after it.
    auto again = SaveStore::Open(file);
    EXPECT_FALSE(again->HasKey("coins"));
    EXPECT_EQ(again->GetInt("wool", 0), 4);
    EXPECT_EQ(again->GetInt("sheep", 0), 6);
}

}  // namespace
}  // namespace meadow
