#include "engine/save/SaveStore.h"

#include "engine/core/Log.h"
#include "engine/save/WalCheckpointer.h"

#include <sqlite3.h>

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <unordered_map>

namespace meadow {
namespace {

namespace fs = std::filesystem;

// The log is copied back into the file once it holds this many pages (4 KiB each).
constexpr int kCheckpointPages = 256;
// What is left of the log file after it restarts.
constexpr const char* kJournalSizeLimit = "PRAGMA journal_size_limit=1048576";
// Another process (a second copy of the game) holding the write lock: give up quickly, keep
// the value in memory and retry with the next write.
constexpr int kBusyTimeoutMs = 100;

struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};
template <typename T>
using KeyMap = std::unordered_map<std::string, T, KeyHash, std::equal_to<>>;

bool ValidKey(std::string_view key) { return !key.empty() && key.size() <= SaveStore::kMaxKeyLength; }

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

enum class Outcome { Ok, Unreadable, Unwritable };

// Content the library cannot make sense of is the file's fault; everything else (no access,
// no space, a lock held elsewhere) is the location's, and leaves the file alone.
Outcome Classify(int rc) {
    switch (rc & 0xff) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE: return Outcome::Ok;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
        case SQLITE_MISMATCH:
        case SQLITE_ERROR: return Outcome::Unreadable;
        default: return Outcome::Unwritable;
    }
}

// Renames the file (and its log, if any) to "<path>.corrupt-<unix time>", never over an
// earlier one. Done while the library still has the file open: closing a connection to a
// file it cannot read deletes the log beside it, which may be all that is left of the save.
bool MoveAside(const std::string& path, std::string& moved) {
    const std::string base = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    moved = base;
    std::error_code ec;
    for (int n = 1; fs::exists(moved, ec) || fs::exists(moved + "-wal", ec); ++n) moved = base + "-" + std::to_string(n);
    fs::rename(path, moved, ec);
    if (ec) return false;
    // A stale log left beside a fresh file would be replayed into it.
    for (const char* suffix : {"-wal", "-journal"}) {
        if (fs::exists(path + suffix, ec)) fs::rename(path + suffix, moved + suffix, ec);
    }
    return true;
}

} // namespace

struct SaveStore::Impl {
    std::string path;
    KeyMap<int> values;

    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    std::unique_ptr<WalCheckpointer> checkpointer;

    // Changes that did not reach the file (nullopt: a deletion); retried with the next write.
    KeyMap<std::optional<int>> pending;
    bool writeFailing = false;
    bool reported = false;

    ~Impl() { Disconnect(); }

    std::string Error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

    void Disconnect() {
        // The checkpointer's connection goes first, so that closing the last one folds the log
        // back into the file and removes it.
        checkpointer.reset();
        for (sqlite3_stmt** stmt : {&upsert, &erase, &begin, &commit, &rollback}) {
            sqlite3_finalize(*stmt);
            *stmt = nullptr;
        }
        sqlite3_close(db);
        db = nullptr;
    }

    int Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

