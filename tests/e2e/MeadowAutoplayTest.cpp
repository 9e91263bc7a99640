#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "tests/e2e/MeadowCommandRun.h"

namespace meadow::test {
namespace {

// Ten minutes of game time played by the built-in player from an empty save, twice on the
// same save with the same seed, then a short run without the player on what they left.
class MeadowAutoplayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = std::make_unique<TempDir>();
        const std::string common =
            "--null --autoplay --seed 1 --seconds 600 --reset-save --save '" + (*dir / "save.db") + "' --report ";
        first = RunMeadow(common + "'" + (*dir / "first.json") + "'", dir->path);
        second = RunMeadow(common + "'" + (*dir / "second.json") + "' --log-commits", dir->path);
        after = RunMeadow(
            "--null --frames 120 --save '" + (*dir / "save.db") + "' --report '" + (*dir / "after.json") + "'",
            dir->path);
    }
    static void TearDownTestSuite() { dir.reset(); }

    static nlohmann::json Report(const char* name) { return ReadJson(*dir / name); }

    static inline std::unique_ptr<TempDir> dir;
    static inline CommandResult first, second, after;
};

TEST_F(MeadowAutoplayTest, TenMinutesBuySheepAndBothUpgradesAndTheBooksBalance) {
    ASSERT_EQ(first.status, 0) << first.err;
    const nlohmann::json j = Report("first.json");
    ASSERT_TRUE(j.is_object());
    EXPECT_NEAR(j["gameSeconds"].get<double>(), 600.0, 0.02);
    EXPECT_GE(j["sheepBought"].get<int>(), 1);
    EXPECT_GE(j["houseLevel"].get<int>(), 1);
    EXPECT_GE(j["shavingLevel"].get<int>(), 1);
    EXPECT_EQ(j["upgrades"].get<int>(), j["houseLevel"].get<int>() + j["shavingLevel"].get<int>());
    EXPECT_EQ(j["sheep"], j["herd"]);

    // The books: every coin and every unit of wool is accounted for.
    EXPECT_EQ(j["coins"].get<long long>(), j["startingCoins"].get<long long>() + j["coinsEarned"].get<long long>() -
                                               j["coinsSpent"].get<long long>());
    EXPECT_EQ(j["woolCollected"].get<long long>(),
              j["woolSold"].get<long long>() + j["wool"].get<long long>() - j["startingWool"].get<long long>());
    EXPECT_GT(j["woolSold"].get<int>(), 0);
    EXPECT_GT(j["sheepShorn"].get<int>(), j["sheepBought"].get<int>());

    // The pace of a first day: a shear within 20 s and something bought or upgraded within
    // the first minute.
    ASSERT_TRUE(j["firstShearSeconds"].is_number());
    EXPECT_LE(j["firstShearSeconds"].get<double>(), 20.0);
    ASSERT_TRUE(j["firstUpgradeSeconds"].is_number());
    ASSERT_TRUE(j["firstPurchaseSeconds"].is_number());
    EXPECT_LE(std::min(j["firstUpgradeSeconds"].get<double>(), j["firstPurchaseSeconds"].get<double>()), 60.0);
    EXPECT_LE(j["firstUpgradeSeconds"].get<double>(), 300.0);
    EXPECT_LE(j["firstPurchaseSeconds"].get<double>(), 300.0);
    for (const char* key : {"median", "p95", "max"}) EXPECT_TRUE(j["frameMs"][key].is_number()) << key;
    EXPECT_GT(j["startupMs"].get<double>(), 0.0);
}

TEST_F(MeadowAutoplayTest, TheLandGrassAndGridGrewWithTheHouse) {
    // Level 0 of the same meadow, read from the run that touched nothing for its first frames.
    TempDir fresh;
    const CommandResult r = RunMeadow(
        "--null --frames 90 --save '" + (fresh / "save.db") + "' --report '" + (fresh / "r.json") + "'", fresh.path);
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json start = ReadJson(fresh / "r.json");
    const nlohmann::json end = Report("first.json");
    ASSERT_EQ(start["houseLevel"], 0);
    ASSERT_GE(end["houseLevel"].get<int>(), 1);
    EXPECT_GT(end["landSize"][0].get<double>(), start["landSize"][0].get<double>());
    EXPECT_GT(end["landSize"][1].get<double>(), start["landSize"][1].get<double>());
    EXPECT_GT(end["grassPoints"].get<int>(), start["grassPoints"].get<int>());
    EXPECT_GT(end["gridCells"].get<int>(), start["gridCells"].get<int>());
}

