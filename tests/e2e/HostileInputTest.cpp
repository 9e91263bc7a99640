// The `meadow` executable handed what players and scripts hand it by mistake: unknown options,
// bad numbers, a tuning path that is no file, a save that is garbage, cut short, locked by
// another process, in a read-only folder or on a full disk. Each gets a clear line naming the
// option or the file, and no saved progress is lost.
#include <fcntl.h>
#include <gtest/gtest.h>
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
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/save/SaveStore.h"
#include "scenes/tuning/MeadowTuning.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

namespace meadow::test {
namespace {

namespace fs = std::filesystem;

// Empty lines are dropped, so the size of the result is the number of messages and an empty result
// means that nothing was said.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// A status of -1 means that no child could be started; it equals none of the statuses the tests
// expect.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Starts the executable without a shell, so every argument arrives exactly as written.
RunResult Meadow(const std::vector<std::string>& args, const fs::path& cwd,
                 const std::vector<std::pair<std::string, std::string>>& env = {}) {
    RunResult run;
    // Output goes to files and not through pipes, so the child can print any amount while the
    // parent does nothing but wait for it.
    const fs::path outFile = cwd / "stdout.txt", errFile = cwd / "stderr.txt";
    const pid_t child = fork();
    if (child < 0) return run;
    if (child == 0) {
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // After chdir, relative paths among the arguments, such as "report.json", land in the
        // test's folder. A failed setup leaves with _exit, because exit would run the test
        // process's own exit handlers and flush its copied buffers in the child.
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(cwd.c_str()) != 0) _exit(126);
        // SDL's offscreen driver lets the game run on a machine without a display.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // Points the user data folder at the test's folder, so a run does not reach the data of
        // the user who starts the tests.
        setenv("XDG_DATA_HOME", cwd.c_str(), 1);
        // Applied last, so a caller can also replace the two variables set above.
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(MEADOW_EXECUTABLE));
        // execv takes pointers to non-const characters but does not change the strings; they
        // belong to `args`, which outlives the call.
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(MEADOW_EXECUTABLE, argv.data());
        // Reached only if execv failed, since a successful call does not return. 127 is the status
        // shells use for a command that could not be found.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Death by a signal is folded into the status the way shells do it: signal 11 becomes 139,
    // which cannot be mistaken for the 0, 1 or 2 of a normal end.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadFile(outFile);
    run.err = ReadFile(errFile);
    // Removed after reading, so that the folder afterwards holds only the test's files and what
    // the game itself left there.
    fs::remove(outFile);
    fs::remove(errFile);
    return run;
}

// The save lines the store writes, leaving out the game's own.
std::vector<std::string> SaveLines(const std::string& err, const std::string& file) {
    std::vector<std::string> found;
    // The quotes are part of the search: the closing one keeps a longer path that merely begins
    // with this one from matching.
    for (const std::string& line : Lines(err))
        if (line.find("'" + file + "'") != std::string::npos) found.push_back(line);
    return found;
}

// Googletest builds a new fixture object for each test, so every test works in a folder of its
// own.
class HostileInputTest : public ::testing::Test {
protected:
    // A save of a game in progress, written by the store as the game would write it.
    std::string MakeSave(const fs::path& file) const {
        fs::create_directories(file.parent_path());
        {
            // Keeps the store's own messages out of the test output while the save is prepared.
            LogCapture quiet;
            auto store = SaveStore::Open(file.string());
            store->SetInt("coins", 4321);
            store->SetInt("wool", 55);
            store->SetInt("sheep", 12);
            store->WaitForCheckpoints(5000);
        }
        // Read only after the store has been closed at the end of the block, so the returned bytes
        // are the finished file and can be compared byte for byte after a run.
        return ReadFile(file);
    }

    // Opens the save as the next start would. The limits are the numbers MakeSave wrote; more is
    // accepted because a run may have added progress, while less, or the -1 of a missing key,
    // means a loss. A file set aside or any diagnostic on opening fails the check as well.
    static void ExpectProgress(const fs::path& file) {
        LogCapture log;
        auto store = SaveStore::Open(file.string());
        EXPECT_GE(store->GetInt("coins", -1), 4321) << file;
        EXPECT_GE(store->GetInt("sheep", -1), 12) << file;
        EXPECT_TRUE(MovedAside(file.parent_path(), file.filename().string()).empty());
        for (const LogLine& line : log.diag()) ADD_FAILURE() << line.text;
    }