    int Prepare(const char* sql, sqlite3_stmt** stmt) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
    }

    static int OnCommit(void* self, sqlite3*, const char*, int logPages) {
        auto* impl = static_cast<Impl*>(self);
        if (logPages >= kCheckpointPages && impl->checkpointer) impl->checkpointer->Request();
        return SQLITE_OK;
    }

    // Opens, configures and reads the whole file into memory. On failure `reason` says why
    // and the connection is left for the caller to drop.
    Outcome Connect(std::string& reason) {
        values.clear();
        int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            reason = Error();
            // Opening only fails over access; the content is not looked at yet.
            return Outcome::Unwritable;
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);

        // The first statement reads the header: this is where a file of garbage shows.
        if ((rc = Exec("PRAGMA journal_mode=WAL")) != SQLITE_OK ||
            (rc = Exec("PRAGMA synchronous=NORMAL")) != SQLITE_OK || (rc = Exec(kJournalSizeLimit)) != SQLITE_OK ||
            (rc = Exec("CREATE TABLE IF NOT EXISTS ints(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) "
                       "WITHOUT ROWID")) != SQLITE_OK) {
            reason = Error();
            return Classify(rc);
        }

        sqlite3_stmt* select = nullptr;
        if ((rc = sqlite3_prepare_v2(db, "SELECT key, value FROM ints", -1, &select, nullptr)) != SQLITE_OK) {
            reason = Error();
            return Classify(rc);
        }
        int badRows = 0;
        std::string firstBadKey;
        while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
            const std::string key(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
            const sqlite3_int64 value = sqlite3_column_int64(select, 1);
            if (!ValidKey(key) || sqlite3_column_type(select, 1) != SQLITE_INTEGER || value < INT_MIN ||
                value > INT_MAX) {
                if (badRows++ == 0) firstBadKey = key;
                continue;
            }
            values.insert_or_assign(key, static_cast<int>(value));
        }
        sqlite3_finalize(select);
        if (rc != SQLITE_DONE) {
            reason = Error();
            values.clear();
            return Classify(rc);
        }
        if (badRows > 0) {
            Log::Diag("save file " + Quoted(path) + ": " + std::to_string(badRows) +
                      " saved value(s) are not 32-bit integers with a usable key (first: key " + Quoted(firstBadKey) +
                      "); they are ignored");
        }

        if ((rc = Prepare("INSERT INTO ints(key, value) VALUES(?1, ?2) "
                          "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                          &upsert)) != SQLITE_OK ||
            (rc = Prepare("DELETE FROM ints WHERE key = ?1", &erase)) != SQLITE_OK ||
            (rc = Prepare("BEGIN IMMEDIATE", &begin)) != SQLITE_OK ||
            (rc = Prepare("COMMIT", &commit)) != SQLITE_OK || (rc = Prepare("ROLLBACK", &rollback)) != SQLITE_OK) {
            reason = Error();
            values.clear();
            return Classify(rc);
        }

        // Replaces the library's own checkpointing, which would sync the disk inside a write.
        checkpointer = std::make_unique<WalCheckpointer>(path);
        sqlite3_wal_hook(db, &Impl::OnCommit, this);
        return Outcome::Ok;
    }

    static int Step(sqlite3_stmt* stmt) {
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
    }

    int WriteOne(std::string_view key, std::optional<int> value) {
        sqlite3_stmt* stmt = value ? upsert : erase;
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (value) sqlite3_bind_int(stmt, 2, *value);
        return Step(stmt);
    }

    // All unsaved changes in one transaction, so a retry cannot half-apply.
    int WritePending() {
        int rc = Step(begin);
        for (auto it = pending.begin(); rc == SQLITE_OK && it != pending.end(); ++it) rc = WriteOne(it->first, it->second);
        if (rc == SQLITE_OK) rc = Step(commit);
        if (rc != SQLITE_OK && !sqlite3_get_autocommit(db)) Step(rollback);
        return rc;
    }

    void Write(std::string_view key, std::optional<int> value) {
        if (!db) return;
        int rc;
        if (pending.empty()) {
            rc = WriteOne(key, value);
            if (rc != SQLITE_OK) pending.insert_or_assign(std::string(key), value);
        } else {
            pending.insert_or_assign(std::string(key), value);
            rc = WritePending();
            if (rc == SQLITE_OK) pending.clear();
        }
        writeFailing = rc != SQLITE_OK;
        if (writeFailing) ReportUnwritable(Error());
    }

    void ReportUnwritable(const std::string& reason) {
        if (reported) return;
        reported = true;
        Log::Diag("save file " + Quoted(path) + " cannot be written (" + reason +
                  "); progress is kept in memory for this session");
    }

    std::optional<std::string> Pragma(const char* sql) const {
        if (!db) return std::nullopt;
        sqlite3_stmt* stmt = nullptr;
        std::optional<std::string> result;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            result = text ? text : "";
        }
        sqlite3_finalize(stmt);
        return result;
    }
};

