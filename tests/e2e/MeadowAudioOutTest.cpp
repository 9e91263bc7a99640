#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/MeadowCommandRun.h"

namespace meadow {
namespace {

using test::CommandResult;
using test::ReadJson;
using test::ReadText;
using test::RunMeadow;
using test::TempDir;

// Mean square of the 16-bit samples after the 44-byte header.
double Energy(const std::string& wav) {
    if (wav.size() <= 44) return 0.0;
    double e = 0.0;
    const std::size_t n = (wav.size() - 44) / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const auto lo = static_cast<unsigned char>(wav[44 + 2 * i]);
        const auto hi = static_cast<unsigned char>(wav[45 + 2 * i]);
        const double x = static_cast<std::int16_t>(lo | hi << 8) / 32768.0;
        e += x * x;
    }
    return e / static_cast<double>(n);
}

// The built-in player's day, mixed frame by frame into a file: the same seed gives the same
// bytes, with or without rendering (a shorter drawn run is the start of the same mix), and
// the report counts what was heard by category.
TEST(MeadowAudioOutTest, TheSameSeedWritesTheSameWav) {
    TempDir dir;
    struct Run {
        const char* mode;
        int seconds;
    };
    std::vector<std::string> wavs;
    for (const Run& run : {Run{"--null", 12}, Run{"--null", 12}, Run{"--headless", 3}}) {
        const std::string name = "run" + std::to_string(wavs.size());
        const CommandResult r = RunMeadow(
            std::string(run.mode) + " --autoplay --seed 7 --reset-save --seconds " + std::to_string(run.seconds) +
                " --save '" + (dir / (name + ".db").c_str()) + "' --audio-out '" + (dir / (name + ".wav").c_str()) +
                "' --report '" + (dir / (name + ".json").c_str()) + "'",
            dir.path);
        ASSERT_EQ(r.status, 0) << r.err;
        wavs.push_back(ReadText(dir / (name + ".wav").c_str()));
        ASSERT_EQ(wavs.back().size(), 44u + static_cast<std::size_t>(run.seconds) * 48000u * 4u)
            << "48 kHz 16-bit stereo for the whole run";
        const nlohmann::json report = ReadJson(dir / (name + ".json").c_str());
        if (run.seconds == 12) {
            for (const char* category : {"effects", "music", "ui"})
                EXPECT_GT(report["soundsPlayed"][category].get<int>(), 0) << category;
        }
    }
    EXPECT_EQ(wavs[0], wavs[1]);
    EXPECT_EQ(wavs[0].compare(44, wavs[2].size() - 44, wavs[2], 44), 0) << "rendering or not, the same sounds";
    EXPECT_GT(Energy(wavs[0]), 1e-5);
}

// --mute silences the run, counts nothing as heard and leaves the saved switches alone.
TEST(MeadowAudioOutTest, MuteSilencesARunWithoutTouchingTheSwitches) {
    TempDir dir;
    const CommandResult r =
        RunMeadow("--null --autoplay --seconds 10 --mute --log-commits --reset-save --save '" + (dir / "save.db") +
                      "' --audio-out '" + (dir / "mute.wav") + "' --report '" + (dir / "run.json") + "'",
                  dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string wav = ReadText(dir / "mute.wav");
    ASSERT_EQ(wav.size(), 44u + 10u * 48000u * 4u);
    EXPECT_EQ(Energy(wav), 0.0);
    const nlohmann::json report = ReadJson(dir / "run.json");
    for (const char* category : {"effects", "music", "ui"}) EXPECT_EQ(report["soundsPlayed"][category], 0) << category;
    EXPECT_EQ(r.out.find("commit sound_on"), std::string::npos);
    EXPECT_EQ(r.out.find("commit music_on"), std::string::npos);
}

// A WAV that cannot be written stops the run with the path and a non-zero status; one that
// fails part way is reported at the end, and the status says so.
TEST(MeadowAudioOutTest, AWavThatCannotBeWrittenFailsTheRunNamingThePath) {
    TempDir dir;
    struct Case {
        std::string path;
    };
    std::vector<Case> cases = {{dir / "no-such-folder/out.wav"}};
    if (std::filesystem::exists("/dev/full")) cases.push_back({"/dev/full"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const CommandResult r =
            RunMeadow("--null --frames 120 --save '" + (dir / "save.db") + "' --audio-out '" + c.path + "'", dir.path);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find("--audio-out"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.path), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace meadow
