/*
 * Tests the save store through its public calls and, independently, through the bytes and SQLite
 * state of the files it leaves behind. A common fixture gives each test its own folder and file
 * path; parameterised fixtures repeat a test for the file and memory stores, or for several
 * read-only set-ups. A typical test prepares a file, opens a store on it, reads and writes, closes
 * the store and opens the path again to see what lasted. Tests that need a sudden death, a lower
 * file size limit or fewer rights run that part in a forked child, which answers by pipe or exit
 * code. Captured log lines show that a problem is reported once and names the file.
 */
#include "engine/save/SaveStore.h"

#include "engine/core/Log.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace meadow::test {
namespace {

namespace fs = std::filesystem;

int DiagLinesNaming(const LogCapture& log, const std::string& fragment) {
    return static_cast<int>(std::count_if(log.diag().begin(), log.diag().end(), [&](const LogLine& line) {
        return line.text.find(fragment) != std::string::npos;
    }));
}

// Runs statements on a save file directly, as another program (or another version) would.
void Sql(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The text is copied before SQLite's buffer is freed, and the handle is closed before the
    // assertion, because a failing ASSERT returns from this function at once. It returns from this
    // function alone; the calling test carries on.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message << " in: " << sql;
}

int UserVersion(const std::string& file) {
    sqlite3* db = nullptr;
    // Stays at -1000 when the file cannot be opened or the query gives no row, a number that none
    // of the expected versions equals. Opening read-only keeps the check from creating a missing
    // file or changing the one it looks at.
    int version = -1000;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            db, "PRAGMA user_version",
            [](void* out, int, char** values, char**) {
                *static_cast<int*>(out) = std::atoi(values[0]);
                return 0;
            },
            &version, nullptr);
    }
    // SQLite normally hands out a handle even when opening fails, so the close belongs outside the
    // check.
    sqlite3_close(db);
    return version;
}

// Runs `check` in a child process; its answer ("" for success) comes back through a pipe.
std::string InChild(const std::function<std::string()>& check) {
    int out[2];
    if (pipe(out) != 0) return "no pipe";
    const pid_t child = fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        close(out[0]);
        const std::string answer = check();
        const char* at = answer.data();
        for (std::size_t left = answer.size(); left > 0;) {
            const ssize_t n = write(out[1], at, left);
            // A write may take just part of the answer, so the loop moves on by what was accepted.
            // Exit code 2 makes the parent mark the answer as unfinished.
            if (n <= 0) _exit(2);
            at += n;
            left -= static_cast<std::size_t>(n);
        }
        // _exit leaves without running the destructors and exit handlers the child inherited,
        // which belong to the parent's test run.
        _exit(0);
    }
    // The parent must drop its own copy of the write end. While any copy is open, the read loop
    // below would wait for more instead of seeing the end of the answer.
    close(out[1]);
    std::string answer;
    char buffer[256];
    // The pipe is drained before waiting for the child; the other way round, an answer larger than
    // the pipe's buffer would leave both processes waiting for each other.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A check that ends the child itself with _exit(0) gives an empty answer and so counts as
    // success. Any other exit code, or death by a signal, makes the answer non-empty.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) answer += " (the child did not finish)";
    return answer;
}

class SaveStoreTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, and the next two are computed from
    // this one, so it has to stay first.
    const TempFolder _temp{"meadow-save"};
    const fs::path _dir = _temp.path();
    const std::string _file = _temp.File("save.db");
};

// ---- behaviour shared by the file store and the in-memory store ----

enum class Kind { Memory, File };

class SaveStoreKindTest : public SaveStoreTest, public ::testing::WithParamInterface<Kind> {
protected:
    // Each call gives a new store, and for the file kind it opens the same path again.
    std::unique_ptr<SaveStore> Make() { return GetParam() == Kind::File ? SaveStore::Open(_file) : SaveStore::InMemory(); }
};

TEST_P(SaveStoreKindTest, MissingKeyGivesTheCallersDefault) {
    auto store = Make();
    EXPECT_EQ(store->GetInt("coins", 7), 7);
    EXPECT_EQ(store->GetInt("coins", -3), -3);
    EXPECT_FALSE(store->HasKey("coins"));
    store->SetInt("coins", 0);
    EXPECT_TRUE(store->HasKey("coins"));
    EXPECT_EQ(store->GetInt("coins", 7), 0) << "a stored zero is a value, not a missing key";
}

