#include "engine/save/WalCheckpointer.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace meadow {
namespace {

constexpr const char* kSetup = "PRAGMA synchronous=NORMAL";
// A restart keeps this much of the log file to be written over in place; writing within the
// file costs less than growing it.
constexpr std::uintmax_t kLogLimit = 4u << 20;
// Cutting a large log back frees its blocks while the write lock is held, several ms per
// 16 MiB on a busy disk; a log left large by a long burst is cut back over a few restarts.
constexpr std::uintmax_t kTrimStep = 16u << 20;
// Restarting costs a sync while holding the write lock, which a write arriving meanwhile
// waits for: rare restarts make that rare. A log of this size keeps the file within the limit.
constexpr std::uintmax_t kRestartBytes = 3u << 20;
// Every write adds one page to the log: a new file gets small pages, so the log takes four
// times as many writes to fill (a file made with larger pages keeps them).
constexpr const char* kPageSize = "PRAGMA page_size=1024";
// Each page in the log carries a header of this size.
constexpr std::uintmax_t kFrameHeader = 24;
// While the copy lags behind a game that has stopped writing, the next pass comes this soon.
constexpr auto kRetryDelay = std::chrono::milliseconds(5);
// The game's writes hold the write lock for microseconds; another copy of the game may hold
// it longer, and nothing here is in a hurry.
constexpr int kBusyTimeoutMs = 1000;

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

int OpenConnection(const std::string& path, sqlite3** db) {
    // No create flag: the game's connection made the file, and if it went away since there is
    // nothing to look after.
    const int rc = sqlite3_open_v2(path.c_str(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (*db) {
        sqlite3_extended_result_codes(*db, 1);
        sqlite3_busy_timeout(*db, kBusyTimeoutMs);
    }
    return rc;
}

} // namespace

WalCheckpointer::WalCheckpointer(std::string path, std::string firstWrite, std::string restartWrite)
    : _path(std::move(path)), _firstWrite(std::move(firstWrite)), _restartWrite(std::move(restartWrite)) {}

WalCheckpointer::~WalCheckpointer() {
    if (!kThreaded) {
        if (_state == State::Ready) Close();
        return;
    }
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_one();
    if (_thread.joinable()) _thread.join();
}

int WalCheckpointer::Launch(std::string& error) {
    if (!kThreaded) {
        // No threads: the first write is made here, and the copies when the owner polls.
        const int rc = Start();
        error = _startError;
        return rc;
    }
    std::lock_guard lock(_mutex);
    try {
        _thread = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        error = std::string("no thread for the background copy: ") + e.what();
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

int WalCheckpointer::AwaitStart(std::chrono::milliseconds timeout, std::string& error, bool& timedOut) {
    std::unique_lock lock(_mutex);
    timedOut = !_started.wait_for(lock, timeout, [this] { return _state != State::Starting; });
    if (timedOut) {
        error = "the first write did not finish in time";
        return SQLITE_BUSY;
    }
    error = _startError;
    return _startCode;
}

void WalCheckpointer::Request(int logPages) noexcept {
    if (logPages < _restartPages.load(std::memory_order_relaxed)) return;
    if (!kThreaded) {
        if (_state == State::Ready && !_stop) _requested = true;
        return;
    }
    {
        std::lock_guard lock(_mutex);
        if (_stop || _state != State::Ready || _requested) return;
        _requested = true;
    }
    _wake.notify_one();
}

bool WalCheckpointer::WaitUntilIdle(std::chrono::milliseconds timeout) const {
    if (!kThreaded) {
        // The copies are made here, on the caller's thread, until they have caught up.
        auto* self = const_cast<WalCheckpointer*>(this);
        for (int pass = 0; pass < 1000 && _state == State::Ready && (_requested || _busy); ++pass) self->Poll();
        return !(_requested || _busy) || _state != State::Ready;
    }
    std::unique_lock lock(_mutex);
    return _idle.wait_for(lock, timeout,
                          [this] { return _stop || _state != State::Ready || (!_requested && !_busy); });
}

int WalCheckpointer::EnterWal(sqlite3* db, std::string& error) {
    std::string mode;
    const int rc = sqlite3_exec(
        db, "PRAGMA journal_mode=WAL",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) = values[0] ? values[0] : "";
            return 0;
        },
        &mode, nullptr);
    if (rc != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return rc;
    }
    if (mode != "wal") {
        error = "the file cannot keep a write-ahead log (its journal stays '" + mode + "')";
        return SQLITE_CANTOPEN;
    }
    return SQLITE_OK;
}

int WalCheckpointer::WriteOnce(sqlite3* db, const std::string& sql, std::string& error) {
    int rc = Exec(db, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK && (rc = Exec(db, sql.c_str())) == SQLITE_OK) rc = Exec(db, "COMMIT");
    if (rc != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        if (!sqlite3_get_autocommit(db)) Exec(db, "ROLLBACK");
    }
    return rc;
}

int WalCheckpointer::Begin(std::string& error) {
    int rc = OpenConnection(_path, &_db);
    if (rc == SQLITE_OK) rc = OpenConnection(_path, &_pin);
    if (rc != SQLITE_OK) {
        error = sqlite3_errstr(rc);
        return rc;
    }
    // Only takes effect on a file that is still empty.
    Exec(_db, kPageSize);
    if ((rc = EnterWal(_db, error)) != SQLITE_OK) return rc;
    const std::string limit = "PRAGMA journal_size_limit=" + std::to_string(kLogLimit);
    if ((rc = Exec(_db, kSetup)) != SQLITE_OK || (rc = Exec(_db, limit.c_str())) != SQLITE_OK) {
        error = sqlite3_errmsg(_db);
        return rc;
    }
    if ((rc = WriteOnce(_db, _firstWrite, error)) != SQLITE_OK) return rc;
    std::string pageSize;
    sqlite3_exec(
        _db, "PRAGMA page_size",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) = values[0] ? values[0] : "";
            return 0;
        },
        &pageSize, nullptr);
    const std::uintmax_t pageBytes = std::max(512, std::atoi(pageSize.c_str()));
    _restartPages.store(static_cast<int>(kRestartBytes / (pageBytes + kFrameHeader)), std::memory_order_relaxed);
    // The first write left a frame in the log that is not yet copied back, so the read below
    // lands on the log, where it protects it.
    if (!Pin()) {
        error = sqlite3_errmsg(_pin);
        return sqlite3_extended_errcode(_pin);
    }
    _lagging = true;
    return SQLITE_OK;
}

