// Which thread syncs and cuts the save file: the library's file calls are watched through a
// pass-through file system installed as the default for the length of the test.
#include "engine/save/SaveStore.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace meadow {
namespace {

namespace fs = std::filesystem;

// LogRestart has no file operation of its own; it is inferred in Write from a write at offset 0 of
// a log.
enum class Call { Sync, Truncate, LogRestart };

struct Seen {
    Call call;
    std::thread::id thread;
    bool log; // on the write-ahead log rather than the file itself
};

class WatchedFiles {
public:
    WatchedFiles() {
        _real = sqlite3_vfs_find(nullptr);
        // The copy keeps the real entry points for everything but opening, such as deleting files
        // and resolving paths.
        _vfs = *_real;
        _vfs.zName = "meadow-watched";
        // SQLite allocates szOsFile bytes for each file handle. Asking for both sizes makes room
        // for File with the real handle right behind it; with a 24-byte File, the real one starts
        // at byte 24.
        _vfs.szOsFile = static_cast<int>(sizeof(File)) + _real->szOsFile;
        _vfs.pAppData = this;
        _vfs.xOpen = &Open;
        // The second argument makes this the default VFS, which is how a store that names none
        // ends up here.
        _registered = sqlite3_vfs_register(&_vfs, 1) == SQLITE_OK;
        s_active = this;
    }
    ~WatchedFiles() {
        // Recording stops first, then the real VFS becomes the default again, so later tests in
        // this program open plain files.
        s_active = nullptr;
        sqlite3_vfs_unregister(&_vfs);
        sqlite3_vfs_register(_real, 1);
    }
    WatchedFiles(const WatchedFiles&) = delete;
    WatchedFiles& operator=(const WatchedFiles&) = delete;

    bool registered() const { return _registered; }
    // Every sync made off the test's thread takes this long: a busy phone's disk.
    void SetSyncDelay(std::chrono::milliseconds delay) { s_syncDelayMs.store(static_cast<int>(delay.count())); }

    // With onThisThread true it counts calls made on the thread that built the watcher, with false
    // those made on all other threads together. The lock is needed because a background thread may
    // still be appending.
    int Count(Call call, bool onThisThread) {
        std::lock_guard lock(_mutex);
        int n = 0;
        for (const Seen& s : _seen) n += s.call == call && (s.thread == _main) == onThisThread;
        return n;
    }

private:
    struct File {
        // Must stay the first member: SQLite only knows a sqlite3_file*, and Of casts that same
        // address back to File.
        sqlite3_file base;
        sqlite3_file* real;
        bool log;
    };

    static File* Of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
    static sqlite3_file* Real(sqlite3_file* f) { return Of(f)->real; }

    void Record(Call call, bool log) {
        std::lock_guard lock(_mutex);
        _seen.push_back({call, std::this_thread::get_id(), log});
    }

    static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        auto* self = static_cast<WatchedFiles*>(vfs->pAppData);
        File* f = Of(file);
        // Points just past File, into the extra bytes reserved through szOsFile.
        f->real = reinterpret_cast<sqlite3_file*>(f + 1);
        f->log = (flags & SQLITE_OPEN_WAL) != 0;
        // The real VFS gets itself as the argument, not the copy, whose pAppData now holds the
        // watcher.
        const int rc = self->_real->xOpen(self->_real, name, f->real, flags, outFlags);
        // SQLite calls xClose after a failed open too if pMethods is set, so a null from the real
        // file has to stay null.
        file->pMethods = f->real->pMethods ? &kMethods : nullptr;
        return rc;
    }