TEST_F(MeadowAutoplayTest, TheSameSeedGivesTheSameReportTimingsAside) {
    ASSERT_EQ(second.status, 0) << second.err;
    nlohmann::json a = Report("first.json");
    nlohmann::json b = Report("second.json");
    for (nlohmann::json* j : {&a, &b})
        for (const char* timing : {"wallSeconds", "averageFrameMs", "frameMs", "startupMs"}) {
            EXPECT_TRUE(j->contains(timing)) << timing;
            j->erase(timing);
        }
    EXPECT_EQ(a, b) << a.dump(1) << "\n" << b.dump(1);
}

TEST_F(MeadowAutoplayTest, ASecondRunLoadsWhatTheFirstLeftAndTheLastCommitsMatchIt) {
    ASSERT_EQ(after.status, 0) << after.err;
    const nlohmann::json played = Report("second.json");
    const nlohmann::json loaded = Report("after.json");
    // Counters, levels and the land they make; the grass of a meadow grown strip by strip
    // need not fall on the same lattice as one laid out at once, so its counts are not compared.
    for (const char* key :
         {"coins", "wool", "sheep", "houseLevel", "shavingLevel", "landSize", "machineCapacity", "vibrationOn"})
        EXPECT_EQ(loaded[key], played[key]) << key;
    EXPECT_EQ(loaded["herd"], played["sheep"]);
    // The vibration switch was used once, and that stayed.
    EXPECT_EQ(played["vibrationOn"], false);

    // What --log-commits printed last for each counter is what the next run found.
    std::map<std::string, int> last;
    std::istringstream in(second.out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string word, key;
        int value = 0;
        if (words >> word >> key >> value && word == "commit") last[key] = value;
    }
    EXPECT_EQ(last["coins"], loaded["coins"].get<int>());
    EXPECT_EQ(last["wool"], loaded["wool"].get<int>());
    EXPECT_EQ(last["sheep"], loaded["sheep"].get<int>());
    EXPECT_EQ(last["house_level"], loaded["houseLevel"].get<int>());
    EXPECT_EQ(last["shaving_machine_level"], loaded["shavingLevel"].get<int>());
    EXPECT_EQ(last["vibration_on"], 0);
}

// Rendering costs real time on the software rasteriser, so this minute is played on a
// smaller screen of the same shape.
TEST(MeadowAutoplayRenderTest, AMinuteOfPlayLeavesAScreenshotOfTheGame) {
    TempDir dir;
    const CommandResult r = RunMeadow(
        "--headless --size 270x480 --autoplay --seed 1 --seconds 60 --reset-save --save '" + (dir / "save.db") +
            "' --screenshot '" + (dir / "shot.png") + "' --report '" + (dir / "run.json") + "'",
        dir.path, "SDL_VIDEODRIVER=offscreen");
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json j = ReadJson(dir / "run.json");
    ASSERT_EQ(j["rendering"], true) << "no GL context: " << r.err;
    EXPECT_GE(j["sheepShorn"].get<int>(), 1);

    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load((dir / "shot.png").c_str(), &w, &h, &n, 3);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 270);
    EXPECT_EQ(h, 480);
    // The meadow is mostly grass; the herd shows as wool-white patches on it, below the row of
    // buildings along the top.
    int grass = 0, wool = 0;
    for (int y = h / 3; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = pixels + 3 * (y * w + x);
            if (p[1] > p[0] + 20 && p[1] > p[2] + 20) ++grass;
            if (p[0] > 215 && p[1] > 215 && p[2] > 215) ++wool;
        }
    stbi_image_free(pixels);
    const int area = w * (h - h / 3);
    EXPECT_GT(grass, area / 3);
    EXPECT_GT(wool, 150);
}

}  // namespace
}  // namespace meadow::test