    // Has to be declared before `_dir`: members are initialised in the order of declaration, and
    // the path is taken from this one.
    const TempFolder _temp{"meadow-hostile-e2e"};
    const fs::path _dir = _temp.path();
};

TEST_F(HostileInputTest, BadCommandLinesStopBeforeAnythingOpens) {
    const fs::path save = _dir / "save" / "meadow.db";
    const std::string bytes = MakeSave(save);
    struct Case {
        std::vector<std::string> args;
        const char* named;  // what the first line must name
    };
    // Several values sit just outside a limit. 18446744073709551616 is 2^64, one more than an
    // unsigned 64-bit seed can hold, and the long frame count does not fit in 64 bits either. In
    // the "--report" case the next word is another option, which must count as a missing value and
    // not as a file name. /dev/zero never ends, so it must be refused without being read to its
    // end.
    const std::vector<Case> cases = {
        {{"--frobnicate"}, "'--frobnicate'"},
        {{"-x"}, "'-x'"},
        {{"frames=5"}, "frames=5"},
        {{"--frames", "abc"}, "--frames"},
        {{"--frames", "0"}, "--frames"},
        {{"--frames", "-3"}, "--frames"},
        {{"--frames", "12x"}, "--frames"},
        {{"--frames", "99999999999999999999999"}, "--frames"},
        {{"--frames"}, "--frames"},
        {{"--seconds", "nan"}, "--seconds"},
        {{"--seconds", "inf"}, "--seconds"},
        {{"--seconds", "-1"}, "--seconds"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "18446744073709551616"}, "--seed"},
        {{"--size", "0x0"}, "--size"},
        {{"--size", "540x"}, "--size"},
        {{"--size", "99999x99999"}, "--size"},
        {{"--report", "--frames", "5"}, "--report"},
        {{"--tuning", "/dev/zero"}, "/dev/zero"},
        {{"--tuning", _dir.string()}, _dir.c_str()},
        {{"--scene", "bogus"}, "'bogus'"},
        {{"--scene", "99"}, "'99'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
        // The shared options follow the bad ones, so a lone "--frames" is followed by "--null" and
        // not by the end of the line; it still has to be reported as lacking its value.
        for (const char* a : {"--null", "--save", save.c_str(), "--report", "report.json"}) args.push_back(a);
        const RunResult run = Meadow(args, _dir);
        // Status 2 stands for a refused command line, apart from the 1 of a run whose outputs
        // could not be written.
        EXPECT_EQ(run.status, 2);
        const std::vector<std::string> lines = Lines(run.err);
        ASSERT_FALSE(lines.empty());
        // rfind with position 0 looks only at the start of the string, so this is a prefix test.
        EXPECT_EQ(lines[0].rfind("meadow: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
        // Compared inside EXPECT_TRUE so that a failure prints the short message and not the
        // binary contents of both files.
        EXPECT_TRUE(ReadFile(save) == bytes) << "the save is not touched";
        EXPECT_FALSE(fs::exists(_dir / "report.json"));
        EXPECT_FALSE(fs::exists(_dir / "out"));
    }
}

TEST_F(HostileInputTest, GarbageSaveIsKeptAsideAndTheGameStartsFreshSayingSo) {
    const fs::path save = _dir / "meadow.db";
    // An SQLite database begins with a fixed header text; these 5010 bytes begin with something
    // else, so the file cannot pass for a database.
    const std::string garbage = "coins=100\n" + std::string(5000, '\x7f');
    WriteFile(save, garbage);
    const RunResult run = Meadow({"--null", "--frames", "10", "--save", save.string()}, _dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto moved = MovedAside(_dir, "meadow.db");
    ASSERT_EQ(moved.size(), 1u) << run.err;
    EXPECT_TRUE(ReadFile(moved[0]) == garbage) << "kept byte for byte";
    const auto lines = SaveLines(run.err, save.string());
    ASSERT_EQ(lines.size(), 1u) << run.err;
    // The one message has to give both paths, the save that was asked for and the place where the
    // old file is kept, so that the player can find it.
    EXPECT_NE(lines[0].find("'" + moved[0].string() + "'"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("starting from defaults"), std::string::npos) << lines[0];
    // A working save stands at the old path again.
    const RunResult next = Meadow({"--null", "--frames", "10", "--save", save.string()}, _dir);
    EXPECT_EQ(next.status, 0);
    EXPECT_TRUE(SaveLines(next.err, save.string()).empty()) << next.err;
    // Still the one file from the first run: the second start found nothing to set aside.
    EXPECT_EQ(MovedAside(_dir, "meadow.db").size(), 1u);
}

TEST_F(HostileInputTest, SaveCutShortNeverLoadsChangedProgress) {
    const fs::path save = _dir / "meadow.db";
    const std::string bytes = MakeSave(save);
    // Three depths of damage: 60 bytes end inside SQLite's 100-byte header, the second size loses
    // almost half of the file, and the last only its final byte. A save of 12288 bytes would be
    // cut to 60, 6145 and 12287.
    for (const std::size_t size : {std::size_t{60}, bytes.size() / 2 + 1, bytes.size() - 1}) {
        SCOPED_TRACE(size);
        // Each round starts again from the good bytes, because the run before left a fresh save at
        // this path.
        WriteFile(save, bytes.substr(0, size));
        // Copies set aside in earlier rounds are removed first, so the single one counted below
        // comes from this run.
        for (const auto& old : MovedAside(_dir, "meadow.db")) fs::remove(old);
        const RunResult run = Meadow({"--null", "--frames", "10", "--save", save.string()}, _dir);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto moved = MovedAside(_dir, "meadow.db");
        ASSERT_EQ(moved.size(), 1u) << "a cut save is kept aside, not read as progress: " << run.err;
        EXPECT_TRUE(ReadFile(moved[0]) == bytes.substr(0, size));
        ASSERT_EQ(SaveLines(run.err, save.string()).size(), 1u) << run.err;
    }
}

// Another process holding the save, start to finish of the run.
class Holder {
public:
    // Forks a child that opens the file and runs `sql`, which leaves a transaction open and with
    // it the lock. The child reports 'y' or 'n' through `ready`, so once the constructor returns
    // the lock is known to be held or not. After that the child waits on `_go` until Release.
    Holder(const fs::path& file, const char* sql) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(_go) != 0) return;
        _pid = fork();
        if (_pid == 0) {
            close(ready[0]);
            // The child has to give up its own copy of the writing end: a pipe reports its end
            // only when no writer is left, so the read below would otherwise wait for ever.
            close(_go[1]);
            sqlite3* db = nullptr;
            const bool held = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                              sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
            const char answer = held ? 'y' : 'n';
            if (write(ready[1], &answer, 1) != 1) _exit(3);
            char byte;
            // No byte is ever sent. The read blocks until the parent closes its end and then
            // returns 0; an interruption by a signal is retried.
            while (read(_go[0], &byte, 1) < 0 && errno == EINTR) {
            }
            // Ends the transaction that `sql` began, so the child's change becomes part of the
            // save and the test can look for it afterwards.
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            _exit(held ? 0 : 2);
        }
        // With the parent's copy closed, a child that dies before answering makes the read below
        // return 0 instead of blocking, and the answer stays 'n'.
        close(ready[1]);
        close(_go[0]);
        char answer = 'n';
        if (_pid > 0 && read(ready[0], &answer, 1) != 1) answer = 'n';
        close(ready[0]);
        _held = answer == 'y';
    }
    // Also covers a test that returns early from a failed ASSERT: the child is let go and waited
    // for.
    ~Holder() { Release(); }
    // A copy would close the same descriptor and wait for the same child a second time.
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    bool held() const { return _held; }
    // Closing the pipe wakes the child, and waitpid returns once it has committed and exited. Call
    // it after the game has ended, since a process started in between inherits this end of the
    // pipe and would keep the child waiting. The result is 0 if the child had held the lock; a
    // second call returns -1 and does nothing, which lets the destructor follow an explicit call.
    int Release() {
        if (_pid <= 0) return -1;
        close(_go[1]);
        int status = 0;
        waitpid(_pid, &status, 0);
        _pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t _pid = -1;
    int _go[2] = {-1, -1};
    bool _held = false;
};

TEST_F(HostileInputTest, SaveLockedByAnotherProcessLosesNothing) {
    const fs::path save = _dir / "meadow.db";
    MakeSave(save);
    // Two strengths of lock: the first only keeps a write transaction open, while the second also
    // asks SQLite for exclusive use of the file. Both add 1 to the sheep.
    for (const char* sql : {"BEGIN IMMEDIATE; UPDATE ints SET value = value + 1 WHERE key = 'sheep'",
                            "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                            "UPDATE ints SET value = value + 1 WHERE key = 'sheep'"}) {
        SCOPED_TRACE(sql);
        Holder holder(save, sql);
        // Without the lock the run would pass for the wrong reason.
        ASSERT_TRUE(holder.held());
        const RunResult run = Meadow({"--null", "--frames", "30", "--save", save.string()}, _dir);
        EXPECT_EQ(run.status, 0) << run.err;
        // The game may get by without a word, but if it speaks it does so once, and the loop below
        // demands that the line mentions the progress.
        EXPECT_LE(SaveLines(run.err, save.string()).size(), 1u) << run.err;
        for (const std::string& line : SaveLines(run.err, save.string()))
            EXPECT_NE(line.find("progress"), std::string::npos) << "says what happens to the progress: " << line;
        EXPECT_EQ(holder.Release(), 0);
        EXPECT_TRUE(MovedAside(_dir, "meadow.db").empty());
    }
    ExpectProgress(save);
    LogCapture quiet;
    // MakeSave wrote 12 and the two holders added 1 each, so exactly 14 shows that the game did
    // not write an older count over theirs.
    EXPECT_EQ(SaveStore::Open(save.string())->GetInt("sheep", -1), 14) << "both of the other process's writes kept";
}

// A folder the game cannot write, even as root: a read-only view of it mounted over itself.
TEST_F(HostileInputTest, SaveInAReadOnlyFolderLoadsAndIsLeftAlone) {
    const fs::path folder = _dir / "ro";
    const fs::path save = folder / "meadow.db";
    const std::string bytes = MakeSave(save);
    // Permission bits do not stop root, so root gets a read-only mount; for other users taking
    // away the write permission is enough.
    if (geteuid() == 0) {
        // Two calls are needed because Linux ignores the read-only flag while creating a bind
        // mount; only the remount applies it.
        if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            GTEST_SKIP() << "a read-only bind mount failed: " << std::strerror(errno);
    } else {
        // The execute bit stays, since without it the files in the folder could not be opened at
        // all.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    }
    const RunResult run = Meadow({"--null", "--frames", "30", "--save", save.string()}, _dir);
    // Undone before the checks, because an ASSERT may leave the test early and the mounted folder
    // could then not be cleaned up. MNT_DETACH takes the mount away even if something still uses
    // it.
    if (geteuid() == 0) umount2(folder.c_str(), MNT_DETACH);
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(run.status, 0) << run.err;
    const auto lines = SaveLines(run.err, save.string());
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_NE(lines[0].find("progress will not be kept"), std::string::npos) << lines[0];
    EXPECT_TRUE(ReadFile(save) == bytes) << "the save is untouched";
    ExpectProgress(save);
}

TEST_F(HostileInputTest, SaveOnAFullDiskLoadsAndLosesNothing) {
    const fs::path disk = _dir / "disk";
    fs::create_directories(disk);
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
    // A disk in memory, large enough for the save but small enough to fill at once: 256 KiB are 64
    // blocks of the size written below.
    if (mount("meadow-full", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "mounting a small tmpfs failed: " << std::strerror(errno);
    const fs::path save = disk / "meadow.db";
    // Written while there is still room; the filler then takes what is left, so the game meets a
    // good save with no space to grow.
    const std::string bytes = MakeSave(save);
    {
        std::ofstream filler(disk / "filler", std::ios::binary);
        const std::string block(4096, '\0');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
    }
    const RunResult run = Meadow({"--null", "--frames", "60", "--save", save.string()}, _dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_LE(SaveLines(run.err, save.string()).size(), 1u) << run.err;
    // Room is made again first, because ExpectProgress opens the store and must judge the save,
    // not the lack of space.
    fs::remove(disk / "filler");
    ExpectProgress(save);
    umount2(disk.c_str(), MNT_DETACH);
}

// A save whose herd or house level no phone could hold: the game plays with its ceilings, says
// so once for each key with both numbers, and leaves the saved numbers as they were.
TEST_F(HostileInputTest, SavedValuesPastTheCeilingsPlayAsTheCeilingsAndStayInTheSave) {
    const fs::path save = _dir / "meadow.db";
    // Computed from the default tuning instead of written as a number, so the expectation follows
    // when the tuning changes.
    const int houseCeiling = MeadowTuning{}.HouseLevelCeiling();
    struct Case {
        int sheep, houseLevel;
    };
    // The second herd, 2147483647, is the largest 32-bit integer, so adding even one to it before
    // limiting it would overflow.
    for (const Case c : {Case{1000000, 1000}, Case{2147483647, 1000000}}) {
        SCOPED_TRACE(std::to_string(c.sheep) + " sheep, house level " + std::to_string(c.houseLevel));
        {
            LogCapture quiet;
            auto store = SaveStore::Open(save.string());
            store->SetInt("sheep", c.sheep);
            store->SetInt("house_level", c.houseLevel);
        }
        const RunResult run =
            Meadow({"--null", "--frames", "30", "--save", save.string(), "--report", "run.json"}, _dir);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> lines = Lines(run.err);
        // Counts the lines that hold the quoted key, the saved number and the ceiling together; a
        // message with only one of the numbers does not count.
        const auto said = [&](const std::string& key, int saved, int ceiling) {
            return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
                return l.find("\"" + key + "\"") != std::string::npos &&
                       l.find(std::to_string(saved)) != std::string::npos &&
                       l.find(std::to_string(ceiling)) != std::string::npos;
            });
        };
        EXPECT_EQ(said("sheep", c.sheep, MeadowTuning::kMaxHerd), 1) << run.err;
        EXPECT_EQ(said("house_level", c.houseLevel, houseCeiling), 1) << run.err;
        // Together with the two counts above this rules out any further message, such as the same
        // warning repeated on later frames.
        EXPECT_EQ(lines.size(), 2u) << run.err;
        std::ifstream in(_dir / "run.json");
        // With exceptions turned off a broken report gives a discarded value, which is not an
        // object, so the next line fails the test cleanly instead of throwing.
        const nlohmann::json report = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(report.is_object());
        EXPECT_EQ(report["herd"], MeadowTuning::kMaxHerd);
        EXPECT_EQ(report["houseLevel"], houseCeiling);
        LogCapture quiet;
        auto store = SaveStore::Open(save.string());
        EXPECT_EQ(store->GetInt("sheep", -1), c.sheep) << "kept until the game changes it";
        EXPECT_EQ(store->GetInt("house_level", -1), c.houseLevel);
    }
}

// The run's own outputs on a device that takes nothing, or a disk with room for a few bytes:
// each failure is named with its path, nothing is claimed written, no cut file is left, and
// the run ends non-zero.
TEST_F(HostileInputTest, OutputsThatCannotBeWrittenAreNamedAndFailTheRun) {
    const fs::path disk = _dir / "disk";
    fs::create_directories(disk);
    // Only root can mount the tiny disk. Without it the two cases on /dev/full still run, since
    // that device refuses every write with "no space left".
    const bool small = geteuid() == 0 && mount("meadow-tiny", disk.c_str(), "tmpfs", 0, "size=16k") == 0;
    struct Case {
        const char* what;
        std::string shot, report;
        bool shotFails, reportFails;
    };
    // In the first two cases only one output fails while the other has a good path, so they also
    // show that one failure does not hold back the other file.
    std::vector<Case> cases = {
        {"a screenshot to a full device", "/dev/full", (_dir / "run.json").string(), true, false},
        {"a report to a full device", (_dir / "shot.png").string(), "/dev/full", false, true},
    };
    if (small)
        cases.push_back(
            {"both on a full disk", (disk / "shot.png").string(), (disk / "run.json").string(), true, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (small) {
            // A few bytes of room: the files start and are cut short.
            std::ofstream filler(disk / "filler", std::ios::binary);
            const std::string block(4096, '\0');
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
            }
        }
        const RunResult run = Meadow({"--headless", "--frames", "3", "--screenshot", c.shot, "--report", c.report,
                                      "--save", (_dir / "save.db").string()},
                                     _dir);
        // The frames themselves ran, so this is status 1 and not the 2 of a refused command line.
        EXPECT_EQ(run.status, 1) << run.err;
        const std::vector<std::string> lines = Lines(run.err);
        for (const auto& [path, fails] : {std::pair{c.shot, c.shotFails}, std::pair{c.report, c.reportFails}}) {
            const auto named = std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
                return l.find(path + ": could not be written (") != std::string::npos;
            });
            EXPECT_EQ(named, fails ? 1 : 0) << path << "\n" << run.err;
            // The claim on standard output must be there exactly when the write succeeded; the
            // expected text uses the absolute path even if the argument was relative.
            EXPECT_EQ(run.out.find("written to " + fs::absolute(path).string()) != std::string::npos, !fails)
                << path << "\n"
                << run.out;
            // /dev/full is a device that exists before and after the run, so only ordinary paths
            // can be checked for leftovers.
            if (fails && path != "/dev/full") {
                EXPECT_FALSE(fs::exists(path)) << "no cut file is left";
            }
            if (!fails) {
                EXPECT_GT(fs::file_size(path), 0u) << path;
            }
        }
        // Cleared for the next case, so that a file from this one cannot pass for its output.
        // Removing a file that is not there is no error.
        fs::remove(disk / "filler");
        fs::remove(_dir / "run.json");
        fs::remove(_dir / "shot.png");
    }
    if (small) umount2(disk.c_str(), MNT_DETACH);
}

// A busy disk whose first sync takes 6 s, longer than the game waits for the save's first
// write: the game says so once and plays on, and the file gets every value as soon as it
// answers, so the session is kept.
TEST_F(HostileInputTest, ASlowFirstWriteToTheSaveLosesNothing) {
    const fs::path save = _dir / "meadow.db";
    // LD_PRELOAD puts a small library into the game process alone, which delays the first sync by
    // the 6000 ms given in the second variable.
    const RunResult run = Meadow(
        {"--null", "--autoplay", "--log-commits", "--seconds", "1200", "--save", save.string(), "--report", "run.json"},
        _dir, {{"LD_PRELOAD", MEADOW_SLOW_FIRST_SYNC}, {"MEADOW_SLOW_SYNC_MS", "6000"}});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = SaveLines(run.err, save.string());
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_NE(lines[0].find("slow"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("as soon as it answers"), std::string::npos) << lines[0];

    // Later lines overwrite earlier ones, so the map ends with the last number reported for each
    // key. A line whose third word is not a number fails the extraction and is skipped.
    std::map<std::string, int> committed;
    for (const std::string& line : Lines(run.out)) {
        std::istringstream words(line);
        std::string word, key;
        int value = 0;
        if (words >> word >> key >> value && word == "commit") committed[key] = value;
    }
    // Guards the comparison below: with nothing collected its loop would pass without checking a
    // single value.
    ASSERT_TRUE(committed.count("sheep")) << run.out;
    std::ifstream in(_dir / "run.json");
    const nlohmann::json report = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["savePersistent"], true) << "the file answered while the game played";

    LogCapture log;
    auto store = SaveStore::Open(save.string());
    // Three accounts of the session have to agree: the commits printed during play, the counters
    // in the final report and the save as a new start reads it.
    for (const auto& [key, value] : committed) EXPECT_EQ(store->GetInt(key, -1), value) << key;
    EXPECT_EQ(store->GetInt("coins", -1), report["coins"].get<int>());
    EXPECT_EQ(store->GetInt("sheep", -1), report["sheep"].get<int>());
    EXPECT_TRUE(log.diag().empty());
}

}  // namespace
}  // namespace meadow::test