bool WalCheckpointer::Pin() {
    _pinned = Exec(_pin, "BEGIN; SELECT 1 FROM sqlite_schema LIMIT 1") == SQLITE_OK;
    if (!_pinned && !sqlite3_get_autocommit(_pin)) Exec(_pin, "ROLLBACK");
    return _pinned;
}

void WalCheckpointer::Unpin() {
    if (_pinned) Exec(_pin, "COMMIT");
    _pinned = false;
}

bool WalCheckpointer::Pass() {
    // A log that is not all copied back cannot be restarted by anyone, so the read may let
    // go for a moment; moved to the log's end, it lets this pass copy all of it.
    if (_lagging) {
        Unpin();
        Pin();
    }
    int logPages = -1;
    int copiedPages = -1;
    // Passive: never takes the write lock, so the game keeps appending meanwhile.
    const int rc = sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &copiedPages);
    if (rc != SQLITE_OK) return (rc & 0xff) == SQLITE_BUSY; // another process is copying: later
    if (logPages <= 0) return false;
    if (copiedPages < logPages) {
        // The game wrote while this pass ran.
        Unpin();
        Pin();
        _lagging = true;
        return true;
    }
    _lagging = false;
    std::error_code ec;
    const std::uintmax_t logBytes = std::filesystem::file_size(_path + "-wal", ec);
    if (ec || (logPages < _restartPages.load(std::memory_order_relaxed) && logBytes <= kLogLimit)) return false;
    if (!Restart(logBytes)) return true;
    _lagging = true;
    const std::uintmax_t after = std::filesystem::file_size(_path + "-wal", ec);
    return !ec && after > kLogLimit;
}

bool WalCheckpointer::Restart(std::uintmax_t logBytes) {
    const std::uintmax_t limit = std::max(kLogLimit, logBytes > kTrimStep ? logBytes - kTrimStep : 0);
    const std::string pragma = "PRAGMA journal_size_limit=" + std::to_string(limit);
    Exec(_db, pragma.c_str());
    // Holding the write lock first keeps the game from writing into the all-copied log in the
    // moment the read lets go; it waits for this one write and its sync.
    if (Exec(_db, "BEGIN IMMEDIATE") != SQLITE_OK) return false;
    _restarting.store(true, std::memory_order_release);
    Unpin();
    int rc = Exec(_db, _restartWrite.c_str());
    if (rc == SQLITE_OK) rc = Exec(_db, "COMMIT");
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(_db)) Exec(_db, "ROLLBACK");
    _restarting.store(false, std::memory_order_release);
    Pin();
    return rc == SQLITE_OK;
}

int WalCheckpointer::Start() {
    std::string error;
    const int rc = Begin(error);
    {
        std::lock_guard lock(_mutex);
        _state = rc == SQLITE_OK ? State::Ready : State::Failed;
        _startCode = rc;
        _startError = error;
        // A log left by a session that was killed is copied back at once.
        _busy = rc == SQLITE_OK;
    }
    _started.notify_all();
    return rc;
}

void WalCheckpointer::Close() {
    Unpin();
    sqlite3_close(_pin);
    sqlite3_close(_db);
    _pin = nullptr;
    _db = nullptr;
    {
        std::lock_guard lock(_mutex);
        _busy = false;
        _requested = false;
    }
    _idle.notify_all();
}

void WalCheckpointer::Run() {
    const int rc = Start();
    while (rc == SQLITE_OK) {
        {
            std::unique_lock lock(_mutex);
            // Behind: the next write, or a short pause, brings the next pass. Caught up: only
            // a request does.
            const auto woken = [this] { return _requested || _stop; };
            if (_busy) _wake.wait_for(lock, kRetryDelay, woken);
            else _wake.wait(lock, woken);
            if (_stop) break;
            _requested = false;
            _busy = true;
        }
        const bool more = Pass();
        {
            std::lock_guard lock(_mutex);
            _busy = more;
        }
        if (!more) _idle.notify_all();
    }
    Close();
}

void WalCheckpointer::Poll() {
    if (kThreaded || _state != State::Ready || _stop || (!_requested && !_busy)) return;
    _requested = false;
    _busy = Pass();
}

} // namespace meadow
