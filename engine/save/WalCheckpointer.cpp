#include "engine/save/WalCheckpointer.h"

#include <sqlite3.h>

#include <system_error>
#include <utility>

namespace meadow {

WalCheckpointer::WalCheckpointer(std::string path) : _path(std::move(path)) {}

WalCheckpointer::~WalCheckpointer() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_one();
    if (_thread.joinable()) _thread.join();
}

void WalCheckpointer::Request() noexcept {
    {
        std::lock_guard lock(_mutex);
        if (_stop) return;
        _requested = true;
        if (!_thread.joinable()) {
            // Without a thread the log simply grows until the store closes and folds it back.
            try {
                _thread = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                _requested = false;
                return;
            }
        }
    }
    _wake.notify_one();
}

bool WalCheckpointer::WaitUntilIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(_mutex);
    return _idle.wait_for(lock, timeout, [this] { return !_requested && !_running; });
}

void WalCheckpointer::Run() {
    sqlite3* db = nullptr;
    for (;;) {
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _requested || _stop; });
            if (_stop) break;
            _requested = false;
            _running = true;
        }
        if (!db) {
            // No create flag: if the file went away there is nothing to copy back into.
            if (sqlite3_open_v2(_path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
                SQLITE_OK) {
                // NORMAL: the log is synced before copying and the file after, never per write.
                sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
            } else {
                sqlite3_close(db);
                db = nullptr;
            }
        }
        // Passive: never blocks the game's connection, which keeps appending meanwhile.
        if (db) sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        {
            std::lock_guard lock(_mutex);
            _running = false;
        }
        _idle.notify_all();
    }
    sqlite3_close(db);
}

} // namespace meadow
