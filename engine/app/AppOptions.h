#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/GraphicsDevice.h"

namespace meadow {

// What the command line can ask of a run.
struct AppOptions {
    enum class Mode { Auto, Window, Headless, Null };
    Mode mode = Mode::Auto;
    int width = 540;
    int height = 960;
    bool sizeGiven = false;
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
    // --renderer gl|gles: OpenGL 4.5 core (the default) or OpenGL ES 3.0 (the browser's only
    // one, WebGL 2).
#if defined(__EMSCRIPTEN__)
    RenderBackend renderer = RenderBackend::GLES;
#else
    RenderBackend renderer = RenderBackend::GL;
#endif
    // The run's exact mix as a 16-bit stereo 48 kHz WAV (mixed frame by frame, no device).
    std::string audioOutPath;
    // No sound at all this run; the saved sound switches are left as they are.
    bool mute = false;
    // Session records: write one as the session runs, or play one back (no live input, a
    // save of its own) as fast as `replaySpeed` times the recorded pace allows.
    std::string recordPath;
    std::string replayPath;
    double replaySpeed = 1.0;
    // Drawing quality: low, medium, high, or auto (picked and adapted from the frame times).
    std::string quality = "high";
    bool help = false;

    // Returns nothing and fills `error` (naming the option) when the line is bad. Every option
    // is checked here, before anything opens: --scene against the scenes registered by then.
    static std::optional<AppOptions> Parse(const std::vector<std::string>& args, std::string& error);
    // `moreOptions`: lines for options a caller takes itself, listed with the others.
    static std::string Usage(const std::string& moreOptions = "");

private:
    static bool CheckReplay(const AppOptions& options, bool replaySpeedGiven, std::string& error);
};

} // namespace meadow
