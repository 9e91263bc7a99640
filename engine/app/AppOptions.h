#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace meadow {

// What the command line can ask of a run.
struct AppOptions {
    enum class Mode { Auto, Window, Headless, Null };
    Mode mode = Mode::Auto;
    int width = 540;
    int height = 960;
    // Stop after this many frames / seconds of game time (below 0: run until closed).
    std::int64_t frames = -1;
    double seconds = -1.0;
    std::string scene;  // name or build index; empty = index 0
    std::string screenshotPath;
    std::string reportPath;
    std::string savePath;  // empty = the user's data directory; a missing folder is made
    std::optional<std::uint64_t> seed;
    // A built-in player drives the game through scripted pointer input.
    bool autoplay = false;
    // The save file is emptied through the store before the scene starts.
    bool resetSave = false;
    // One flushed "commit KEY VALUE" line on stdout per write that reached the save file.
    bool logCommits = false;
    // Drawing quality: low, medium, high, or auto (picked and adapted from the frame times).
    std::string quality = "high";
    bool help = false;

    // Returns nothing and fills `error` (naming the option) when the line is bad.
    static std::optional<AppOptions> Parse(const std::vector<std::string>& args, std::string& error);
    static std::string Usage();
};

} // namespace meadow
