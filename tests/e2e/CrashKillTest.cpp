// The game killed with SIGKILL at random moments of a bot's play: after each kill the save
// passes the library's full integrity check and holds exactly what the game last reported
// committed, and the next start opens it without a word. Every run continues the last one's
// save, so the kills land in every phase of a game: the first launch, buying, upgrading.
//
// MEADOW_CRASH_SEED=<n> replays the moments of a failed run; the seed is printed on failure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include "tests/support/FileBytes.h"
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace meadow {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Values = std::map<std::string, int>;

using test::ReadFile;

struct Killed {
    bool killed = false;  // false: the run ended by itself first
    int status = -1;      // exit status when it ended by itself
    std::string out;      // every whole line printed
    std::string err;
};

// Runs the game with `args`, and kills it `after` into the run unless it ends first.
Killed RunAndKill(const std::vector<std::string>& args, const fs::path& cwd, std::chrono::milliseconds after) {
    Killed run;
    int out[2];
    if (pipe(out) != 0) return run;
    const fs::path errFile = cwd / "stderr.txt";
    const pid_t child = fork();
    if (child < 0) return run;
    if (child == 0) {
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err < 0 || dup2(out[1], 1) < 0 || dup2(err, 2) < 0 || chdir(cwd.c_str()) != 0) _exit(126);
        close(out[0]);
        setenv("XDG_DATA_HOME", cwd.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(MEADOW_EXECUTABLE)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(MEADOW_EXECUTABLE, argv.data());
        _exit(127);
    }
    close(out[1]);
    const Clock::time_point deadline = Clock::now() + after;
    std::string text;
    char buffer[4096];
    for (bool open = true; open;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (!run.killed && left <= 0) {
            kill(child, SIGKILL);
            run.killed = true;
        }
        pollfd p{out[0], POLLIN, 0};
        poll(&p, 1, run.killed ? 1000 : static_cast<int>(std::max<long long>(left, 1)));
        if (p.revents & (POLLIN | POLLHUP)) {
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n > 0)
                text.append(buffer, static_cast<std::size_t>(n));
            else
                open = false;
        }
    }
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) {
        run.killed = false;
        run.status = WEXITSTATUS(status);
    }
    // A line cut by the kill was never reported.
    run.out = text.substr(0, text.rfind('\n') + 1);
    run.err = ReadFile(errFile);
    return run;
}

// Folds the "commit KEY VALUE" / "commit KEY deleted" lines into `values`.
void ApplyCommits(const std::string& out, Values& values) {
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string commit, key, value;
        if (!(words >> commit >> key >> value) || commit != "commit") continue;
        if (value == "deleted")
            values.erase(key);
        else
            values[key] = std::stoi(value);
    }
}

// What the file holds, read the way another program would, after the library's full check.
struct FileState {
    std::string integrity;
    Values values;
};

FileState Inspect(const fs::path& file) {
    FileState state;
    if (!fs::exists(file)) {
        state.integrity = "ok";
        return state;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.integrity = std::string("cannot open: ") + sqlite3_errmsg(db);
        sqlite3_close(db);
        return state;
    }
    auto each = [&](const char* sql, auto&& row) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return false;
        while (sqlite3_step(stmt) == SQLITE_ROW) row(stmt);
        return sqlite3_finalize(stmt) == SQLITE_OK;
    };
    each("PRAGMA integrity_check",
         [&](sqlite3_stmt* s) { state.integrity += reinterpret_cast<const char*>(sqlite3_column_text(s, 0)); });
    bool table = false;
    each("SELECT 1 FROM sqlite_schema WHERE name = 'ints'", [&](sqlite3_stmt*) { table = true; });
    if (table) {
        each("SELECT key, value FROM ints", [&](sqlite3_stmt* s) {
            state.values[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] = sqlite3_column_int(s, 1);
        });
    }
    sqlite3_close(db);
    return state;
}

std::string Describe(const Values& values) {
    std::string text;
    for (const auto& [k, v] : values) text += k + "=" + std::to_string(v) + " ";
    return text;
}

TEST(CrashKillTest, EveryKillLeavesTheSaveWholeAndAsLastReported) {
    char pattern[] = "/tmp/meadow-crash-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const fs::path save = dir / "meadow.db";

    std::uint64_t seed = std::random_device{}();
    if (const char* fixed = std::getenv("MEADOW_CRASH_SEED")) seed = std::strtoull(fixed, nullptr, 10);
    SCOPED_TRACE("MEADOW_CRASH_SEED=" + std::to_string(seed));
    std::mt19937_64 random(seed);
    // From before the save is open to deep into a run; a run plays about 4 minutes of game a second.
    std::uniform_int_distribution<int> moment(20, 2500);

    constexpr int kKills = 20;
    Values reported;
    int killed = 0, inFlight = 0;
    for (int run = 0; run < kKills; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const auto after = std::chrono::milliseconds(moment(random));
        const Killed k = RunAndKill({"--null", "--autoplay", "--log-commits", "--seconds", "7200", "--seed",
                                     std::to_string(run + 1), "--save", save.string()},
                                    dir, after);
        if (!k.killed) {
            ASSERT_EQ(k.status, 0) << k.err;
        }
        killed += k.killed;
        // Every start after the first opens the save as it was left: no message about it.
        for (const std::string& word : {save.string(), std::string("corrupt"), std::string("integrity")})
            EXPECT_EQ(k.err.find(word), std::string::npos) << k.err;
        ApplyCommits(k.out, reported);

        const FileState file = Inspect(save);
        ASSERT_EQ(file.integrity, "ok") << "after a kill " << after.count() << " ms into the run";
        if (file.values != reported) {
            // The one write the kill caught between reaching the file and being printed.
            int differ = 0;
            for (const auto& [key, value] : file.values) differ += !reported.count(key) || reported.at(key) != value;
            for (const auto& [key, value] : reported) differ += !file.values.count(key);
            EXPECT_EQ(differ, 1) << "file: " << Describe(file.values) << "\nreported: " << Describe(reported);
            ++inFlight;
            reported = file.values;
        }
    }
    EXPECT_GE(killed, kKills / 2) << "most runs should be killed, not end by themselves";
    EXPECT_LE(inFlight, 2) << "a write caught in flight is rare; more means lines go missing";
    EXPECT_TRUE(reported.count("coins")) << "the runs got as far as saving the counters";
    RecordProperty("kills", killed);
    RecordProperty("writes_caught_in_flight", inFlight);

    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos) << entry.path();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace meadow