    static int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
    static int Read(sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
        return Real(f)->pMethods->xRead(Real(f), buf, n, at);
    }
    static int Write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
        // A log's header is written at its start only when the log begins again.
        if (Of(f)->log && at == 0 && s_active) s_active->Record(Call::LogRestart, true);
        return Real(f)->pMethods->xWrite(Real(f), buf, n, at);
    }
    static int Truncate(sqlite3_file* f, sqlite3_int64 size) {
        if (s_active) s_active->Record(Call::Truncate, Of(f)->log);
        return Real(f)->pMethods->xTruncate(Real(f), size);
    }
    static int Sync(sqlite3_file* f, int flags) {
        if (s_active) s_active->Record(Call::Sync, Of(f)->log);
        if (const int ms = s_syncDelayMs.load(); ms > 0 && s_active && std::this_thread::get_id() != s_active->_main)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return Real(f)->pMethods->xSync(Real(f), flags);
    }
    static int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
    static int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
    static int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
    static int CheckReservedLock(sqlite3_file* f, int* out) {
        return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
    }
    static int FileControl(sqlite3_file* f, int op, void* arg) {
        return Real(f)->pMethods->xFileControl(Real(f), op, arg);
    }
    static int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
    static int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
    static int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
    }
    static int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
        return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
    }
    static void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
    static int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); }
    static int Fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
        return Real(f)->pMethods->xFetch(Real(f), at, n, out);
    }
    static int Unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), at, p); }

    // The entries follow the member order of sqlite3_io_methods. Version 3 tells SQLite that the
    // shared-memory and fetch entries may be called, so the real file has to provide them as well.
    static constexpr sqlite3_io_methods kMethods = {
        3,      &Close,      &Read,       &Write,    &Truncate, &Sync,  &FileSize,   &Lock,  &Unlock,
        &CheckReservedLock, &FileControl, &SectorSize, &DeviceCharacteristics, &ShmMap, &ShmLock, &ShmBarrier,
        &ShmUnmap, &Fetch, &Unfetch};

    static inline WatchedFiles* s_active = nullptr;
    static inline std::atomic<int> s_syncDelayMs{0};
    sqlite3_vfs* _real = nullptr;
    sqlite3_vfs _vfs{};
    bool _registered = false;
    std::mutex _mutex;
    std::vector<Seen> _seen;
    // Set when the watcher is constructed, so the constructing thread is the one Count calls this
    // thread.
    std::thread::id _main = std::this_thread::get_id();
};