TEST_P(SaveStoreKindTest, SetOverwriteDeleteAndRefusals) {
    struct Case {
        const char* what;
        std::string key;
        std::optional<int> write;  // nullopt: delete
        std::optional<int> expect; // nullopt: key absent afterwards
    };
    const std::string longest(SaveStore::kMaxKeyLength, 'k');
    // The cases run in order on one store and build on each other: wool is written as INT_MAX,
    // deleted, and written again as 9, while coins goes from 120 to 95. Moving a case can change
    // what a later one proves.
    const std::vector<Case> cases = {
        {"plain key", "coins", 120, 120},
        {"overwrite", "coins", 95, 95},
        {"largest value", "wool", INT_MAX, INT_MAX},
        {"smallest value", "debt", INT_MIN, INT_MIN},
        {"key that looks like SQL", "x'); DROP TABLE ints; --", 3, 3},
        {"key with quotes and spaces", "a \"b\" 'c'", 4, 4},
        {"non-ASCII key", "\xc5\x9f\x61rk\xc4\xb1", 5, 5},
        {"key of the longest length", longest, 6, 6},
        {"key one byte too long is refused", longest + "k", 7, std::nullopt},
        {"empty key is refused", "", 8, std::nullopt},
        {"delete", "wool", std::nullopt, std::nullopt},
        {"delete of a missing key", "never", std::nullopt, std::nullopt},
        {"write after delete", "wool", 9, 9},
    };
    auto store = Make();
    for (const Case& c : cases) {
        if (c.write) store->SetInt(c.key, *c.write);
        else store->DeleteKey(c.key);
        EXPECT_EQ(store->HasKey(c.key), c.expect.has_value()) << c.what;
        // No case writes -42, so getting it back means the key is absent. For the key one byte
        // over the limit, expect is nullopt and both checks ask for a missing key.
        EXPECT_EQ(store->GetInt(c.key, -42), c.expect.value_or(-42)) << c.what;
    }
    // Nothing a case did leaked into another key.
    EXPECT_EQ(store->GetInt("coins", 0), 95);
    EXPECT_EQ(store->GetInt("debt", 0), INT_MIN);
    EXPECT_EQ(store->GetInt(longest, 0), 6);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SaveStoreKindTest, ::testing::Values(Kind::Memory, Kind::File),
                         [](const auto& info) { return info.param == Kind::File ? "File" : "Memory"; });

TEST_F(SaveStoreTest, InMemoryStoreHasNoFile) {
    LogCapture log;
    auto store = SaveStore::InMemory();
    store->SetInt("coins", 1);
    EXPECT_FALSE(store->persistent());
    EXPECT_TRUE(store->path().empty());
    EXPECT_EQ(store->JournalMode(), "");
    // With no database behind the store there is no journal mode or sync level to read; the empty
    // string and -1 are the answers for that.
    EXPECT_EQ(store->SynchronousLevel(), -1);
    EXPECT_TRUE(log.diag().empty()) << "a store meant to be in memory is not a failure";
}

// ---- the file ----

TEST_F(SaveStoreTest, ValuesSurviveCloseAndReopen) {
    const std::string longest(SaveStore::kMaxKeyLength, 'z');
    {
        auto store = SaveStore::Open(_file);
        ASSERT_TRUE(store->persistent());
        EXPECT_EQ(store->path(), _file);
        store->SetInt("coins", 10);
        store->SetInt("coins", 11);
        store->SetInt("house_level", 2);
        store->SetInt("gone", 5);
        store->DeleteKey("gone");
        store->SetInt("x'); DROP TABLE ints; --", INT_MIN);
        store->SetInt(longest, INT_MAX);
    }
    // The first store was closed at the end of its block, so these values can come from nowhere
    // but the file.
    auto store = SaveStore::Open(_file);
    EXPECT_EQ(store->GetInt("coins", -1), 11);
    EXPECT_EQ(store->GetInt("house_level", -1), 2);
    EXPECT_FALSE(store->HasKey("gone"));
    EXPECT_EQ(store->GetInt("x'); DROP TABLE ints; --", -1), INT_MIN);
    EXPECT_EQ(store->GetInt(longest, -1), INT_MAX);
    // Looks for a key that is merely the beginning of a stored one, house_level, so a lookup
    // matching by prefix would be caught.
    EXPECT_FALSE(store->HasKey("house"));
}

TEST_F(SaveStoreTest, JournalIsWriteAheadLogWithNormalSync) {
    auto store = SaveStore::Open(_file);
    store->SetInt("coins", 3);
    EXPECT_EQ(store->JournalMode(), "wal");
    // Level 1 is SQLite's NORMAL. In WAL mode a commit then survives the death of the process, but
    // it is not synced to the disk each time, so a power cut may still cost the latest writes.
    EXPECT_EQ(store->SynchronousLevel(), 1);
    // Independent of the store's own answers: the file header marks WAL (read and write
    // versions 2), and the write sits in the log rather than having been synced into the file.
    const std::string header = ReadFile(_file).substr(0, 20);
    ASSERT_EQ(header.size(), 20u);
    // The length is given because the 16-byte signature ends in a zero byte, which a plain C
    // string would drop.
    EXPECT_EQ(header.substr(0, 16), std::string("SQLite format 3\0", 16));
    EXPECT_EQ(header[18], 2);
    EXPECT_EQ(header[19], 2);
    // Looked at while the store is still open: when the last connection closes, SQLite normally
    // copies the log into the main file and deletes it.
    EXPECT_GT(fs::file_size(_file + "-wal"), 0u);
}

