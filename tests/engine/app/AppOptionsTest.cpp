#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/AppOptions.h"

namespace meadow {
namespace {

TEST(AppOptionsFlagsTest, PlayerSaveAndCommitFlagsAreOffUnlessAsked) {
    std::string error;
    auto none = AppOptions::Parse({}, error);
    ASSERT_TRUE(none) << error;
    EXPECT_FALSE(none->autoplay);
    EXPECT_FALSE(none->resetSave);
    EXPECT_FALSE(none->logCommits);

    auto all = AppOptions::Parse({"--autoplay", "--reset-save", "--log-commits", "--null"}, error);
    ASSERT_TRUE(all) << error;
    EXPECT_TRUE(all->autoplay);
    EXPECT_TRUE(all->resetSave);
    EXPECT_TRUE(all->logCommits);
    EXPECT_EQ(all->mode, AppOptions::Mode::Null);
}

TEST(AppOptionsFlagsTest, AValueThatIsMissingEmptyOrAnotherOptionNamesTheOption) {
    struct Bad {
        std::vector<std::string> args;
        const char* mentions;
    };
    const Bad bad[] = {
        {{"--report", "--frames", "5"}, "--report"},
        {{"--save", ""}, "--save"},
        {{"--screenshot"}, "--screenshot"},
        {{"--scene", "--null"}, "--scene"},
        {{"--frames", "99999999999999999999"}, "--frames"},
        {{"--frames", "5x"}, "--frames"},
        {{"--seconds", "inf"}, "--seconds"},
        {{"--seconds", "0"}, "--seconds"},
        {{"--autoplay=1"}, "--autoplay=1"},
        {{"--quality", "best"}, "--quality"},
        {{"--quality", "High"}, "--quality"},
        {{"--quality"}, "--quality"},
        {{"-x"}, "-x"},
    };
    for (const Bad& b : bad) {
        std::string error;
        EXPECT_FALSE(AppOptions::Parse(b.args, error)) << b.mentions;
        EXPECT_NE(error.find(b.mentions), std::string::npos) << error;
    }
    // A path may still start with a single dash.
    std::string error;
    auto dashed = AppOptions::Parse({"--report", "-run.json"}, error);
    ASSERT_TRUE(dashed) << error;
    EXPECT_EQ(dashed->reportPath, "-run.json");
}

TEST(AppOptionsFlagsTest, UsageNamesEveryOption) {
    const std::string usage = AppOptions::Usage();
    for (const char* option :
         {"--window", "--headless", "--null", "--size", "--frames", "--seconds", "--scene", "--screenshot", "--report",
          "--save", "--seed", "--quality", "--autoplay", "--reset-save", "--log-commits", "--help"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace meadow