SaveStore::SaveStore(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
SaveStore::~SaveStore() = default;

std::unique_ptr<SaveStore> SaveStore::InMemory() { return std::unique_ptr<SaveStore>(new SaveStore(std::make_unique<Impl>())); }

std::unique_ptr<SaveStore> SaveStore::Open(const std::string& path) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    if (path.empty()) {
        impl->reported = true;
        Log::Diag("save file path is empty; progress is kept in memory for this session");
        return std::unique_ptr<SaveStore>(new SaveStore(std::move(impl)));
    }

    std::string reason;
    Outcome outcome = impl->Connect(reason);
    if (outcome == Outcome::Unreadable) {
        std::string moved;
        const bool wasMoved = MoveAside(path, moved);
        impl->Disconnect();
        if (wasMoved) {
            std::error_code ec;
            fs::remove(path + "-shm", ec);
            Log::Diag("save file " + Quoted(path) + " is not a readable save (" + reason + "); moved it to " +
                      Quoted(moved) + " and starting from defaults");
            outcome = impl->Connect(reason);
        } else {
            reason = "it is not a readable save and could not be moved aside";
            outcome = Outcome::Unwritable;
        }
    }
    if (outcome != Outcome::Ok) {
        impl->Disconnect();
        impl->values.clear();
        impl->ReportUnwritable(reason);
    }
    return std::unique_ptr<SaveStore>(new SaveStore(std::move(impl)));
}

std::string SaveStore::DefaultPath() {
    fs::path base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is invalid and to be ignored.
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* user = getpwuid(getuid());
            home = user ? user->pw_dir : nullptr;
        }
        std::error_code ec;
        base = home ? fs::path(home) / ".local" / "share" : fs::current_path(ec);
    }
    const fs::path dir = base / "meadow";
    // Failure shows when the store opens, which reports it with the file's name.
    std::error_code ec;
    fs::create_directories(dir, ec);
    return (dir / "save.db").string();
}

int SaveStore::GetInt(std::string_view key, int defaultValue) const {
    const auto it = _impl->values.find(key);
    return it == _impl->values.end() ? defaultValue : it->second;
}

bool SaveStore::HasKey(std::string_view key) const { return _impl->values.find(key) != _impl->values.end(); }

void SaveStore::SetInt(std::string_view key, int value) {
    if (!ValidKey(key)) return;
    auto it = _impl->values.find(key);
    if (it == _impl->values.end()) {
        it = _impl->values.emplace(std::string(key), value).first;
    } else {
        // Counters write their value straight back when first read; that costs no write.
        if (it->second == value && !_impl->writeFailing) return;
        it->second = value;
    }
    _impl->Write(it->first, value);
}

void SaveStore::DeleteKey(std::string_view key) {
    if (!ValidKey(key)) return;
    const auto it = _impl->values.find(key);
    if (it == _impl->values.end()) return;
    _impl->values.erase(it);
    _impl->Write(key, std::nullopt);
}

bool SaveStore::persistent() const { return _impl->db != nullptr && !_impl->writeFailing; }

const std::string& SaveStore::path() const { return _impl->path; }

std::string SaveStore::JournalMode() const { return _impl->Pragma("PRAGMA journal_mode").value_or(""); }

int SaveStore::SynchronousLevel() const {
    const auto level = _impl->Pragma("PRAGMA synchronous");
    return level ? std::atoi(level->c_str()) : -1;
}

bool SaveStore::WaitForCheckpoints(int timeoutMs) const {
    return !_impl->checkpointer || _impl->checkpointer->WaitUntilIdle(std::chrono::milliseconds(timeoutMs));
}

} // namespace meadow
