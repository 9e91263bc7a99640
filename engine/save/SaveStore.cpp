#include "engine/save/SaveStore.h"

#include "engine/core/Log.h"
#include "engine/save/SqliteHeap.h"
#include "engine/save/WalCheckpointer.h"

#include <sqlite3.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cinttypes>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace meadow {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The layout this version writes, and the number that names it in the file. Files from
// before the number existed hold 0 and the same table.
constexpr int kFormatVersion = 1;
constexpr const char* kCreateTable =
    "CREATE TABLE ints(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID";
constexpr const char* kStamp = "PRAGMA user_version=1";

// Only used should the game's connection ever restart the log itself.
constexpr const char* kJournalSizeLimit = "PRAGMA journal_size_limit=1048576";
// A browser without threads: no background connection, the game's connection alone.
constexpr bool kSingleConnection = !WalCheckpointer::kThreaded;
// There the library copies the log back itself, after this many pages (256 KiB).
constexpr const char* kAloneCheckpointPages = "PRAGMA wal_autocheckpoint=64";
// Another process (a second copy of the game) holding the write lock: give up quickly, keep
// the value in memory and retry with the next write. The background connection's own writes
// take microseconds, so waiting for them yields rather than sleeps.
constexpr auto kBusyTimeout = std::chrono::milliseconds(100);
constexpr int kBusyYields = 64;
constexpr auto kBusySleep = std::chrono::microseconds(50);
// The background connection's first write: opening, configuring and stamping the file.
constexpr auto kStartTimeout = std::chrono::milliseconds(5000);

struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};
template <typename T>
using KeyMap = std::unordered_map<std::string, T, KeyHash, std::equal_to<>>;

bool ValidKey(std::string_view key) { return !key.empty() && key.size() <= SaveStore::kMaxKeyLength; }

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

enum class Outcome { Ok, Unreadable, Unwritable };

// What a readable file holds, as far as this version understands it.
enum class Format { Fresh, Current, Newer };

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

// A name that opens the file alone, ignoring its log and taking no locks: the last way to
// read a save in a folder where not even the shared index beside it can be made.
std::string ImmutableUri(const std::string& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) absolute = path;
    std::string uri = "file:";
    for (const char c : absolute.lexically_normal().string()) {
        if (c == '%' || c == '?' || c == '#') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[(static_cast<unsigned char>(c) >> 4) & 0xf];
            uri += kHex[static_cast<unsigned char>(c) & 0xf];
        } else {
            uri += c;
        }
    }
    return uri + "?immutable=1";
}

