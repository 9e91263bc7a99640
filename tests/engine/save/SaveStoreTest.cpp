#include "engine/save/SaveStore.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace meadow {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

int DiagLinesNaming(const LogCapture& log, const std::string& fragment) {
    return static_cast<int>(std::count_if(log.diag().begin(), log.diag().end(), [&](const LogLine& line) {
        return line.text.find(fragment) != std::string::npos;
    }));
}

std::vector<fs::path> MovedAside(const fs::path& dir, const std::string& name) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind(name + ".corrupt-", 0) == 0 && file.find("-wal") == std::string::npos) found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

class SaveStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "meadow-save-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _dir = pattern;
        _file = (_dir / "save.db").string();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(_dir, ec);
    }

    fs::path _dir;
    std::string _file;
};

// ---- behaviour shared by the file store and the in-memory store ----

enum class Kind { Memory, File };

class SaveStoreKindTest : public SaveStoreTest, public ::testing::WithParamInterface<Kind> {
protected:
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
    auto store = SaveStore::Open(_file);
    EXPECT_EQ(store->GetInt("coins", -1), 11);
    EXPECT_EQ(store->GetInt("house_level", -1), 2);
    EXPECT_FALSE(store->HasKey("gone"));
    EXPECT_EQ(store->GetInt("x'); DROP TABLE ints; --", -1), INT_MIN);
    EXPECT_EQ(store->GetInt(longest, -1), INT_MAX);
    EXPECT_FALSE(store->HasKey("house"));
}

TEST_F(SaveStoreTest, JournalIsWriteAheadLogWithNormalSync) {
    auto store = SaveStore::Open(_file);
    store->SetInt("coins", 3);
    EXPECT_EQ(store->JournalMode(), "wal");
    EXPECT_EQ(store->SynchronousLevel(), 1);
    // Independent of the store's own answers: the file header marks WAL (read and write
    // versions 2), and the write sits in the log rather than having been synced into the file.
    const std::string header = ReadFile(_file).substr(0, 20);
    ASSERT_EQ(header.size(), 20u);
    EXPECT_EQ(header.substr(0, 16), std::string("SQLite format 3\0", 16));
    EXPECT_EQ(header[18], 2);
    EXPECT_EQ(header[19], 2);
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
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            auto store = SaveStore::Open(file);
            store->SetInt("coins", 250);
            store->SetInt("wool", 17);
            store->SetInt("sheep", 4);
            store->DeleteKey("sheep");
            const char ok = store->persistent() ? 'y' : 'n';
            if (!kill) _exit(ok == 'y' ? 0 : 3);
            if (write(ready[1], &ok, 1) != 1) _exit(4);
            for (;;) pause();
        }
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
        auto store = SaveStore::Open(file);
        EXPECT_EQ(store->GetInt("coins", -1), 250);
        EXPECT_EQ(store->GetInt("wool", -1), 17);
        EXPECT_FALSE(store->HasKey("sheep"));
    }
}

