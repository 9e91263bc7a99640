/*
 * Turns the words of a command line into an AppOptions value and holds the help text that goes
 * with them. Parse walks the words once, left to right; each value is checked as it is met, and
 * the first bad word ends the parse with a message in `error` and no options. Rules between
 * options wait until the walk is over, when CheckReplay looks at the filled struct, so the order
 * of the words does not matter to them. The help text and the check of --scene both read
 * SceneRegistry, so the scenes have to be registered before either is asked for.
 */
#include "engine/app/AppOptions.h"

#include "engine/core/Charconv.h"
#include "engine/render/Quality.h"
#include <cmath>

#include "engine/app/SceneRegistry.h"

namespace meadow {

namespace {
// Accepts the text only when the conversion reports no error and also stops exactly at its end.
// "12" gives 12, while "12x" stops at the x and fails instead of passing as 12.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    auto r = FromChars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}
} // namespace

// `moreOptions` goes in as it is between the last option and --help, so its lines need their own
// indentation and closing newline. The scene line is left out when no scene is registered.
std::string AppOptions::Usage(const std::string& moreOptions) {
    const std::string scenes =
        SceneRegistry::entries().empty() ? "" : "                        scenes: " + SceneRegistry::Names() + "\n";
    return "usage: meadow [options]\n"
           "  --window              open a window (needs a display)\n"
           "  --headless            render offscreen, no window\n"
           "  --null                no rendering at all (logic only)\n"
           "  --renderer gl|gles    OpenGL 4.5 core (default) or OpenGL ES 3.0, as WebGL 2 has it\n"
           "  --size WxH            drawable size in pixels (default 540x960)\n"
           "  --frames N            stop after N frames\n"
           "  --seconds S           stop after S seconds of game time\n"
           "  --scene NAME|INDEX    scene to start (default: build index 0)\n" +
           scenes +
           "  --screenshot PATH     write a PNG of the last frame\n"
           "  --report PATH         write a JSON run report\n"
           "  --save PATH           save file (default: the user's data directory)\n"
           "  --seed N              seed the random generator\n"
           "  --quality Q           low, medium, high (default) or auto: auto picks and adapts to\n"
           "                        the frame time\n"
           "  --autoplay            a built-in player plays through the touch input\n"
           "  --reset-save          start from an empty save (the file is emptied, not deleted)\n"
           "  --log-commits         print 'commit KEY VALUE' for every write that reaches the save\n"
           "  --audio-out PATH      write the run's exact mix to a 16-bit stereo 48 kHz WAV (no sound card)\n"
           "  --mute                no sound this run (the saved switches stay as they are)\n"
           "  --record PATH         record the session (seed, tuning, save, steps, input) to PATH\n"
           "  --replay PATH         play a recorded session back, into a save of its own, and\n"
           "                        say whether its report matches the recorded one\n"
           "  --replay-speed N      replay at N times the recorded pace (a window; default 1)\n" +
           moreOptions +
           "  --help                this text\n"
           "--frames and --seconds run fixed 1/60 s frames, then quit as a player would.\n"
           "Without a display the game runs headless for 300 frames and writes a screenshot and a\n"
           "report under ./out/.\n"
           "The game's data is read from $MEADOW_ASSETS when set, else from an assets folder beside\n"
           "the executable (or one level up), else from the source tree it was built from.\n";
}

// `args` must not hold the program's name: its first word is read as an option like the others. A
// repeated option overwrites the earlier one, so "--frames 5 --frames 9" gives 9. --help only sets
// a flag, and a bad word after it still fails the parse.
std::optional<AppOptions> AppOptions::Parse(const std::vector<std::string>& args, std::string& error) {
    AppOptions o;
    // The default speed of 1 looks the same as a given "--replay-speed 1", so CheckReplay has to
    // be told which it was.
    bool replaySpeedGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Fetches the word after the current option and moves `i` onto it, so the loop's own step
        // lands on the next option: for "--frames 5" at 0 and 1, `i` becomes 1 and the next turn
        // reads word 2. `a` was bound before the move and still names the option in messages. A
        // single dash passes, so "-5" reaches the number checks.
        auto value = [&](std::string& out) {
            // The next option is not a value: "--report --frames 5" is a forgotten path.
            if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0) {
                error = "option " + a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--window") {
            o.mode = Mode::Window;
        } else if (a == "--headless") {
            o.mode = Mode::Headless;
        } else if (a == "--null") {
            o.mode = Mode::Null;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--reset-save") {
            o.resetSave = true;
        } else if (a == "--log-commits") {
            o.logCommits = true;
        } else if (a == "--mute") {
            o.mute = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--size") {
            if (!value(v)) return std::nullopt;
            auto x = v.find('x');
            // The text is split at its first 'x': "540x960" gives 540 and 960. "540x960x2" leaves
            // "960x2" for the height, which ParseNumber turns down. Both limits are allowed sizes.
            int w = 0, h = 0;
            if (x == std::string::npos || !ParseNumber(v.substr(0, x), w) || !ParseNumber(v.substr(x + 1), h) || w < 16 ||
                h < 16 || w > 8192 || h > 8192) {
                error = "option --size wants WIDTHxHEIGHT between 16 and 8192, got '" + v + "'";
                return std::nullopt;
            }
            o.width = w;
            o.height = h;
            // Set even when the size equals the default, so that CheckReplay can tell a given
            // 540x960 from none.
            o.sizeGiven = true;
        } else if (a == "--frames") {
            if (!value(v)) return std::nullopt;
            // Values below 0 stand for "no limit" in the struct, so they cannot be accepted as a
            // given count.
            if (!ParseNumber(v, o.frames) || o.frames < 1) {
                error = "option --frames wants a whole number of at least 1, got '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--seconds") {
            if (!value(v)) return std::nullopt;
            // Written as a negated comparison so that a NaN, which compares false with everything,
            // is refused along with 0 and negative numbers.
            if (!ParseNumber(v, o.seconds) || !(o.seconds > 0.0) || !std::isfinite(o.seconds)) {
                error = "option --seconds wants a positive number, got '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            // Parsed into a local first, so the optional is filled only by a valid number. Seed 0
            // counts as given.
            std::uint64_t s = 0;
            if (!ParseNumber(v, s)) {
                error = "option --seed wants a non-negative whole number, got '" + v + "'";
                return std::nullopt;
            }
            o.seed = s;
        } else if (a == "--renderer") {
            if (!value(v)) return std::nullopt;
            if (!GraphicsDevice::ParseBackend(v, o.renderer)) {
                error = "option --renderer wants gl or gles, got '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--quality") {
            if (!value(o.quality)) return std::nullopt;
            // Only checked here; the text itself is kept, and Application::Begin parses it again
            // to set the mode.
            if (!Quality::Parse(o.quality)) {
                error = "option --quality wants low, medium, high or auto, got '" + o.quality + "'";
                return std::nullopt;
            }
        } else if (a == "--scene") {
            if (!value(o.scene)) return std::nullopt;
            // With an empty registry the name passes unchecked, and Application::Begin resolves it
            // again before it opens anything.
            if (!SceneRegistry::entries().empty() && !SceneRegistry::Resolve(o.scene)) {
                error = "option --scene: no scene named or numbered '" + o.scene + "'; the scenes are " +
                        SceneRegistry::Names();
                return std::nullopt;
            }
        } else if (a == "--screenshot") {
            if (!value(o.screenshotPath)) return std::nullopt;
        } else if (a == "--report") {
            if (!value(o.reportPath)) return std::nullopt;
        } else if (a == "--save") {
            if (!value(o.savePath)) return std::nullopt;
        } else if (a == "--audio-out") {
            if (!value(o.audioOutPath)) return std::nullopt;
        } else if (a == "--record") {
            if (!value(o.recordPath)) return std::nullopt;
        } else if (a == "--replay") {
            if (!value(o.replayPath)) return std::nullopt;
        } else if (a == "--replay-speed") {
            if (!value(v)) return std::nullopt;
            // Application::Step divides each recorded step by this number, so 0 must not get
            // through.
            if (!ParseNumber(v, o.replaySpeed) || !(o.replaySpeed > 0.0) || o.replaySpeed > 1000.0) {
                error = "option --replay-speed wants a number above 0 and at most 1000, got '" + v + "'";
                return std::nullopt;
            }
            replaySpeedGiven = true;
        } else {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    if (!CheckReplay(o, replaySpeedGiven, error)) return std::nullopt;
    return o;
}

// Without --replay the only mistake to catch is a speed with nothing to apply it to. Options that
// leave the course of the run alone, such as --save, --report, --screenshot or --mute, are not in
// the table and may go with a replay.
bool AppOptions::CheckReplay(const AppOptions& o, bool replaySpeedGiven, std::string& error) {
    if (o.replayPath.empty()) {
        if (replaySpeedGiven) error = "option --replay-speed needs --replay";
        return !replaySpeedGiven;
    }
    // A replay takes everything that decides the run from the record.
    const std::pair<bool, const char*> clashes[] = {
        {!o.recordPath.empty(), "--record"}, {o.frames > 0, "--frames"},     {o.seconds > 0, "--seconds"},
        {o.seed.has_value(), "--seed"},      {!o.scene.empty(), "--scene"},  {o.autoplay, "--autoplay"},
        {o.resetSave, "--reset-save"},       {o.sizeGiven, "--size"},
    };
    // The message names the first clash in table order, not in the order typed: "--replay r --seed
    // 3 --frames 5" complains about --frames.
    for (const auto& [clash, name] : clashes) {
        if (!clash) continue;
        error = std::string("option ") + name + " cannot be used with --replay: the record decides the run";
        return false;
    }
    return true;
}

} // namespace meadow