std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
    return text;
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
    CommitObserver observer;
    // A Clear that did not reach the file goes first in the next write's transaction.
    bool clearPending = false;
    bool writeFailing = false;
    bool reported = false;
    // The background connection's first write may still be on its way.
    bool settingUp = false;
    // That write took longer than the game waits: it is looked for again, without waiting,
    // at every write and every Flush, and the changes meanwhile wait in `pending`.
    bool slowStart = false;
    // `pending` holds changes kept back for a moment (a slow first write, a restart of the
    // log), not ones that failed: Flush hands them on.
    bool held = false;
    // The game's thread may wait for the background restart of the log: only at close.
    bool mayWaitForRestart = false;
    // The last write gave way to the background restart of the log.
    bool yieldedToRestart = false;
    std::string firstWrite;
    Clock::time_point busySince;

    ~Impl() {
        FlushAtClose();
        Disconnect(true);
    }

    std::string Error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

    // `fold`: let the last connection copy the log back into the file as it closes. Not for a
    // file this session must leave exactly as it found it.
    void Disconnect(bool fold) {
        settingUp = false;
        for (sqlite3_stmt** stmt : {&upsert, &erase, &begin, &commit, &rollback}) {
            sqlite3_finalize(*stmt);
            *stmt = nullptr;
        }
        if (db && !fold) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close(db);
        db = nullptr;
        // Its connections go last, so that closing them folds the log back into the file on
        // its own thread.
        checkpointer.reset();
    }

    int Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

    int Prepare(const char* sql, sqlite3_stmt** stmt) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
    }

    // Every row of a query, as text.
    int Query(const char* sql, std::vector<std::vector<std::string>>& rows) {
        rows.clear();
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            std::vector<std::string>& row = rows.emplace_back();
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                row.emplace_back(text ? text : "");
            }
            rc = SQLITE_OK;
        }
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    static int OnCommit(void* self, sqlite3*, const char*, int logPages) {
        auto* impl = static_cast<Impl*>(self);
        if (impl->checkpointer) impl->checkpointer->Request(logPages);
        return SQLITE_OK;
    }

    static int OnBusy(void* self, int attempts) {
        auto* impl = static_cast<Impl*>(self);
        const Clock::time_point now = Clock::now();
        // This store's own restart of the log holds the lock for a sync or two. The game's
        // thread never waits for it: the write gives way and is held in memory meanwhile.
        if (impl->checkpointer && impl->checkpointer->restarting()) {
            if (!impl->mayWaitForRestart) {
                impl->yieldedToRestart = true;
                return 0;
            }
            impl->busySince = now;
        }
        if (attempts == 0) impl->busySince = now;
        if (now - impl->busySince >= kBusyTimeout) return 0;
        if (attempts < kBusyYields) std::this_thread::yield();
        else std::this_thread::sleep_for(kBusySleep);
        return 1;
    }

    // Learns what the open file holds without changing it. On failure `reason` says why.
    Outcome Inspect(Format& format, int& version, std::string& reason) {
        std::vector<std::vector<std::string>> rows;
        // The first statement reads the header: this is where a file of garbage shows.
        int rc = Query("PRAGMA user_version", rows);
        if (rc != SQLITE_OK) {
            reason = Error();
            return Classify(rc);
        }
        version = rows.empty() ? 0 : std::atoi(rows[0][0].c_str());
        // The library only ever writes whole pages. A file that ends inside one was cut short,
        // and its last page would read with zeros in place of values that then load changed.
        if ((rc = Query("PRAGMA page_size", rows)) != SQLITE_OK) {
            reason = Error();
            return Classify(rc);
        }
        const std::uintmax_t pageSize = rows.empty() ? 0 : std::strtoumax(rows[0][0].c_str(), nullptr, 10);
        std::error_code ec;
        const std::uintmax_t fileSize = fs::file_size(path, ec);
        if (!ec && pageSize > 0 && fileSize % pageSize != 0) {
            reason = "it is cut short (" + std::to_string(fileSize) + " bytes, not a whole number of " +
                     std::to_string(pageSize) + "-byte pages)";
            return Outcome::Unreadable;
        }
        if (version < 0) {
            reason = "format version " + std::to_string(version) + " is not one this game writes";
            return Outcome::Unreadable;
        }
        // Structure only: a damaged page that still parses would otherwise load changed values.
        if ((rc = Query("PRAGMA quick_check(1)", rows)) != SQLITE_OK) {
            reason = Error();
            return Classify(rc);
        }
        if (rows.empty() || rows[0].empty() || rows[0][0] != "ok") {
            reason = "it fails the integrity check: " + OneLine(rows.empty() ? "no answer" : rows[0][0]);
            return Outcome::Unreadable;
        }
        if (version > kFormatVersion) {
            format = Format::Newer;
            return Outcome::Ok;
        }
        if ((rc = Query("SELECT type, name FROM sqlite_schema ORDER BY name", rows)) != SQLITE_OK) {
            reason = Error();
            return Classify(rc);
        }
        if (rows.empty() && version == 0) {
            format = Format::Fresh;
            return Outcome::Ok;
        }
        std::vector<std::vector<std::string>> columns;
        if ((rc = Query("SELECT name, type, \"notnull\", pk FROM pragma_table_info('ints')", columns)) != SQLITE_OK) {
            reason = Error();
            return Classify(rc);
        }
        const std::vector<std::vector<std::string>> expectedColumns = {{"key", "TEXT", "1", "1"},
                                                                        {"value", "INTEGER", "1", "0"}};
        const std::vector<std::vector<std::string>> expectedObjects = {{"table", "ints"}};
        if (rows != expectedObjects || columns != expectedColumns) {
            std::string names;
            for (const auto& row : rows) names += (names.empty() ? "" : ", ") + row[0] + " " + row[1];
            reason = "unknown table layout (" + (names.empty() ? std::string("no tables") : names) + ")";
            return Outcome::Unreadable;
        }
        format = Format::Current;
        return Outcome::Ok;
    }

    // Loads every usable value. `tolerant`: a file of another version may lack the table or
    // its columns; then there is simply nothing to load.
    Outcome ReadValues(bool tolerant, std::string& reason) {
        values.clear();
        sqlite3_stmt* select = nullptr;
        int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM ints", -1, &select, nullptr);
        if (rc != SQLITE_OK) {
            reason = Error();
            return tolerant ? Outcome::Ok : Classify(rc);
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
        return Outcome::Ok;
    }

    void ReportNewer(int version) {
        reported = true;
        Log::Diag("save file " + Quoted(path) + " was written by a newer version of the game (format " +
                  std::to_string(version) + "; this version knows up to " + std::to_string(kFormatVersion) +
                  "); its values are loaded where they can be read, but nothing is written to it and progress "
                  "will not be kept");
    }

    // Opens the file for the session's writes and loads it. A file of a newer version is only
    // read: its values stay in memory and the connection is closed untouched.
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
        sqlite3_busy_handler(db, &Impl::OnBusy, this);
        if (sqlite3_db_readonly(db, "main") == 1) {
            reason = "the file is read-only";
            return Outcome::Unwritable;
        }
        // Before the file is first read: a connection that holds the file alone keeps the
        // log's index in its own memory and never maps the shared one.
        if (kSingleConnection && (rc = Exec("PRAGMA locking_mode=EXCLUSIVE")) != SQLITE_OK) {
            reason = Error();
            return Outcome::Unwritable;
        }

        Format format = Format::Fresh;
        int version = 0;
        Outcome outcome = Inspect(format, version, reason);
        if (outcome != Outcome::Ok) return outcome;
        if (format == Format::Newer) {
            std::string ignored;
            ReadValues(true, ignored);
            Disconnect(false);
            ReportNewer(version);
            return Outcome::Ok;
        }
        if (format == Format::Current && (outcome = ReadValues(false, reason)) != Outcome::Ok) return outcome;

        // Every other write to the file than the game's own values happens on the background
        // connection: making the table and stamping the version.
        firstWrite = format == Format::Fresh ? std::string(kCreateTable) + "; " + kStamp : kStamp;
        if (kSingleConnection) return ConnectAlone(reason);
        checkpointer = std::make_unique<WalCheckpointer>(path, firstWrite, kStamp);
        if ((rc = checkpointer->Launch(reason)) != SQLITE_OK) {
            checkpointer.reset();
            return Outcome::Unwritable;
        }
        // The values are read: the game goes on while that write syncs, and the first thing
        // that needs the file finishes the set-up.
        settingUp = true;
        return Outcome::Ok;
    }

    // Waits (at most `wait`) for the background connection's first write, then readies the
    // game's connection. True once writes can go to the file. A first write slower than the
    // wait is looked for again later, without waiting. A disk that is full, or failing, may
    // recover: the set-up is tried again with the next write. Meanwhile the changes wait in
    // `pending`. Any other failure leaves the values loaded, in memory for the rest of the
    // session.
    bool FinishSetup(std::chrono::milliseconds wait) {
        if (!settingUp) return db != nullptr;
        std::string reason;
        int rc = SQLITE_OK;
        if (!checkpointer) {
            checkpointer = std::make_unique<WalCheckpointer>(path, firstWrite, kStamp);
            rc = checkpointer->Launch(reason);
        }
        bool timedOut = false;
        if (rc == SQLITE_OK)
            rc = checkpointer->AwaitStart(slowStart ? std::chrono::milliseconds(0) : wait, reason, timedOut);
        if (timedOut) {
            if (!slowStart && !reported) {
                reported = true;
                Log::Diag("save file " + Quoted(path) + " is slow to answer (its first write took longer than " +
                          std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) +
                          " s); progress is kept in memory and written to it as soon as it answers");
            }
            slowStart = true;
            return false;
        }
        slowStart = false;
        if (rc == SQLITE_OK && (rc = PrepareWrites()) != SQLITE_OK) reason = Error();
        if (rc == SQLITE_OK) {
            settingUp = false;
            return true;
        }
        checkpointer.reset();
        const int primary = rc & 0xff;
        if (primary == SQLITE_FULL || primary == SQLITE_IOERR) {
            writeFailing = true;
            ReportUnwritable(reason);
            return false;
        }
        Disconnect(false);
        ReportUnwritable(reason);
        return false;
    }
    bool FinishSetup() { return FinishSetup(kStartTimeout); }

    // Where the file's connections cannot share the log's index (a browser's file system maps
    // a copy for each), the game's connection is the file's only one: it sets up the log, makes
    // the first write itself, and leaves copying the log back to the library.
    Outcome ConnectAlone(std::string& reason) {
        // That file system keeps files in memory and the page copies each changed one to the
        // browser's storage after commits: a log copied back often stays a small copy.
        if (Exec(kAloneCheckpointPages) != SQLITE_OK) {
            reason = Error();
            return Outcome::Unwritable;
        }
        if (WalCheckpointer::EnterWal(db, reason) != SQLITE_OK ||
            WalCheckpointer::WriteOnce(db, firstWrite, reason) != SQLITE_OK)
            return Outcome::Unwritable;
        if (PrepareWrites() != SQLITE_OK) {
            reason = Error();
            return Outcome::Unwritable;
        }
        settingUp = false;
        return Outcome::Ok;
    }

    int PrepareWrites() {
        int rc;
        if ((rc = Exec("PRAGMA synchronous=NORMAL")) != SQLITE_OK || (rc = Exec(kJournalSizeLimit)) != SQLITE_OK ||
            (rc = Prepare("INSERT INTO ints(key, value) VALUES(?1, ?2) "
                          "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                          &upsert)) != SQLITE_OK ||
            (rc = Prepare("DELETE FROM ints WHERE key = ?1", &erase)) != SQLITE_OK ||
            (rc = Prepare("BEGIN IMMEDIATE", &begin)) != SQLITE_OK ||
            (rc = Prepare("COMMIT", &commit)) != SQLITE_OK || (rc = Prepare("ROLLBACK", &rollback)) != SQLITE_OK) {
            return rc;
        }
        // Replaces the library's own checkpointing, which would sync the disk inside a write.
        if (!kSingleConnection) sqlite3_wal_hook(db, &Impl::OnCommit, this);
        return SQLITE_OK;
    }

    // Loads the file through a connection that cannot write. Ok with `format` set, or why not.
    Outcome ConnectForReading(const std::string& name, int flags, Format& format, int& version, std::string& reason) {
        values.clear();
        if (sqlite3_open_v2(name.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            reason = Error();
            return Outcome::Unwritable;
        }
        sqlite3_extended_result_codes(db, 1);
        const Outcome outcome = Inspect(format, version, reason);
        if (outcome != Outcome::Ok || format == Format::Fresh) return outcome;
        return ReadValues(format == Format::Newer, reason);
    }

    // The file opens for reading but not for writing: its values stay for the session.
    void OpenReadOnly(const std::string& whyNotWritable) {
        Disconnect(false);
        values.clear();
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) {
            ReportUnwritable(whyNotWritable);
            return;
        }
        Format format = Format::Fresh;
        int version = 0;
        std::string reason;
        bool logIgnored = false;
        Outcome outcome = ConnectForReading(path, SQLITE_OPEN_READONLY, format, version, reason);
        if (outcome == Outcome::Unwritable) {
            Disconnect(false);
            outcome = ConnectForReading(ImmutableUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, format, version,
                                        reason);
            logIgnored = fs::file_size(path + "-wal", ec) > 0 && !ec;
        }
        Disconnect(false);
        if (outcome == Outcome::Unreadable) {
            values.clear();
            reported = true;
            Log::Diag("save file " + Quoted(path) + " is not a readable save (" + reason +
                      ") and cannot be moved aside or written (" + whyNotWritable +
                      "); starting from defaults, and progress will not be kept");
            return;
        }
        if (outcome != Outcome::Ok || format == Format::Fresh) {
            values.clear();
            ReportUnwritable(whyNotWritable);
            return;
        }
        if (format == Format::Newer) {
            ReportNewer(version);
            return;
        }
        reported = true;
        Log::Diag("save file " + Quoted(path) + " can be read but not written (" + whyNotWritable + "); its " +
                  std::to_string(values.size()) + " value(s) are loaded, but progress will not be kept" +
                  (logIgnored ? "; its last changes, in " + Quoted(path + "-wal") + ", could not be read" : ""));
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

    void Write(std::string_view key, std::optional<int> value) {
        if (!FinishSetup()) {
            if (db) {
                pending.insert_or_assign(std::string(key), value);
                held = slowStart;
            }
            return;
        }
        // The background thread is restarting the log: this write would wait for its sync.
        if (checkpointer && checkpointer->restarting() && !mayWaitForRestart) {
            pending.insert_or_assign(std::string(key), value);
            held = true;
            return;
        }
        if (pending.empty() && !clearPending) {
            const int rc = WriteOne(key, value);
            if (rc == SQLITE_OK) {
                if (observer) observer(key, value);
            } else {
                pending.insert_or_assign(std::string(key), value);
            }
            Settle(rc);
        } else {
            pending.insert_or_assign(std::string(key), value);
            Settle(WritePending());
        }
    }

    // Takes the outcome of a write: one that gave way to a restart of the log stays held, a
    // failure is reported once and tried again with the next write.
    void Settle(int rc) {
        const bool gaveWay = yieldedToRestart && (rc & 0xff) == SQLITE_BUSY;
        yieldedToRestart = false;
        if (gaveWay) {
            held = true;
            return;
        }
        writeFailing = rc != SQLITE_OK;
        if (!writeFailing) return;
        // A failing disk is tried again with the next write, not every frame.
        held = false;
        ReportUnwritable(Error());
    }

    // One transaction for everything `pending` holds; told to the observer once in the file.
    int WritePending() {
        int rc = Step(begin);
        if (rc == SQLITE_OK && clearPending) rc = Exec("DELETE FROM ints");
        for (auto it = pending.begin(); rc == SQLITE_OK && it != pending.end(); ++it) rc = WriteOne(it->first, it->second);
        if (rc == SQLITE_OK) rc = Step(commit);
        if (rc != SQLITE_OK && !sqlite3_get_autocommit(db)) Step(rollback);
        if (rc == SQLITE_OK) {
            if (observer)
                for (const auto& [k, v] : pending) observer(k, v);
            pending.clear();
            clearPending = false;
            held = false;
        }
        return rc;
    }

    // Held changes go to the file as soon as it takes them without waiting.
    void Flush() {
        if (checkpointer) checkpointer->Poll();
        if (!held) return;
        if (!FinishSetup(std::chrono::milliseconds(0))) return;
        if (checkpointer && checkpointer->restarting() && !mayWaitForRestart) return;
        if (pending.empty() && !clearPending) {
            held = false;
            return;
        }
        Settle(WritePending());
    }

    // At close nothing is left for later: a slow first write and a restart are waited for.
    void FlushAtClose() {
        if (!held) return;
        mayWaitForRestart = true;
        if (slowStart) {
            slowStart = false;
            if (!FinishSetup(kStartTimeout)) return;
        }
        Flush();
    }

    void EraseAll() {
        pending.clear();
        if (!FinishSetup()) {
            clearPending = db != nullptr;
            held = clearPending && slowStart;
            return;
        }
        if (checkpointer && checkpointer->restarting() && !mayWaitForRestart) {
            clearPending = true;
            held = true;
            return;
        }
        const int rc = Exec("DELETE FROM ints");
        clearPending = rc != SQLITE_OK;
        Settle(rc);
    }

    void ReportUnwritable(const std::string& reason) {
        if (reported) return;
        reported = true;
        Log::Diag("save file " + Quoted(path) + " cannot be written (" + reason +
                  "); progress is kept in memory for this session");
    }

    std::optional<std::string> Pragma(const char* sql) {
        FinishSetup();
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
    // Before SQLite's first use: a warm store then writes without touching the heap.
    InstallSqliteHeap();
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
        // What was moved aside is kept exactly as found, its log included.
        impl->Disconnect(false);
        if (wasMoved) {
            std::error_code ec;
            fs::remove(path + "-shm", ec);
            Log::Diag("save file " + Quoted(path) + " is not a readable save (" + reason + "); moved it to " +
                      Quoted(moved) + " and starting from defaults");
            outcome = impl->Connect(reason);
            if (outcome == Outcome::Unreadable) outcome = Outcome::Unwritable;
        } else {
            reason = "it is not a readable save (" + reason + ") and could not be moved aside";
            impl->values.clear();
            impl->ReportUnwritable(reason);
            return std::unique_ptr<SaveStore>(new SaveStore(std::move(impl)));
        }
    }
    if (outcome == Outcome::Unwritable) impl->OpenReadOnly(reason);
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

std::vector<std::pair<std::string, int>> SaveStore::Values() const {
    std::vector<std::pair<std::string, int>> all(_impl->values.begin(), _impl->values.end());
    std::sort(all.begin(), all.end());
    return all;
}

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

void SaveStore::Clear() {
    _impl->values.clear();
    _impl->EraseAll();
}

void SaveStore::SetCommitObserver(CommitObserver observer) { _impl->observer = std::move(observer); }

bool SaveStore::persistent() const {
    _impl->FinishSetup();
    return _impl->db != nullptr && !_impl->settingUp && !_impl->writeFailing;
}

void SaveStore::Flush() { _impl->Flush(); }

const std::string& SaveStore::path() const { return _impl->path; }

std::string SaveStore::JournalMode() const { return _impl->Pragma("PRAGMA journal_mode").value_or(""); }

int SaveStore::SynchronousLevel() const {
    const auto level = _impl->Pragma("PRAGMA synchronous");
    return level ? std::atoi(level->c_str()) : -1;
}

bool SaveStore::WaitForCheckpoints(int timeoutMs) const {
    _impl->FinishSetup();
    return !_impl->checkpointer || _impl->checkpointer->WaitUntilIdle(std::chrono::milliseconds(timeoutMs));
}

} // namespace meadow
