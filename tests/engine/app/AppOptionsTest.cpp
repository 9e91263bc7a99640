/*
 * Checks command-line parsing by handing argument lists, without a program name, straight to
 * AppOptions::Parse. A good list must give a result that tests true and holds the parsed fields; a
 * bad one must give an empty result and leave a message in the caller's error string. The refusals
 * are tables of argument lists, each paired with text the message has to contain, so rewording a
 * message in the parser can fail a test here. Usage is held to a list of option names in the same
 * way.
 */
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

    // Flags that take no value can stand side by side; --null shows up as the mode, not as a flag
    // of its own.
    auto all = AppOptions::Parse({"--autoplay", "--reset-save", "--log-commits", "--null"}, error);
    ASSERT_TRUE(all) << error;
    EXPECT_TRUE(all->autoplay);
    EXPECT_TRUE(all->resetSave);
    EXPECT_TRUE(all->logCommits);
    EXPECT_EQ(all->mode, AppOptions::Mode::Null);
}

TEST(AppOptionsFlagsTest, TheRendererIsGlUnlessGlesIsAsked) {
    std::string error;
    struct Case {
        std::vector<std::string> args;
        RenderBackend renderer;
    };
    // The last case gives the option twice: gles, then gl, and the later one wins.
    for (const Case& c : {Case{{}, RenderBackend::GL}, Case{{"--renderer", "gl"}, RenderBackend::GL},
                          Case{{"--renderer", "gles"}, RenderBackend::GLES},
                          Case{{"--renderer", "gles", "--renderer", "gl"}, RenderBackend::GL}}) {
        auto o = AppOptions::Parse(c.args, error);
        ASSERT_TRUE(o) << error;
        EXPECT_EQ(o->renderer, c.renderer) << c.args.size();
    }
}

TEST(AppOptionsFlagsTest, AValueThatIsMissingEmptyOrAnotherOptionNamesTheOption) {
    struct Bad {
        std::vector<std::string> args;
        const char* mentions;
    };
    // In the first row --frames is itself an option, so it cannot serve as the path for --report,
    // and the message must name --report. Twenty nines exceed even an unsigned 64-bit integer
    // (about 1.8e19), so that row is about range, while "5x" is about trailing text. "High" and
    // "GLES" show that values are matched by case.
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
        {{"--renderer", "vulkan"}, "--renderer"},
        {{"--renderer", "GLES"}, "--renderer"},
        {{"--renderer"}, "--renderer"},
    };
    for (const Bad& b : bad) {
        // A fresh string for each row, so the name found below can only come from this parse.
        std::string error;
        EXPECT_FALSE(AppOptions::Parse(b.args, error)) << b.mentions;
        EXPECT_NE(error.find(b.mentions), std::string::npos) << error;
    }
    // A path may still start with a single dash.
    std::string error;
    // As a value "-run.json" is accepted, though "-x" standing alone as an option is refused
    // above.
    auto dashed = AppOptions::Parse({"--report", "-run.json"}, error);
    ASSERT_TRUE(dashed) << error;
    EXPECT_EQ(dashed->reportPath, "-run.json");
}

TEST(AppOptionsFlagsTest, UsageNamesEveryOption) {
    const std::string usage = AppOptions::Usage();
    // The list is kept by hand: a new option is checked only once it is added here.
    for (const char* option :
         {"--window", "--headless", "--null", "--size", "--frames", "--seconds", "--scene", "--screenshot", "--report",
          "--save", "--seed", "--renderer", "--quality", "--autoplay", "--reset-save", "--log-commits", "--audio-out", "--mute",
          "--record", "--replay", "--replay-speed", "--help"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

TEST(AppOptionsReplayTest, AReplayTakesWhatDecidesTheRunFromItsRecordAlone) {
    std::string error;
    auto ok = AppOptions::Parse({"--replay", "a.rec", "--null", "--replay-speed", "4", "--report", "r.json",
                                 "--save", "kept/save.db", "--screenshot", "a.png"},
                                error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->replayPath, "a.rec");
    EXPECT_EQ(ok->replaySpeed, 4.0);
    // Autoplay, seed and size are accepted with --record, though each is refused with --replay
    // below.
    auto rec = AppOptions::Parse({"--record", "b.rec", "--autoplay", "--seed", "3", "--size", "100x200"}, error);
    ASSERT_TRUE(rec) << error;
    EXPECT_EQ(rec->recordPath, "b.rec");

    struct Bad {
        std::vector<std::string> args;
        const char* says;
    };
    // The --seconds row puts --replay last, so the conflict must be found whichever option comes
    // first. For the speed, 4 passes above while 0, nan and 1e9 fail, so the range is bounded at
    // both ends.
    const Bad bad[] = {
        {{"--replay", "a.rec", "--record", "b.rec"}, "--record cannot be used with --replay"},
        {{"--replay", "a.rec", "--frames", "5"}, "--frames cannot"},
        {{"--seconds", "2", "--replay", "a.rec"}, "--seconds cannot"},
        {{"--replay", "a.rec", "--seed", "1"}, "--seed cannot"},
        {{"--replay", "a.rec", "--scene", "demo"}, "--scene cannot"},
        {{"--replay", "a.rec", "--autoplay"}, "--autoplay cannot"},
        {{"--replay", "a.rec", "--reset-save"}, "--reset-save cannot"},
        {{"--replay", "a.rec", "--size", "540x960"}, "--size cannot"},
        {{"--replay-speed", "2"}, "--replay-speed needs --replay"},
        {{"--replay", "a.rec", "--replay-speed", "0"}, "--replay-speed wants"},
        {{"--replay", "a.rec", "--replay-speed", "nan"}, "--replay-speed wants"},
        {{"--replay", "a.rec", "--replay-speed", "1e9"}, "--replay-speed wants"},
        {{"--replay"}, "--replay needs a value"},
        {{"--record", "--null"}, "--record needs a value"},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(AppOptions::Parse(b.args, error)) << b.says;
        EXPECT_NE(error.find(b.says), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace meadow
