#pragma once
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace meadow {

// The save file's housekeeping, on a thread and connections of its own: copying the
// write-ahead log back into the file (which syncs the disk), and restarting the log from its
// start once all of it is copied.
//
// A restart is the costly part: whoever writes first into a restarted log writes a fresh log
// header, syncs it, and shortens the file to its size limit. Left to the library, that is the
// game's next write. So this thread keeps a read open at the end of the log, which stops any
// other connection from restarting it, and makes each restart itself with a small write of
// its own. The game's connection then only ever appends to the log.
class WalCheckpointer {
public:
    // `firstWrite` runs once, in a transaction, when the thread starts (it also opens the
    // session's log); `restartWrite` is the small write that restarts the log. Both are SQL.
    WalCheckpointer(std::string path, std::string firstWrite, std::string restartWrite);
    // Stops the thread and closes its connections; if they are the file's last, closing folds
    // the log back into the file and removes it, here rather than on the caller's thread.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // What the first write does on any connection, for a store that makes it on its own
    // connection where there is no background one: puts the file in write-ahead mode (failing
    // when it cannot keep a log), and runs `sql` in one transaction, rolled back on failure.
    // Library result codes, with `error` saying what failed.
    static int EnterWal(sqlite3* db, std::string& error);
    static int WriteOnce(sqlite3* db, const std::string& sql, std::string& error);

    // Starts the thread, which makes its first write on its own. Returns the library's result
    // code (SQLITE_OK on success), with `error` saying what failed.
    int Launch(std::string& error);
    // Waits until the first write is committed; the result as for Launch. `timedOut` tells a
    // first write still on its way (SQLITE_BUSY then) from one that failed.
    int AwaitStart(std::chrono::milliseconds timeout, std::string& error, bool& timedOut);

    // Told after each commit, with the pages now in the log; once there are enough, the log
    // is copied back and restarted right after this write. Safe in the library's callbacks.
    void Request(int logPages) noexcept;

    // Where there are no threads (a browser without them) the same work runs on the owner's
    // thread: the first write inside Launch, and each copy pass inside Poll, which the owner
    // calls between frames. With a thread Poll does nothing.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    static constexpr bool kThreaded = false;
#else
    static constexpr bool kThreaded = true;
#endif
    void Poll();

    // True while this thread holds the write lock for a restart: a writer waiting for the lock
    // then waits for a few disk syncs, not for another process.
    bool restarting() const noexcept { return _restarting.load(std::memory_order_acquire); }

    // Blocks until the log is copied back and restarted, or nothing is asked; false if that
    // took longer than `timeout`.
    bool WaitUntilIdle(std::chrono::milliseconds timeout) const;

private:
    enum class State { Starting, Ready, Failed };

    void Run();
    int Start();
    void Close();
    int Begin(std::string& error);
    // One pass: copy what the open read allows, then move the read on or restart the log.
    // True when another pass is needed to catch up.
    bool Pass();
    bool Pin();
    void Unpin();
    bool Restart(std::uintmax_t logBytes);

    std::string _path;
    std::string _firstWrite;
    std::string _restartWrite;
    sqlite3* _db = nullptr;  // copies the log back, and makes the restarts
    sqlite3* _pin = nullptr; // holds the read at the end of the log
    bool _pinned = false;
    // The read sits where the log is known not to be all copied back, so moving it is safe.
    bool _lagging = false;
    std::atomic<bool> _restarting{false};
    // The log's length, in pages, at which it is restarted; depends on the file's page size.
    std::atomic<int> _restartPages{INT_MAX};

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    mutable std::condition_variable _idle;
    std::condition_variable _started;
    State _state = State::Starting;
    int _startCode = 0;
    std::string _startError;
    bool _requested = false;
    bool _busy = false;
    bool _stop = false;
    std::thread _thread;
};

} // namespace meadow