// The whole life of a store, from creating the file to closing it, with writes spaced out,
// in short bursts, and in one long burst that leaves a large log to cut back.
TEST(SaveStoreThreadTest, TheWritingThreadNeverSyncsOrCutsTheFile) {
    // mkdtemp replaces the X's in place, so it needs a writable buffer.
    std::string pattern = (fs::temp_directory_path() / "meadow-save-threads-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const std::string file = (dir / "save.db").string();

    WatchedFiles watched;
    ASSERT_TRUE(watched.registered());
    int value = 0;
    for (int session = 0; session < 2; ++session) {
        SCOPED_TRACE(session == 0 ? "new file" : "reopened file");
        auto store = SaveStore::Open(file);
        ASSERT_TRUE(store->persistent());
        // The pauses add up to at least 10 ms, giving background work a chance to run between
        // single writes.
        for (int i = 0; i < 50; ++i) {
            store->SetInt("coins", ++value);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        for (int burst = 0; burst < 3; ++burst) {
            for (int i = 0; i < 3500; ++i) store->SetInt(i % 2 ? "coins" : "wool", ++value);
            // Waiting after each burst lets the next one begin with the log already checkpointed,
            // so each burst can restart it.
            ASSERT_TRUE(store->WaitForCheckpoints(20000));
        }
        for (int i = 0; i < 6000; ++i) store->SetInt("coins", ++value);
        ASSERT_TRUE(store->WaitForCheckpoints(20000));
        EXPECT_LE(fs::file_size(file + "-wal"), 4u << 20);
    }
    // Checked after both stores have closed, so calls made while closing are included.
    EXPECT_EQ(watched.Count(Call::Sync, true), 0);
    EXPECT_EQ(watched.Count(Call::Truncate, true), 0);
    EXPECT_EQ(watched.Count(Call::LogRestart, true), 0);
    // The same calls do happen, elsewhere: the watch sees them.
    EXPECT_GT(watched.Count(Call::Sync, false), 0);
    EXPECT_GT(watched.Count(Call::Truncate, false), 0);
    EXPECT_GE(watched.Count(Call::LogRestart, false), 6) << "three bursts past the restart size, twice";

    // Each session writes 50 + 3 * 3500 + 6000 = 16550 values, so 33100 is expected, last written
    // under "coins". The temporary store closes at the end of this statement, before the directory
    // is removed.
    EXPECT_EQ(SaveStore::Open(file)->GetInt("coins", -1), value);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// On a slow disk the background restart of the log holds the write lock for a slow sync. A
// write that comes meanwhile is held in memory and the call returns; the write reaches the
// file, and is told of, once the restart is over, at the next write or the frame's Flush.
TEST(SaveStoreThreadTest, AWriteDuringARestartOfTheLogIsHeldNotWaitedFor) {
    std::string pattern = (fs::temp_directory_path() / "meadow-save-restart-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const std::string file = (dir / "save.db").string();

    WatchedFiles watched;
    ASSERT_TRUE(watched.registered());
    std::optional<int> told;
    int value = 0, held = 0;
    {
        auto store = SaveStore::Open(file);
        ASSERT_TRUE(store->persistent());
        store->SetCommitObserver([&](std::string_view key, std::optional<int> v) {
            if (key == "coins") told = v;
        });
        watched.SetSyncDelay(std::chrono::milliseconds(150));
        // Bursts that fill the log past its restart size, each followed by a game's pace of
        // writes, a few a millisecond, while the copy catches up and the log restarts.
        for (int burst = 0; burst < 4 && held < 20; ++burst) {
            for (int i = 0; i < 3500; ++i) store->SetInt("coins", ++value);
            for (int i = 0; i < 3000 && held < 20; ++i) {
                store->SetInt("coins", ++value);
                held += told != value;
                store->Flush();
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        }
        EXPECT_GT(held, 0) << "no write came during a restart of the log";
        watched.SetSyncDelay(std::chrono::milliseconds(0));
        ASSERT_TRUE(store->WaitForCheckpoints(20000));
        store->Flush();
        EXPECT_EQ(told, value) << "the held write reached the file once the restart was over";
        EXPECT_TRUE(store->persistent());
    }
    EXPECT_GE(watched.Count(Call::LogRestart, false), 1);
    EXPECT_EQ(watched.Count(Call::Sync, true), 0);
    EXPECT_EQ(SaveStore::Open(file)->GetInt("coins", -1), value);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// Closing the store while a write is held waits for the restart and writes it.
TEST(SaveStoreThreadTest, AWriteHeldAtCloseReachesTheFile) {
    std::string pattern = (fs::temp_directory_path() / "meadow-save-close-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const std::string file = (dir / "save.db").string();
    WatchedFiles watched;
    ASSERT_TRUE(watched.registered());
    int value = 0;
    bool heldAtClose = false;
    {
        auto store = SaveStore::Open(file);
        std::optional<int> told;
        store->SetCommitObserver([&](std::string_view, std::optional<int> v) { told = v; });
        watched.SetSyncDelay(std::chrono::milliseconds(150));
        for (int burst = 0; burst < 4 && !heldAtClose; ++burst) {
            for (int i = 0; i < 3500; ++i) store->SetInt("coins", ++value);
            for (int i = 0; i < 3000 && !heldAtClose; ++i) {
                store->SetInt("coins", ++value);
                heldAtClose = told != value;
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        }
        watched.SetSyncDelay(std::chrono::milliseconds(0));
    }
    EXPECT_TRUE(heldAtClose) << "no write came during a restart of the log";
    EXPECT_EQ(SaveStore::Open(file)->GetInt("coins", -1), value);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

} // namespace
} // namespace meadow
