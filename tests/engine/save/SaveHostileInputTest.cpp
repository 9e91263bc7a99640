// Save files and places the player's machine can hand the store: cut short, locked by another
// copy of the game, on a disk with no room left. Whatever happens, the store opens, says what
// is wrong naming the file, and no byte of progress that reached the disk is thrown away.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/save/SaveStore.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

namespace meadow::test {
namespace {

namespace fs = std::filesystem;

std::map<std::string, int> Values(const SaveStore& store, int keys) {
    std::map<std::string, int> out;
    for (int i = 0; i < keys; ++i) {
        const std::string key = "key" + std::to_string(i);
        if (store.HasKey(key)) out[key] = store.GetInt(key, 0);
    }
    return out;
}

class SaveHostileInputTest : public ::testing::Test {
protected:
    const TempFolder _temp{"meadow-hostile"};
    const fs::path _dir = _temp.path();
};

// A save cut short (a copy that stopped, a disk that filled while syncing) either loads
// exactly the values it still holds, or is moved aside whole and the game starts fresh, saying
// so. A value that loads is never a changed one.
TEST_F(SaveHostileInputTest, TruncatedSaveLoadsOnlyTrueValuesOrIsKeptAside) {
    constexpr int kKeys = 120;
    const fs::path original = _dir / "original.db";
    {
        auto store = SaveStore::Open(original.string());
        for (int i = 0; i < kKeys; ++i) store->SetInt("key" + std::to_string(i), 1000 + i * 7);
    }
    const std::string save = ReadFile(original);
    const std::size_t page =
        static_cast<std::size_t>(static_cast<unsigned char>(save[16])) << 8 | static_cast<unsigned char>(save[17]);
    ASSERT_GE(save.size(), 4 * page) << "the test wants a save of several pages";
    std::map<std::string, int> truth;
    for (int i = 0; i < kKeys; ++i) truth["key" + std::to_string(i)] = 1000 + i * 7;

    const std::vector<std::pair<const char*, std::size_t>> cuts = {
        {"inside the header", 40},
        {"the header alone", 100},
        {"mid first page", page / 2},
        {"the first page alone", page},
        {"mid second page", page + page / 2},
        {"all but the last page", save.size() - page},
        {"all but the last byte", save.size() - 1},
    };
    for (const auto& [what, size] : cuts) {
        SCOPED_TRACE(what);
        const std::string name = "cut" + std::to_string(size) + ".db";
        const fs::path file = _dir / name;
        const std::string bytes = save.substr(0, size);
        WriteFile(file, bytes);

        LogCapture log;
        auto store = SaveStore::Open(file.string());
        const auto moved = MovedAside(_dir, name);
        if (moved.empty()) {
            for (const auto& [key, value] : Values(*store, kKeys)) EXPECT_EQ(value, truth[key]) << key;
            EXPECT_TRUE(log.diag().empty()) << log.diag()[0].text;
        } else {
            ASSERT_EQ(moved.size(), 1u);
            EXPECT_TRUE(ReadFile(moved[0]) == bytes) << "the cut file is kept as it was";
            ASSERT_EQ(log.diag().size(), 1u);
            const std::string& line = log.diag()[0].text;
            EXPECT_NE(line.find("'" + file.string() + "'"), std::string::npos) << line;
            EXPECT_NE(line.find("'" + moved[0].string() + "'"), std::string::npos) << line;
            EXPECT_NE(line.find("starting from defaults"), std::string::npos) << line;
            EXPECT_TRUE(Values(*store, kKeys).empty());
        }
        EXPECT_TRUE(store->persistent());
        store->SetInt("coins", 9);
        store.reset();
        EXPECT_EQ(SaveStore::Open(file.string())->GetInt("coins", -1), 9);
    }
}

// The game killed while its log held the last writes, and the log then cut mid-record: every
// write before the cut loads, in order, and nothing is moved aside.
TEST_F(SaveHostileInputTest, LogCutMidRecordKeepsTheWritesBeforeIt) {
    const fs::path live = _dir / "live.db";
    constexpr int kSteps = 40;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto store = SaveStore::Open(live.string());
        for (int i = 1; i <= kSteps; ++i) {
            store->SetInt("coins", i);
            store->SetInt("level", i);
        }
        _exit(0);  // the log is left as a crash leaves it
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string db = ReadFile(live);
    const std::string wal = ReadFile(live.string() + "-wal");
    ASSERT_GT(wal.size(), 32u + 24u) << "the writes should still be in the log";

    for (const double share : {0.25, 0.5, 0.9}) {
        SCOPED_TRACE(share);
        const fs::path file = _dir / ("share" + std::to_string(static_cast<int>(share * 100)) + ".db");
        WriteFile(file, db);
        // Off any frame boundary: the last frame kept is always a partial one.
        WriteFile(file.string() + "-wal", wal.substr(0, static_cast<std::size_t>(wal.size() * share) | 1u));
        LogCapture log;
        auto store = SaveStore::Open(file.string());
        EXPECT_TRUE(MovedAside(_dir, file.filename().string()).empty());
        EXPECT_TRUE(log.diag().empty());
        const int coins = store->GetInt("coins", 0);
        const int level = store->GetInt("level", 0);
        EXPECT_GE(coins, 0);
        EXPECT_LE(coins, kSteps);
        EXPECT_TRUE(level == coins || level == coins - 1) << "coins " << coins << ", level " << level;
        if (share > 0.8) {
            EXPECT_GT(coins, kSteps / 2) << "the part of the log before the cut is read";
        }
    }
}

// What a second process does to the file: holds its lock from before the game starts until
// after the game has opened the file and tried to write.
pid_t HoldLock(const std::string& file, const char* sql, int& release) {
    int ready[2], go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) return -1;
    const pid_t child = fork();
    if (child != 0) {
        close(ready[1]);
        close(go[0]);
        char byte = 0;
        if (child > 0 && read(ready[0], &byte, 1) != 1) byte = 0;
        close(ready[0]);
        release = go[1];
        return byte == 'y' ? child : -1;
    }
    close(ready[0]);
    close(go[1]);
    sqlite3* db = nullptr;
    const bool held =
        sqlite3_open(file.c_str(), &db) == SQLITE_OK && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    const char answer = held ? 'y' : 'n';
    if (write(ready[1], &answer, 1) != 1) _exit(3);
    char byte;
    while (read(go[0], &byte, 1) < 0 && errno == EINTR) {
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    _exit(held ? 0 : 2);
}

TEST_F(SaveHostileInputTest, FileLockedByAnotherProcessLosesNothing) {
    struct Case {
        const char* what;
        const char* sql;
    };
    const std::vector<Case> cases = {
        // Another copy of the game in the middle of a write.
        {"a write transaction", "BEGIN IMMEDIATE; UPDATE ints SET value = value + 1 WHERE key = 'wool'"},
        // A tool that keeps the file to itself: not even reads get in.
        {"an exclusive lock",
         "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
         "UPDATE ints SET value = value + 1 WHERE key = 'wool'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = (_dir / (std::string(c.what).substr(2, 5) + ".db")).string();
        {
            auto store = SaveStore::Open(file);
            store->SetInt("coins", 120);
            store->SetInt("wool", 30);
        }
        int release = -1;
        const pid_t holder = HoldLock(file, c.sql, release);
        ASSERT_GT(holder, 0) << "the other process could not take the lock";
        {
            LogCapture log;
            auto store = SaveStore::Open(file);
            // Whatever could be read is the saved progress, never defaults over it.
            if (store->HasKey("coins")) {
                EXPECT_EQ(store->GetInt("coins", -1), 120);
            }
            store->SetInt("coins", 125);
            store->SetInt("sheep", 4);
            EXPECT_EQ(store->GetInt("coins", -1), 125) << "play goes on in memory";
            EXPECT_TRUE(MovedAside(_dir, fs::path(file).filename().string()).empty())
                << "a lock is never the file's fault";
            if (!store->persistent()) {
                ASSERT_EQ(log.diag().size(), 1u) << "reported once";
                EXPECT_NE(log.diag()[0].text.find("'" + file + "'"), std::string::npos) << log.diag()[0].text;
            }
            close(release);
            int status = 0;
            ASSERT_EQ(waitpid(holder, &status, 0), holder);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            store->SetInt("sheep", 5);
        }
        auto after = SaveStore::Open(file);
        EXPECT_EQ(after->GetInt("wool", -1), 31) << "the other process's write is kept";
        const int coins = after->GetInt("coins", -1);
        EXPECT_TRUE(coins == 120 || coins == 125) << coins;
    }
}

// A small disk of its own, mounted for the test; root only.
class FullDisk {
public:
    explicit FullDisk(const fs::path& at) : _at(at) {
        fs::create_directories(at);
        if (geteuid() != 0) {
            _why = "mounting a small disk needs root";
            return;
        }
        if (mount("meadow-full", at.c_str(), "tmpfs", 0, "size=512k") != 0) {
            _why = std::string("mounting a small tmpfs failed: ") + std::strerror(errno);
            return;
        }
        _mounted = true;
    }
    ~FullDisk() {
        if (_mounted) umount2(_at.c_str(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool mounted() const { return _mounted; }
    const std::string& why() const { return _why; }
    // Takes every free block, in one file that can be given back.
    void Fill() const {
        std::ofstream out(_at / "filler", std::ios::binary);
        const std::string block(4096, '\0');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
    }
    void Free() const { fs::remove(_at / "filler"); }

private:
    fs::path _at;
    bool _mounted = false;
    std::string _why;
};

TEST_F(SaveHostileInputTest, FullDiskKeepsPlayInMemoryAndCatchesUpWhenThereIsRoom) {
    FullDisk disk(_dir / "disk");
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const std::string file = (_dir / "disk" / "save.db").string();
    {
        auto store = SaveStore::Open(file);
        store->SetInt("coins", 10);
        ASSERT_TRUE(store->WaitForCheckpoints(5000));
    }

    {
        LogCapture log;
        auto store = SaveStore::Open(file);
        EXPECT_EQ(store->GetInt("coins", -1), 10);
        disk.Fill();
        // Each write adds a page to the log; soon there is no room for the next one.
        for (int i = 0; i < 2000; ++i) store->SetInt("key" + std::to_string(i % 300), i);
        store->SetInt("coins", 77);
        EXPECT_FALSE(store->persistent());
        EXPECT_EQ(store->GetInt("coins", -1), 77);
        EXPECT_EQ(store->GetInt("key299", -1), 1799);
        ASSERT_EQ(log.diag().size(), 1u) << "reported once, not once a write";
        EXPECT_NE(log.diag()[0].text.find("'" + file + "'"), std::string::npos) << log.diag()[0].text;
        EXPECT_TRUE(MovedAside(_dir / "disk", "save.db").empty());

        disk.Free();
        store->SetInt("wool", 3);
        EXPECT_TRUE(store->persistent()) << "the first write with room takes the missed ones along";
    }
    {
        auto after = SaveStore::Open(file);
        EXPECT_EQ(after->GetInt("coins", -1), 77);
        EXPECT_EQ(after->GetInt("key299", -1), 1799);
        EXPECT_EQ(after->GetInt("key0", -1), 1800);
        EXPECT_EQ(after->GetInt("wool", -1), 3);
        ASSERT_TRUE(after->WaitForCheckpoints(5000));
    }

    // Starting the game on a disk that is already full: the save still loads, is never moved
    // aside, and is whole again once there is room.
    disk.Fill();
    {
        LogCapture log;
        auto store = SaveStore::Open(file);
        EXPECT_EQ(store->GetInt("coins", -1), 77);
        EXPECT_EQ(store->GetInt("key299", -1), 1799);
        store->SetInt("coins", 78);
        EXPECT_EQ(store->GetInt("coins", -1), 78);
        EXPECT_LE(log.diag().size(), 1u);
        for (const LogLine& line : log.diag())
            EXPECT_NE(line.text.find("'" + file + "'"), std::string::npos) << line.text;
        EXPECT_TRUE(MovedAside(_dir / "disk", "save.db").empty());
    }
    disk.Free();
    auto later = SaveStore::Open(file);
    EXPECT_GE(later->GetInt("coins", -1), 77);
    EXPECT_EQ(later->GetInt("key299", -1), 1799);
    EXPECT_EQ(later->GetInt("wool", -1), 3);
}

}  // namespace
}  // namespace meadow::test