TEST_F(SaveStoreTest, GarbageIsMovedAsideAndTheStoreStartsEmpty) {
    // A real save whose table page (page 2, after the 4 KiB schema page) is overwritten.
    std::string brokenTable;
    {
        {
            auto store = SaveStore::Open(_file);
            for (int i = 0; i < 50; ++i) store->SetInt("key" + std::to_string(i), i);
        }
        brokenTable = ReadFile(_file);
        ASSERT_GE(brokenTable.size(), 8192u);
        std::fill(brokenTable.begin() + 4096, brokenTable.begin() + 8192, '\xa5');
        fs::remove(_file);
    }
    struct Case {
        const char* what;
        std::string bytes;
        bool staleLog; // a -wal file left beside the garbage
    };
    const std::vector<Case> cases = {
        {"text", "coins=100\nwool=3\n", false},
        {"database header, then noise", std::string("SQLite format 3\0", 16) + std::string(4080, '\x7f'), false},
        {"noise with a log beside it", std::string(8192, '\x01'), true},
        {"a save with its table overwritten", brokenTable, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string("g") + std::to_string(&c - cases.data()) + ".db";
        const std::string file = (_dir / name).string();
        WriteFile(file, c.bytes);
        const std::string log = std::string(4096, '\x33');
        if (c.staleLog) WriteFile(file + "-wal", log);

        LogCapture capture;
        auto store = SaveStore::Open(file);
        const auto moved = MovedAside(_dir, name);
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_TRUE(ReadFile(moved[0]) == c.bytes) << "the garbage is kept, untouched";
        if (c.staleLog) {
            EXPECT_TRUE(ReadFile(moved[0].string() + "-wal") == log) << "its log goes along with it";
            EXPECT_FALSE(fs::exists(file + "-wal") && ReadFile(file + "-wal") == log);
        }
        ASSERT_EQ(capture.diag().size(), 1u);
        EXPECT_NE(capture.diag()[0].text.find("'" + file + "'"), std::string::npos) << capture.diag()[0].text;
        EXPECT_NE(capture.diag()[0].text.find("'" + moved[0].string() + "'"), std::string::npos)
            << capture.diag()[0].text;

        EXPECT_TRUE(store->persistent());
        EXPECT_EQ(store->path(), file);
        EXPECT_FALSE(store->HasKey("coins"));
        EXPECT_FALSE(store->HasKey("key1"));
        store->SetInt("coins", 5);
        store.reset();
        capture.Clear();
        EXPECT_EQ(SaveStore::Open(file)->GetInt("coins", -1), 5) << "a working save now stands at the old path";
        EXPECT_TRUE(capture.diag().empty());
    }
}

TEST_F(SaveStoreTest, GarbageTwiceInOneSecondKeepsBothCopies) {
    LogCapture log;
    WriteFile(_file, "first garbage");
    SaveStore::Open(_file).reset();
    WriteFile(_file, "second garbage");
    SaveStore::Open(_file).reset();
    const auto moved = MovedAside(_dir, "save.db");
    ASSERT_EQ(moved.size(), 2u);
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
    const std::string record = std::string("\x03\x27\x01", 3) + "bad_value_key" + "\x4d";
    const auto at = bytes.find(record);
    ASSERT_NE(at, std::string::npos) << "record layout not found";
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

    store->SetInt("bad_value_key", 78);
    store.reset();
    EXPECT_EQ(SaveStore::Open(_file)->GetInt("bad_value_key", -1), 78);
}

// Tests run as root, so permissions do not block anything: use places no one can create in.
TEST_F(SaveStoreTest, UnwritableLocationIsReportedOnceAndPlayGoesOnInMemory) {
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
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        LogCapture log;
        auto store = SaveStore::Open(_file);
        store->SetInt("coins", 1);
        if (!store->persistent()) _exit(10);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit open = limit;
        limit.rlim_cur = static_cast<rlim_t>(std::max(fs::file_size(_file), fs::file_size(_file + "-wal")));
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(11);

        for (int i = 2; i <= 6; ++i) store->SetInt("coins", i);
        store->SetInt("wool", 40);
        store->DeleteKey("never-written");
        if (store->persistent()) _exit(12);
        if (store->GetInt("coins", -1) != 6 || store->GetInt("wool", -1) != 40) _exit(13);
        if (log.diag().size() != 1 || DiagLinesNaming(log, "'" + _file + "'") != 1) _exit(14);

        if (setrlimit(RLIMIT_FSIZE, &open) != 0) _exit(15);
        store->SetInt("coins", 6); // unchanged in memory, yet the file is behind: must write

        if (!store->persistent()) _exit(16);
        if (log.diag().size() != 1) _exit(17);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the check in the child that exits with this code failed";
    auto store = SaveStore::Open(_file);
    EXPECT_EQ(store->GetInt("coins", -1), 6);
    EXPECT_EQ(store->GetInt("wool", -1), 40);
}

TEST_F(SaveStoreTest, LongSessionKeepsTheLogBounded) {
    // Every write adds a 4 KiB page to the log: 3000 writes would leave 12 MB there without
    // checkpoints. The background copy restarts the log once it holds about 3 MiB, so between
    // bursts the file never passes 4 MiB.
    constexpr int kBursts = 10;
    constexpr int kWritesPerBurst = 300;
    auto store = SaveStore::Open(_file);
    std::uintmax_t largest = 0;
    int value = 0;
    for (int burst = 0; burst < kBursts; ++burst) {
        for (int i = 0; i < kWritesPerBurst; ++i) store->SetInt("coins", ++value);
        largest = std::max(largest, fs::file_size(_file + "-wal"));
        ASSERT_TRUE(store->WaitForCheckpoints(10000));
    }
    EXPECT_LE(largest, 4u << 20) << "log size " << largest;
    store.reset();
    EXPECT_EQ(SaveStore::Open(_file)->GetInt("coins", -1), kBursts * kWritesPerBurst);
}

TEST_F(SaveStoreTest, DefaultPathFollowsTheDataHome) {
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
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
        EXPECT_TRUE(fs::is_directory(c.expected.parent_path()));
        fs::remove_all(c.expected.parent_path());
    }
    EXPECT_FALSE(fs::exists("relative")) << "no folder made relative to the working directory";
    for (const Saved& s : saved) {
        if (s.value) setenv(s.name, s.value->c_str(), 1);
        else unsetenv(s.name);
    }
}

} // namespace
} // namespace meadow
