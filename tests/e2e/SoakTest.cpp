// A long run of the bot with no rendering: the game plays on without a diagnostic, and its
// resident memory does not creep. By default half an hour of game time (about ten seconds);
// MEADOW_SOAK_SECONDS=7200 plays the full two hours.
//
// Memory is judged two ways, since the bot keeps buying and the meadow keeps growing:
//  - the long-running process ends no bigger than a fresh one holding the same meadow, give or
//    take what a long life costs an allocator;
//  - a whole meadow left to itself (the same save, no bot) stays flat after warm-up.
// Under a sanitizer the freed blocks wait in the sanitizer's quarantine, so resident memory
// says nothing there; the run and its log are still checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/FileBytes.h"

namespace meadow {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMemoryIsMeaningful = false;
#else
constexpr bool kMemoryIsMeaningful = true;
#endif

using test::ReadFile;

long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

struct Sampled {
    int status = -1;
    std::string out, err;
    std::vector<long> rssKiB;  // every 50 ms of the run
    nlohmann::json report;
};

Sampled RunSampled(const std::vector<std::string>& args, const fs::path& cwd) {
    Sampled run;
    const fs::path outFile = cwd / "stdout.txt", errFile = cwd / "stderr.txt", report = cwd / "report.json";
    fs::remove(report);
    const pid_t child = fork();
    if (child < 0) return run;
    if (child == 0) {
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(cwd.c_str()) != 0) _exit(126);
        setenv("XDG_DATA_HOME", cwd.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(MEADOW_EXECUTABLE)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        for (const char* a : {"--report", report.c_str()}) argv.push_back(const_cast<char*>(a));
        argv.push_back(nullptr);
        execv(MEADOW_EXECUTABLE, argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        const long rss = ResidentKiB(child);
        if (rss > 0) run.rssKiB.push_back(rss);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadFile(outFile);
    run.err = ReadFile(errFile);
    if (fs::exists(report)) run.report = nlohmann::json::parse(ReadFile(report), nullptr, false);
    return run;
}

// Diagnostics other than the note that this machine has no haptics to play on.
std::vector<std::string> Complaints(const Sampled& run) {
    std::vector<std::string> found;
    std::istringstream err(run.err);
    for (std::string line; std::getline(err, line);)
        if (!line.empty() && line.find("haptics:") == std::string::npos) found.push_back(line);
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);) {
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lower.find("error") != std::string::npos || lower.find("fail") != std::string::npos) found.push_back(line);
    }
    return found;
}

TEST(SoakTest, LongAutoplayRunKeepsItsMemoryAndLogClean) {
    int seconds = 1800;
    if (const char* s = std::getenv("MEADOW_SOAK_SECONDS")) seconds = std::max(60, std::atoi(s));
    char pattern[] = "/tmp/meadow-soak-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const std::string save = (dir / "meadow.db").string();
    const std::string length = std::to_string(seconds);

    const Sampled played = RunSampled({"--null", "--autoplay", "--seconds", length, "--save", save}, dir);
    ASSERT_EQ(played.status, 0) << played.err;
    for (const std::string& line : Complaints(played)) ADD_FAILURE() << line;
    ASSERT_TRUE(played.report.is_object());
    EXPECT_TRUE(played.report.value("savePersistent", false));
    EXPECT_GT(played.report.value("sheepBought", 0), 0) << "the bot played: bought sheep";
    EXPECT_GT(played.report.value("upgrades", 0), 0) << "and upgraded";
    ASSERT_GE(played.rssKiB.size(), 10u);

    // The same meadow in a fresh process, played a minute.
    if (!kMemoryIsMeaningful) {
        std::error_code ec;
        fs::remove_all(dir, ec);
        GTEST_SKIP() << "built with a sanitizer, whose quarantine holds freed memory, so resident size is not judged";
    }

    const Sampled fresh = RunSampled({"--null", "--autoplay", "--seconds", "60", "--save", save}, dir);
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    ASSERT_FALSE(fresh.rssKiB.empty());
    const long freshKiB = *std::max_element(fresh.rssKiB.begin(), fresh.rssKiB.end());
    // The last fifth of the run, its most: the very last samples may fall in the teardown.
    const long endKiB = *std::max_element(
        played.rssKiB.end() - static_cast<std::ptrdiff_t>(played.rssKiB.size() / 5 + 1), played.rssKiB.end());
    RecordProperty("end_rss_kib", static_cast<int>(endKiB));
    RecordProperty("fresh_rss_kib", static_cast<int>(freshKiB));
    // The allowance is for a field grown strip by strip, which holds more grass points than one
    // laid out at its final size, and for what a long life costs the allocator. A record that
    // grows with play (the bot's own script once kept every move it made: 6 MiB in two hours)
    // shows above it.
    EXPECT_LE(endKiB, freshKiB * 115 / 100) << "after " << seconds << " s of play the process holds " << endKiB
                                            << " KiB; a fresh one with the same meadow " << freshKiB << " KiB";

    // The grown meadow left alone, with nothing bought or built. All it may still make is a
    // pooled dummy for each sheep beyond the most that ever met the sucker together, some
    // 12 KiB apiece and never more than the herd.
    const Sampled idle = RunSampled({"--null", "--seconds", length, "--save", save}, dir);
    ASSERT_EQ(idle.status, 0) << idle.err;
    for (const std::string& line : Complaints(idle)) ADD_FAILURE() << line;
    ASSERT_GE(idle.rssKiB.size(), 10u);
    const std::size_t warm = idle.rssKiB.size() / 5;
    const long warmKiB = idle.rssKiB[warm];
    const long peakKiB = *std::max_element(idle.rssKiB.begin() + static_cast<std::ptrdiff_t>(warm), idle.rssKiB.end());
    RecordProperty("idle_growth_kib", static_cast<int>(peakKiB - warmKiB));
    EXPECT_LE(peakKiB - warmKiB, 1024) << "an idle meadow grew from " << warmKiB << " to " << peakKiB
                                       << " KiB after warm-up";

    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace meadow
