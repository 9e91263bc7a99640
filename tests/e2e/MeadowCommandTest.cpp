/*
 * Starts the built executable through a shell and judges it from outside, by its exit status, its
 * two output streams, the JSON run report and the save file. Each test makes its own temporary
 * folder, which serves as the working folder and is removed at the end, and most runs name a save
 * inside it. RunMeadow blocks until the process has ended, so the files it wrote can be read
 * straight afterwards. The last test also clears and reads files in the project's own output
 * folder, which outlives the run.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/save/SaveStore.h"
#include "tests/e2e/MeadowCommandRun.h"

namespace meadow::test {
namespace {

// Counts lines, not occurrences: a line holding the fragment twice adds one.
int CountLines(const std::string& text, const std::string& fragment) {
    std::istringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.find(fragment) != std::string::npos ? 1 : 0;
    return n;
}

TEST(MeadowCommandTest, BadCommandLinesGetTheUsageNamingTheOptionAndStatusTwo) {
    TempDir dir;
    struct Bad {
        const char* args;
        const char* names;
    };
    // Each row pairs the arguments with the text stderr must contain. The twenty-digit count is
    // about 1e20, beyond the 1.8e19 an unsigned 64-bit integer can hold, so it tests overflow
    // rather than bad digits. The shell strips the quotes in --save '', leaving an empty argument.
    // In "--report --frames 5" the next option must not be swallowed as the report's file name.
    const Bad bad[] = {
        {"--bogus", "--bogus"},
        {"--null --frames ten", "--frames"},
        {"--null --frames 0", "--frames"},
        {"--null --frames 99999999999999999999", "--frames"},
        {"--seconds -2", "--seconds"},
        {"--seconds inf", "--seconds"},
        {"--size 3x3", "--size"},
        {"--seed -1", "--seed"},
        {"--report", "--report"},
        {"--report --frames 5", "--report"},
        {"--save ''", "--save"},
        {"--tuning", "--tuning"},
        {"--autoplay=yes", "--autoplay=yes"},
    };
    for (const Bad& b : bad) {
        const CommandResult r = RunMeadow(b.args, dir.path);
        // RunMeadow gives -1 when the process was killed by a signal, so a crash can't pass for a
        // refusal.
        EXPECT_EQ(r.status, 2) << b.args;
        EXPECT_NE(r.err.find(b.names), std::string::npos) << b.args << "\n" << r.err;
        EXPECT_NE(r.err.find("usage: meadow"), std::string::npos) << b.args;
        // Nothing ran: no report, no screenshot, no save.
        EXPECT_FALSE(std::filesystem::exists(dir.path / "out")) << b.args;
    }
}

// Every option in the list of options, before the notes that close the text, and the scenes
// --scene can start by name; a scene that does not exist is refused with the same list.
TEST(MeadowCommandTest, HelpListsEveryOptionAndEveryScene) {
    TempDir dir;
    const CommandResult r = RunMeadow("--help", dir.path);
    EXPECT_EQ(r.status, 0);
    std::istringstream in(r.out);
    std::string options;
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line.rfind("usage: meadow", 0), 0u) << line;
    while (std::getline(in, line) && line.rfind("  ", 0) == 0) options += line + "\n";
    // The two spaces before and the one after make the match a whole listed name: "  --save " is
    // not found inside "--reset-save" or a longer option starting the same way.
    for (const char* option :
         {"--window", "--headless", "--null", "--size", "--frames", "--seconds", "--scene", "--screenshot", "--report",
          "--save", "--seed", "--autoplay", "--reset-save", "--tuning", "--log-commits", "--fps", "--help"})
        EXPECT_NE(options.find("  " + std::string(option) + " "), std::string::npos) << option << " in\n" << options;
    for (const char* scene : {"meadow", "demo", "planet", "prototype"})
        EXPECT_NE(options.find(scene), std::string::npos) << scene;

    const CommandResult bogus = RunMeadow("--null --scene bogus --save '" + (dir / "save.db") + "'", dir.path);
    EXPECT_EQ(bogus.status, 2);
    // Only the first line of stderr is searched, so the scene names must stand in the error itself
    // and can't be supplied by usage text below it. Without a newline, find gives npos and substr
    // keeps the whole text.
    const std::string first = bogus.err.substr(0, bogus.err.find('\n'));
    for (const char* scene : {"'bogus'", "meadow", "demo", "planet", "prototype"})
        EXPECT_NE(first.find(scene), std::string::npos) << scene << " in " << first;
    EXPECT_FALSE(std::filesystem::exists(dir / "save.db")) << "refused before the save opens";
}

TEST(MeadowCommandTest, FramesRunFixedFramesThenQuitAsAPlayerWould) {
    TempDir dir;
    const CommandResult r = RunMeadow(
        "--null --frames 90 --save '" + (dir / "save.db") + "' --report '" + (dir / "run.json") + "'", dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json j = ReadJson(dir / "run.json");
    // ReadJson doesn't throw: a missing or malformed report becomes a discarded value, which is
    // not an object, and the test stops here before indexing into it.
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["frames"], 90);
    // 90 frames in 1.5 game seconds means a fixed step of 1/60 s, however long the frames really
    // took; the tolerance leaves room for rounding in the sum.
    EXPECT_NEAR(j["gameSeconds"].get<double>(), 1.5, 1e-4);
    EXPECT_EQ(j["scene"], "meadow");
    // The quit hooks ran: the game told the analytics service that it finished.
    const std::string analytics = ReadText(dir / "analytics.jsonl");
    EXPECT_NE(analytics.find("game_started"), std::string::npos);
    EXPECT_NE(analytics.find("game_finished"), std::string::npos);
    // Nothing happened in a second and a half without a player.
    EXPECT_TRUE(j["firstShearSeconds"].is_null());
    EXPECT_TRUE(j["firstUpgradeSeconds"].is_null());
    EXPECT_EQ(j["upgrades"], 0);
    EXPECT_EQ(j["sheep"], j["herd"]);
    for (const char* key : {"median", "p95", "max"}) EXPECT_GE(j["frameMs"][key].get<double>(), 0.0) << key;
    EXPECT_LE(j["frameMs"]["median"].get<double>(), j["frameMs"]["p95"].get<double>());
    EXPECT_LE(j["frameMs"]["p95"].get<double>(), j["frameMs"]["max"].get<double>());
    EXPECT_GT(j["startupMs"].get<double>(), 0.0);
}

TEST(MeadowCommandTest, ResetSaveEmptiesTheFileInPlaceAndEveryCommitIsPrinted) {
    TempDir dir;
    const std::string save = dir / "save.db";
    {
        // The inner block ends this handle on the save before the game opens the same file.
        auto store = SaveStore::Open(save);
        store->SetInt("coins", 77);
        store->SetInt("house_level", 2);
        store->SetInt("stray", 5);
    }
    struct stat before {};
    ASSERT_EQ(stat(save.c_str(), &before), 0);

    const CommandResult r = RunMeadow(
        "--null --frames 60 --reset-save --log-commits --save '" + save + "' --report '" + (dir / "run.json") + "'",
        dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json j = ReadJson(dir / "run.json");
    EXPECT_EQ(j["houseLevel"], 0);
    EXPECT_EQ(j["coins"], j["startingCoins"]);
    // Rules out starting coins that happen to be 77, when the check above would pass with nothing
    // reset.
    EXPECT_NE(j["coins"], 77);

    struct stat after {};
    ASSERT_EQ(stat(save.c_str(), &after), 0);
    // An unchanged inode number shows the same file was kept; deleting and recreating it would
    // normally give another.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the save was replaced, not emptied";

    // The last value printed for each key is what the file holds.
    std::map<std::string, int> last;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string word, key;
        int value = 0;
        // Takes lines of the form "commit key number" and skips the rest. Later lines overwrite
        // earlier ones, so "commit coins 5" followed by "commit coins 8" leaves 8.
        if (words >> word >> key >> value && word == "commit") last[key] = value;
    }
    ASSERT_FALSE(last.empty()) << r.out;
    EXPECT_EQ(last.count("stray"), 0u);
    auto store = SaveStore::Open(save);
    EXPECT_FALSE(store->HasKey("stray"));
    for (const auto& [key, value] : last) EXPECT_EQ(store->GetInt(key, -1), value) << key;
    EXPECT_EQ(last["coins"], j["coins"].get<int>());
    EXPECT_EQ(last["house_level"], 0);
}

TEST(MeadowCommandTest, WithoutADisplayItSaysSoOnceAndRunsHeadless) {
    TempDir dir;
    const CommandResult r = RunMeadow("--frames 3 --save '" + (dir / "save.db") + "'", dir.path,
                                      "DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER=offscreen");
    ASSERT_EQ(r.status, 0) << r.err;
    // Both streams are searched together, so the notice may go to either but must not appear in
    // both.
    EXPECT_EQ(CountLines(r.out + r.err, "no display"), 1) << r.out << r.err;
    // With --frames given, the default report is expected under the working folder, unlike the run
    // without it in the next test.
    const nlohmann::json j = ReadJson(dir / "out/meadow-run.json");
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_EQ(j["headless"], true);
    EXPECT_EQ(j["frames"], 3);
    // The last lines say where the files went.
    EXPECT_NE(r.out.find("run report written to"), std::string::npos);
}

// The run a newcomer without a display meets: the built-in player plays for the default length,
// and the files go to the project's out/, not to the folder the run was started from.
TEST(MeadowCommandTest, TheDefaultRunWithoutADisplayShowsPlayAndWritesIntoTheProjectsOutFolder) {
    TempDir dir;
    // Resolved to a canonical path because the report and the printed message are compared with it
    // as text below.
    const std::filesystem::path folder = std::filesystem::weakly_canonical(MEADOW_ASSET_DIR).parent_path() / "out";
    const std::filesystem::path report = folder / "meadow-run.json", shot = folder / "meadow-screenshot.png";
    // Files left by an earlier run would satisfy the checks below, so they go first; remove
    // accepts a file that isn't there.
    std::filesystem::remove(report);
    std::filesystem::remove(shot);
    const CommandResult r = RunMeadow("--save '" + (dir / "save.db") + "'", dir.path,
                                      "DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER=offscreen");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(CountLines(r.out, "no display is reachable"), 1) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir.path / "out")) << "nothing lands in the current folder";
    const nlohmann::json j = ReadJson(report.string());
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_EQ(j["autoplay"], true);
    EXPECT_EQ(j["frames"], 300);
    // A picture is demanded only if the report says something was rendered, so the test also
    // passes where the game ran without a renderer.
    if (j["rendering"] == true) {
        EXPECT_EQ(j["screenshot"], shot.string());
        EXPECT_TRUE(std::filesystem::exists(shot));
    }
    EXPECT_NE(r.out.find("run report written to " + report.string()), std::string::npos) << r.out;
}

}  // namespace
}  // namespace meadow::test