// Each write must be on disk when SetInt returns: a child writes and dies without closing,
// and the parent finds the values.
TEST_F(SaveStoreTest, EveryWriteIsCommittedWhenTheCallReturns) {
    enum class Death { ExitWithoutClosing, KilledBySignal };
    for (const Death death : {Death::ExitWithoutClosing, Death::KilledBySignal}) {
        const bool kill = death == Death::KilledBySignal;
        SCOPED_TRACE(kill ? "killed with SIGKILL" : "_exit without closing");
        const std::string file = (_dir / (kill ? "killed.db" : "exited.db")).string();
        {
            auto store = SaveStore::Open(file);
            store->SetInt("coins", 1); // an earlier session's value, overwritten below
        }
        // Carries one byte from the child once its writes have returned, so that the SIGKILL
        // cannot come before there is something to find.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            // Opened after the fork, since a SQLite connection must not be carried into a child,
            // and threads other than the forking one do not exist there.
            auto store = SaveStore::Open(file);
            store->SetInt("coins", 250);
            store->SetInt("wool", 17);
            store->SetInt("sheep", 4);
            store->DeleteKey("sheep");
            const char ok = store->persistent() ? 'y' : 'n';
            if (!kill) _exit(ok == 'y' ? 0 : 3);
            if (write(ready[1], &ok, 1) != 1) _exit(4);
            // pause returns whenever a signal has been handled, so the loop keeps the child in
            // place, with the store open, until SIGKILL ends it.
            for (;;) pause();
        }
        // With the parent's write end closed, a child that dies early makes the read below return
        // 0 and fail the assertion instead of hanging the test.
        close(ready[1]);
        if (kill) {
            char ok = 0;
            ASSERT_EQ(read(ready[0], &ok, 1), 1);
            EXPECT_EQ(ok, 'y');
            ::kill(child, SIGKILL);
        }
        close(ready[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (kill) {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGKILL);
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        EXPECT_TRUE(fs::exists(file + "-wal")) << "the child never closed, so its log must still be there";
        // Opening has to recover the log the child left. 250 instead of the earlier session's 1
        // shows that the log was used, and the missing sheep shows that the delete was committed
        // too.
        auto store = SaveStore::Open(file);
        EXPECT_EQ(store->GetInt("coins", -1), 250);
        EXPECT_EQ(store->GetInt("wool", -1), 17);
        EXPECT_FALSE(store->HasKey("sheep"));
    }
}

TEST_F(SaveStoreTest, GarbageIsMovedAsideAndTheStoreStartsEmpty) {
    // A real save; its table is page 2, after the schema page.
    std::string save;
    {
        auto store = SaveStore::Open(_file);
        for (int i = 0; i < 50; ++i) store->SetInt("key" + std::to_string(i), i);
    }
    // Read after the store has closed, when the log has been copied into the main file; the bytes
    // then hold the whole save without a companion file.
    save = ReadFile(_file);
    ASSERT_GE(save.size(), 100u);
    // The header's page size, big-endian at offset 16.
    const std::size_t kTablePage = static_cast<std::size_t>(static_cast<unsigned char>(save[16])) << 8 |
                                   static_cast<unsigned char>(save[17]);
    ASSERT_GE(save.size(), 2 * kTablePage);
    fs::remove(_file);
    // The save changed by another program, read back as bytes.
    const auto edited = [&](const std::string& sql) {
        WriteFile(_file, save);
        // The connection is closed before the bytes are read, so the change has left the log for
        // the main file. Each edit starts from the untouched save, and the file is removed
        // afterwards so that no edit sees another's result.
        Sql(_file, sql);
        std::string bytes = ReadFile(_file);
        fs::remove(_file);
        return bytes;
    };
    std::string brokenTable = save;
    std::fill(brokenTable.begin() + kTablePage, brokenTable.begin() + 2 * kTablePage, '\xa5');
    // Both still read without an error, each losing a value: only the structure check sees them.
    std::string oneCellForgotten = save;
    // Byte 4 of a b-tree page is the low byte of its count of cells. Lowering it by one hides the
    // last value while the page still looks well formed to a plain read.
    oneCellForgotten[kTablePage + 4] = static_cast<char>(oneCellForgotten[kTablePage + 4] - 1);
    std::string cellPointedAtTwice = save;
    // A leaf page's header is 8 bytes long, and two-byte cell pointers follow it. Copying bytes 8
    // and 9 over 10 and 11 makes the second pointer equal to the first, so one value is met twice
    // and its neighbour is lost.
    cellPointedAtTwice[kTablePage + 10] = cellPointedAtTwice[kTablePage + 8];
    cellPointedAtTwice[kTablePage + 11] = cellPointedAtTwice[kTablePage + 9];

    struct Case {
        const char* what;
        std::string bytes;
        bool staleLog;        // a -wal file left beside the garbage
        const char* reason;   // part of the message, or "" for the library's own words
    };
    const std::vector<Case> cases = {
        {"text", "coins=100\nwool=3\n", false, ""},
        {"database header, then noise", std::string("SQLite format 3\0", 16) + std::string(4080, '\x7f'), false, ""},
        {"noise with a log beside it", std::string(8192, '\x01'), true, ""},
        {"a save with its table overwritten", brokenTable, false, ""},
        {"a page that forgets one of its values", oneCellForgotten, false, "integrity check"},
        {"a page that points at one value twice", cellPointedAtTwice, false, "integrity check"},
        {"values table renamed", edited("ALTER TABLE ints RENAME TO ints_old"), false, "unknown table layout"},
        {"values table of another layout",
         edited("DROP TABLE ints; CREATE TABLE ints(key TEXT PRIMARY KEY, value TEXT, note TEXT)"), false,
         "unknown table layout"},
        {"a table this game never makes", edited("CREATE TABLE extra(x)"), false, "unknown table layout"},
        {"a negative format version", edited("PRAGMA user_version=-3"), false, "format version -3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The name comes from the case's position, g0.db, g1.db and so on, so each case has a path
        // of its own and the search for moved files finds no leftovers from another.
        const std::string name = std::string("g") + std::to_string(&c - cases.data()) + ".db";
        const std::string file = (_dir / name).string();
        WriteFile(file, c.bytes);
        const std::string log = std::string(4096, '\x33');
        if (c.staleLog) WriteFile(file + "-wal", log);

        LogCapture capture;
        auto store = SaveStore::Open(file);
        const auto moved = MovedAside(_dir, name);
        ASSERT_EQ(moved.size(), 1u);
        // Compared inside EXPECT_TRUE, so a failure does not print thousands of raw bytes.
        EXPECT_TRUE(ReadFile(moved[0]) == c.bytes) << "the garbage is kept, untouched";
        if (c.staleLog) {
            EXPECT_TRUE(ReadFile(moved[0].string() + "-wal") == log) << "its log goes along with it";
            // The fresh store may already have a log of its own under this name, so the file may
            // exist; what must be gone from here is the old content.
            EXPECT_FALSE(fs::exists(file + "-wal") && ReadFile(file + "-wal") == log);
        }
        ASSERT_EQ(capture.diag().size(), 1u);
        EXPECT_NE(capture.diag()[0].text.find("'" + file + "'"), std::string::npos) << capture.diag()[0].text;
        // An empty reason is found at position 0 of any text, so those cases pass here whatever
        // words the library chose.
        EXPECT_NE(capture.diag()[0].text.find(c.reason), std::string::npos) << capture.diag()[0].text;
        EXPECT_NE(capture.diag()[0].text.find("'" + moved[0].string() + "'"), std::string::npos)
            << capture.diag()[0].text;

        EXPECT_TRUE(store->persistent());
        EXPECT_EQ(store->path(), file);
        EXPECT_FALSE(store->HasKey("coins"));
        EXPECT_FALSE(store->HasKey("key1"));
        store->SetInt("coins", 5);
        store.reset();
        // Drops the message about the garbage, so that the last check speaks for the second
        // opening alone, which must find nothing to report.
        capture.Clear();
        EXPECT_EQ(SaveStore::Open(file)->GetInt("coins", -1), 5) << "a working save now stands at the old path";
        EXPECT_TRUE(capture.diag().empty());
    }
}

TEST_F(SaveStoreTest, SavesFromBeforeTheFormatVersionLoadAndAreStamped) {
    struct Case {
        const char* what;
        std::string setup; // "" for no file at all
        int coins;
    };
    const std::vector<Case> cases = {
        {"no file yet", "", -1},
        {"a save from before the version number",
         "PRAGMA journal_mode=WAL; CREATE TABLE ints(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) "
         "WITHOUT ROWID; INSERT INTO ints VALUES('coins', 7)",
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = (_dir / (std::string("v") + std::to_string(&c - cases.data()) + ".db")).string();
        // With no set-up the file is not touched, so the store itself has to create it; coins then
        // gives the default of -1.
        if (!c.setup.empty()) Sql(file, c.setup);
        LogCapture log;
        {
            auto store = SaveStore::Open(file);
            EXPECT_TRUE(store->persistent());
            EXPECT_EQ(store->GetInt("coins", -1), c.coins);
            store->SetInt("wool", 2);
        }
        EXPECT_TRUE(log.diag().empty());
        // The store is closed by now. A new file and an unstamped old one must both carry version
        // 1 afterwards, without a message and without losing coins.
        EXPECT_EQ(UserVersion(file), 1);
        EXPECT_EQ(SaveStore::Open(file)->GetInt("wool", -1), 2);
    }
}

// A newer game may have changed the file in ways this one cannot know: it reads what it can
// and leaves the file exactly as it was, for the newer game to find again.
TEST_F(SaveStoreTest, NewerFormatIsReadButNeverWritten) {
    const std::string table = "CREATE TABLE ints(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID; ";
    struct Case {
        const char* what;
        std::string setup;
        int coins; // -1: nothing could be read
    };
    const std::vector<Case> cases = {
        {"same table", table + "INSERT INTO ints VALUES('coins', 7), ('wool', 3); PRAGMA user_version=2", 7},
        {"a column added",
         "CREATE TABLE ints(key TEXT PRIMARY KEY, value INTEGER, changed INTEGER); "
         "INSERT INTO ints VALUES('coins', 8, 0), ('wool', 3, 0); PRAGMA user_version=5",
         8},
        {"values moved elsewhere",
         table + "INSERT INTO ints VALUES('coins', 9); ALTER TABLE ints RENAME TO counters; PRAGMA user_version=2",
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string("n") + std::to_string(&c - cases.data()) + ".db";
        const std::string file = (_dir / name).string();
        // The file is in WAL mode before the table is made, like a save from the store itself, so
        // the byte comparison below also covers the mode recorded in the header.
        Sql(file, "PRAGMA journal_mode=WAL; " + c.setup);
        const std::string before = ReadFile(file);
        const int version = UserVersion(file);
        LogCapture log;
        {
            auto store = SaveStore::Open(file);
            EXPECT_FALSE(store->persistent());
            EXPECT_EQ(store->GetInt("coins", -1), c.coins);
            // Where coins can be read, wool is there too with 3. In the last case the table has
            // another name, so both fall back to -1.
            EXPECT_EQ(store->GetInt("wool", -1), c.coins < 0 ? -1 : 3);
            store->SetInt("coins", 1000);
            store->DeleteKey("wool");
            EXPECT_EQ(store->GetInt("coins", -1), 1000) << "play goes on in memory";
            EXPECT_FALSE(store->HasKey("wool"));
        }
        ASSERT_EQ(log.diag().size(), 1u);
        EXPECT_NE(log.diag()[0].text.find("'" + file + "'"), std::string::npos) << log.diag()[0].text;
        EXPECT_NE(log.diag()[0].text.find("newer version"), std::string::npos) << log.diag()[0].text;
        EXPECT_NE(log.diag()[0].text.find("progress will not be kept"), std::string::npos) << log.diag()[0].text;
        // Compared after the store has closed, so a write held back until closing would show up as
        // well. The version is read separately through SQLite, which would also see a change
        // waiting in a log.
        EXPECT_TRUE(ReadFile(file) == before) << "the file is left exactly as it was";
        EXPECT_EQ(UserVersion(file), version);
        EXPECT_TRUE(MovedAside(_dir, name).empty());
    }
}

// A folder the game may read but not write. Under root, permissions bind nobody, so the
// store is opened by a child that gives up root first. Each set-up is a case of its own, so
// that one that cannot run here skips alone.
enum class ReadOnlySetup { Clean, LogLeftByAKilledSession, ReadOnlyFileInWritableFolder };

class SaveStoreReadOnlyTest : public SaveStoreTest, public ::testing::WithParamInterface<ReadOnlySetup> {};

TEST_P(SaveStoreReadOnlyTest, ReadOnlySaveKeepsItsValuesForTheSession) {
    using Setup = ReadOnlySetup;
    const Setup setup = GetParam();
    const bool root = geteuid() == 0;
    constexpr uid_t kNobody = 65534;
    // The child that gives up root has to pass through this folder to reach the save, so other
    // users need read and search rights on it.
    fs::permissions(_dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    const int index = static_cast<int>(setup);
    const fs::path folder = _dir / ("ro" + std::to_string(index));
    fs::create_directory(folder);
    const std::string file = (folder / "save.db").string();
    {
        auto store = SaveStore::Open(file);
        store->SetInt("coins", 250);
        store->SetInt("wool", 17);
    }
    if (setup == Setup::LogLeftByAKilledSession) {
        // The child leaves by _exit inside the check, with the store still open, so 251 stays in
        // the log and the main file still holds the older state. The return after it is there to
        // satisfy the function's type.
        ASSERT_EQ(InChild([&] {
                      auto store = SaveStore::Open(file);
                      store->SetInt("coins", 251);
                      _exit(store->persistent() ? 0 : 3);
                      return std::string();
                  }),
                  "");
        ASSERT_TRUE(fs::exists(file + "-wal"));
    }
    const std::string before = ReadFile(file);
    const int coins = setup == Setup::LogLeftByAKilledSession ? 251 : 250;
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const auto openFolder = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec;
    // The empty suffix stands for the save itself. The companion files exist in just some set-ups,
    // and changing the permissions of a missing file would throw.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        if (fs::exists(file + suffix)) fs::permissions(file + suffix, readOnly);
    }
    if (setup == Setup::ReadOnlyFileInWritableFolder) {
        if (root) {
            // Root made the folder, so without this the child could not create files in it, and
            // the set-up would no longer differ from a read-only folder.
            ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
        }
        fs::permissions(folder, openFolder);
    } else {
        // Run as root, the child is another user and gets read and search rights alone from
        // openFolder. Run as an ordinary user, the child still owns the folder, so the owner's
        // write right itself has to go.
        fs::permissions(folder, root ? openFolder : fs::perms::owner_read | fs::perms::owner_exec);
    }

    const std::string answer = InChild([&]() -> std::string {
        // The group is changed first, because a process that has given up root may no longer
        // change it. An answer starting with SKIP is turned into a skipped test by the parent.
        if (root && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) return "SKIP cannot give up root";
        if (access(file.c_str(), R_OK) != 0) return "SKIP the save is not readable once root is given up";
        // The set-up has not worked if the save can still be written, so this counts as a failure;
        // being unable to read it, one line up, is a limit of the place the test runs in.
        if (access(file.c_str(), W_OK) == 0) return "the save is still writable";
        LogCapture log;
        auto store = SaveStore::Open(file);
        // A failed EXPECT in the child would not count in the parent's test run, so the problems
        // are gathered as text and sent back. Nothing gathered means success.
        std::string problems;
        if (store->persistent()) problems += "persistent; ";
        if (store->GetInt("coins", -1) != coins) problems += "coins " + std::to_string(store->GetInt("coins", -1)) + "; ";
        if (store->GetInt("wool", -1) != 17) problems += "wool " + std::to_string(store->GetInt("wool", -1)) + "; ";
        store->SetInt("coins", 900);
        store->DeleteKey("wool");
        if (store->GetInt("coins", -1) != 900 || store->HasKey("wool")) problems += "memory does not follow; ";
        // Opening, one write and one delete must together leave exactly one message; a second one
        // would mean that each failed write is reported anew.
        if (log.diag().size() != 1) problems += std::to_string(log.diag().size()) + " messages; ";
        for (const LogLine& line : log.diag()) {
            if (line.text.find("'" + file + "'") == std::string::npos ||
                line.text.find("progress will not be kept") == std::string::npos)
                problems += "message: " + line.text + "; ";
        }
        return problems;
    });
    // Gives the owner full rights again, before any skip can leave the test, so that the folder
    // can be read below and removed later.
    fs::permissions(folder, fs::perms::owner_all);
    // Cuts off the five characters of "SKIP " and shows the rest as the reason.
    if (answer.rfind("SKIP", 0) == 0) GTEST_SKIP() << answer.substr(5);
    EXPECT_EQ(answer, "");
    EXPECT_TRUE(ReadFile(file) == before) << "the file is untouched";
    EXPECT_TRUE(MovedAside(folder, "save.db").empty());
}

INSTANTIATE_TEST_SUITE_P(Setups, SaveStoreReadOnlyTest,
                         ::testing::Values(ReadOnlySetup::Clean, ReadOnlySetup::LogLeftByAKilledSession,
                                           ReadOnlySetup::ReadOnlyFileInWritableFolder),
                         [](const ::testing::TestParamInfo<ReadOnlySetup>& info) {
                             switch (info.param) {
                                 case ReadOnlySetup::Clean: return std::string("CleanSave");
                                 case ReadOnlySetup::LogLeftByAKilledSession: return std::string("LogLeftByAKilledSession");
                                 case ReadOnlySetup::ReadOnlyFileInWritableFolder: return std::string("ReadOnlyFile");
                             }
                             return std::string("Unknown");
                         });

// Writes as fast as they come, killed at some point among them: every write the child saw
// return is in the file, whatever the background thread was doing at that moment.
TEST_F(SaveStoreTest, KilledMidBurstKeepsEveryAcknowledgedWrite) {
    // Counts rounds, not single writes. Each round writes a new key and then the counter, and just
    // the counter is acknowledged, so 700 acknowledged rounds stand for 1400 writes.
    for (const int killAfter : {700, 2300, 5100}) {
        SCOPED_TRACE("killed after " + std::to_string(killAfter) + " writes");
        const std::string file = (_dir / ("burst" + std::to_string(killAfter) + ".db")).string();
        int acks[2];
        ASSERT_EQ(pipe(acks), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(acks[0]);
            auto store = SaveStore::Open(file);
            // A write is acknowledged once the store says it is in the file: a write made
            // while the log restarts is held for a moment and told of with a later one.
            store->SetCommitObserver([&](std::string_view key, std::optional<int> value) {
                // The counter is written after the key of the same round, so hearing of counter i
                // is taken as proof for both. One int is far below the size up to which pipe
                // writes are atomic, so the parent never reads half of one.
                if (key == "counter" && value && write(acks[1], &*value, sizeof *value) != sizeof *value) _exit(3);
            });
            for (std::int32_t i = 0;; ++i) {
                // New keys grow the table; the counter is written over and over.
                store->SetInt("key" + std::to_string(i), i);
                store->SetInt("counter", i);
                // Losing the file ends the child with an exit code, which the parent tells apart
                // from the expected death by signal.
                if (!store->persistent()) _exit(3);
            }
        }
        close(acks[1]);
        std::int32_t last = -1;
        // Rounds start at 0, so last + 1 is the number acknowledged: for 700 the loop stops once
        // last is 699.
        for (std::int32_t i; last + 1 < killAfter && read(acks[0], &i, sizeof i) == sizeof i;) last = i;
        ::kill(child, SIGKILL);
        // Acknowledgements the child sent between the last read and its death are still in the
        // pipe, and they count as promises too. The loop ends because the parent closed its own
        // write end earlier.
        for (std::int32_t i; read(acks[0], &i, sizeof i) == sizeof i;) last = i;
        close(acks[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself, status " << status;
        ASSERT_GE(last + 1, killAfter);

        LogCapture log;
        auto store = SaveStore::Open(file);
        EXPECT_TRUE(log.diag().empty());
        EXPECT_TRUE(store->persistent());
        int missing = 0;
        // The comparison adds 1 for each key that is missing or wrong, so a failure gives one
        // total instead of thousands of lines.
        for (std::int32_t i = 0; i <= last; ++i) missing += store->GetInt("key" + std::to_string(i), -1) != i;
        EXPECT_EQ(missing, 0) << "of " << last + 1 << " acknowledged keys";
        // The child may have written further rounds whose acknowledgements were not sent before it
        // died, so the counter may be ahead of last but not behind it.
        EXPECT_GE(store->GetInt("counter", -1), last);
    }
}

TEST_F(SaveStoreTest, GarbageTwiceInOneSecondKeepsBothCopies) {
    LogCapture log;
    WriteFile(_file, "first garbage");
    // Opening moves the garbage aside and sets up a new save. Closing at once leaves the path free
    // to be overwritten with the second garbage.
    SaveStore::Open(_file).reset();
    WriteFile(_file, "second garbage");
    SaveStore::Open(_file).reset();
    const auto moved = MovedAside(_dir, "save.db");
    ASSERT_EQ(moved.size(), 2u);
    // Sorted because the test does not depend on the order in which the moved files are listed.
    // Both texts must be there, so the second move may not reuse the name of the first.
    std::vector<std::string> contents = {ReadFile(moved[0]), ReadFile(moved[1])};
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first garbage", "second garbage"}));
}

TEST_F(SaveStoreTest, ValueOfTheWrongTypeIsIgnoredAndTheRestLoads) {
    // Turn one saved integer into text by editing its record in place: the record header
    // [3][serial type of a 13-byte text][1 = one-byte integer] becomes [..][15 = one-byte text].
    {
        auto store = SaveStore::Open(_file);
        store->SetInt("bad_value_key", 77);
        store->SetInt("coins", 12);
    }
    std::string bytes = ReadFile(_file);
    // In SQLite's record format a text of n bytes has the type 2 * n + 13, so the 13-byte key
    // gives 39, which is 0x27. The last byte, 0x4d, is the saved 77.
    const std::string record = std::string("\x03\x27\x01", 3) + "bad_value_key" + "\x4d";
    const auto at = bytes.find(record);
    ASSERT_NE(at, std::string::npos) << "record layout not found";
    // Type 15 is a text of (15 - 13) / 2 = 1 byte, so the record keeps its length and the page its
    // structure. The byte 0x4d is now read as the letter M, a value of the wrong type in an
    // otherwise sound file.
    bytes[at + 2] = '\x0f';
    WriteFile(_file, bytes);

    LogCapture log;
    auto store = SaveStore::Open(_file);
    EXPECT_TRUE(store->persistent());
    EXPECT_FALSE(store->HasKey("bad_value_key"));
    EXPECT_EQ(store->GetInt("coins", -1), 12);
    ASSERT_EQ(log.diag().size(), 1u);
    EXPECT_NE(log.diag()[0].text.find(_file), std::string::npos);
    EXPECT_NE(log.diag()[0].text.find("bad_value_key"), std::string::npos);
    EXPECT_TRUE(MovedAside(_dir, "save.db").empty()) << "one bad value does not cost the whole save";

    // The unusable row still stands in the table under this key, so the new value has to replace
    // it rather than collide with it.
    store->SetInt("bad_value_key", 78);
    store.reset();
    EXPECT_EQ(SaveStore::Open(_file)->GetInt("bad_value_key", -1), 78);
}

// Tests run as root, so permissions do not block anything: use places no one can create in.
TEST_F(SaveStoreTest, UnwritableLocationIsReportedOnceAndPlayGoesOnInMemory) {
    // A regular file where a folder is needed, and a folder where the file should be, stop root as
    // well.
    WriteFile(_dir / "plain-file", "x");
    fs::create_directory(_dir / "a-folder");
    struct Case {
        const char* what;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"parent is a regular file", (_dir / "plain-file" / "save.db").string()},
        {"folder missing", (_dir / "no-such-folder" / "save.db").string()},
        {"under /proc", "/proc/meadow-save-test/save.db"},
        {"path is a folder", (_dir / "a-folder").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        auto store = SaveStore::Open(c.path);
        EXPECT_FALSE(store->persistent());
        EXPECT_EQ(store->path(), c.path);
        // Five writes, with more below, all fail to reach a file; the single message checked
        // further down shows that the loss is reported once per store and not per write.
        for (int i = 1; i <= 5; ++i) store->SetInt("coins", i * 10);
        store->SetInt("wool", 3);
        store->SetInt("sheep", 2);
        store->DeleteKey("sheep");
        EXPECT_EQ(store->GetInt("coins", -1), 50);
        EXPECT_EQ(store->GetInt("wool", -1), 3);
        EXPECT_FALSE(store->HasKey("sheep"));
        EXPECT_EQ(log.diag().size(), 1u);
        EXPECT_EQ(DiagLinesNaming(log, "'" + c.path + "'"), 1);
        EXPECT_TRUE(MovedAside(_dir, "plain-file").empty());
        EXPECT_TRUE(MovedAside(_dir, "a-folder").empty()) << "a location problem never moves anything aside";
    }
    EXPECT_TRUE(fs::is_regular_file(_dir / "plain-file"));
    EXPECT_TRUE(fs::is_directory(_dir / "a-folder"));
}

// A write that fails mid-session (here: the file size limit, which binds root too) is
// reported once, the values stay in memory, and the next write that can reach the file
// takes the missed ones along.
TEST_F(SaveStoreTest, FailingWritesAreReportedOnceAndCaughtUpLater) {
    // The size limit and the ignored signal hold for a whole process, so they are set in a child
    // and vanish with it. Its checks answer with exit codes, a different one for each step, since
    // the parent would not see a failed EXPECT.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default, writing past the limit kills the process with SIGXFSZ. With the signal
        // ignored, the write fails with an error that the store can handle.
        signal(SIGXFSZ, SIG_IGN);
        LogCapture log;
        auto store = SaveStore::Open(_file);
        store->SetInt("coins", 1);
        if (!store->persistent()) _exit(10);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit open = limit;
        // Lowers the soft limit alone. The hard limit stays as it was, which is what lets the
        // child raise the soft one again further down without special rights.
        limit.rlim_cur = static_cast<rlim_t>(std::max(fs::file_size(_file), fs::file_size(_file + "-wal")));
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(11);

        for (int i = 2; i <= 6; ++i) store->SetInt("coins", i);
        store->SetInt("wool", 40);
        // Deletes a key that was never there while the file is behind; this may neither disturb
        // the values held in memory nor bring a second message.
        store->DeleteKey("never-written");
        if (store->persistent()) _exit(12);
        if (store->GetInt("coins", -1) != 6 || store->GetInt("wool", -1) != 40) _exit(13);
        if (log.diag().size() != 1 || DiagLinesNaming(log, "'" + _file + "'") != 1) _exit(14);

        if (setrlimit(RLIMIT_FSIZE, &open) != 0) _exit(15);
        store->SetInt("coins", 6); // unchanged in memory, yet the file is behind: must write

        // One successful write must bring the store back to persistent, and coming back must not
        // add a message to the one already logged.
        if (!store->persistent()) _exit(16);
        if (log.diag().size() != 1) _exit(17);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the check in the child that exits with this code failed";
    // The parent opens the file after the child left without closing its store. 40 for wool shows
    // that the later write of coins took the missed value along.
    auto store = SaveStore::Open(_file);
    EXPECT_EQ(store->GetInt("coins", -1), 6);
    EXPECT_EQ(store->GetInt("wool", -1), 40);
}

TEST_F(SaveStoreTest, LongSessionKeepsTheLogBounded) {
    // Every write adds a page (1 KiB in a new file) to the log: these writes would leave
    // 12 MB there without checkpoints. The background copy restarts the log once it holds
    // about 3 MiB, so between bursts the file never passes 4 MiB.
    constexpr int kBursts = 10;
    constexpr int kWritesPerBurst = 1200;
    auto store = SaveStore::Open(_file);
    std::uintmax_t largest = 0;
    int value = 0;
    for (int burst = 0; burst < kBursts; ++burst) {
        for (int i = 0; i < kWritesPerBurst; ++i) store->SetInt("coins", ++value);
        // Measured before the wait, when a burst has just filled the log. SQLite restarts a log by
        // writing from its beginning again, so the file's size shows how far it has grown and not
        // merely what is in it now.
        largest = std::max(largest, fs::file_size(_file + "-wal"));
        // Lets the background copy finish before the next burst, so the bound does not depend on
        // how fast the test writes compared with that copy.
        ASSERT_TRUE(store->WaitForCheckpoints(10000));
    }
    EXPECT_LE(largest, 4u << 20) << "log size " << largest;
    store.reset();
    // The last value is 10 * 1200 = 12000, so restarting the log has not cost the newest write.
    EXPECT_EQ(SaveStore::Open(_file)->GetInt("coins", -1), kBursts * kWritesPerBurst);
}

TEST_F(SaveStoreTest, DefaultPathFollowsTheDataHome) {
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    // The variables belong to the whole process, so they are put back at the end for the tests
    // that follow. nullopt means unset, which is kept apart from set but empty.
    std::vector<Saved> saved;
    for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
        const char* v = std::getenv(name);
        saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    }
    struct Case {
        const char* what;
        std::optional<std::string> xdg;
        fs::path expected;
    };
    const fs::path home = _dir / "home";
    const std::vector<Case> cases = {
        {"data home set", (_dir / "data").string(), _dir / "data" / "meadow" / "save.db"},
        {"data home unset", std::nullopt, home / ".local" / "share" / "meadow" / "save.db"},
        {"data home empty", std::string(), home / ".local" / "share" / "meadow" / "save.db"},
        {"data home relative is ignored", std::string("relative/data"), home / ".local" / "share" / "meadow" / "save.db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setenv("HOME", home.c_str(), 1);
        if (c.xdg) setenv("XDG_DATA_HOME", c.xdg->c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(SaveStore::DefaultPath(), c.expected.string());
        // Asking for the path is expected to create its folder too, as nothing here makes it
        // beforehand.
        EXPECT_TRUE(fs::is_directory(c.expected.parent_path()));
        // Three of the cases share one expected folder, so it is removed each time; otherwise a
        // later case could pass on a folder made by an earlier one.
        fs::remove_all(c.expected.parent_path());
    }
    EXPECT_FALSE(fs::exists("relative")) << "no folder made relative to the working directory";
    // The checks before this point are EXPECTs, which let the test go on after a failure, so a
    // wrong path does not stop the environment from being restored.
    for (const Saved& s : saved) {
        if (s.value) setenv(s.name, s.value->c_str(), 1);
        else unsetenv(s.name);
    }
}

} // namespace
} // namespace meadow::test
