#include "engine/app/AppOptions.h"

#include "engine/render/Quality.h"

#include <charconv>
#include <cmath>

namespace meadow {

namespace {
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}
} // namespace

std::string AppOptions::Usage() {
    return "usage: meadow [options]\n"
           "  --window              open a window (needs a display)\n"
           "  --headless            render offscreen, no window\n"
           "  --null                no rendering at all (logic only)\n"
           "  --size WxH            drawable size in pixels (default 540x960)\n"
           "  --frames N            stop after N frames\n"
           "  --seconds S           stop after S seconds of game time\n"
           "  --scene NAME|INDEX    scene to start (default: build index 0)\n"
           "  --screenshot PATH     write a PNG of the last frame\n"
           "  --report PATH         write a JSON run report\n"
           "  --save PATH           save file (default: the user's data directory)\n"
           "  --seed N              seed the random generator\n"
           "  --quality Q           low, medium, high (default) or auto: auto picks and adapts to\n"
           "                        the frame time\n"
           "  --autoplay            a built-in player plays through the touch input\n"
           "  --reset-save          start from an empty save (the file is emptied, not deleted)\n"
           "  --log-commits         print 'commit KEY VALUE' for every write that reaches the save\n"
           "  --help                this text\n"
           "--frames and --seconds run fixed 1/60 s frames, then quit as a player would.\n"
           "Without a display the game runs headless for 300 frames and writes a screenshot and a\n"
           "report under ./out/.\n"
           "The game's data is read from $MEADOW_ASSETS when set, else from an assets folder beside\n"
           "the executable (or one level up), else from the source tree it was built from.\n";
}

std::optional<AppOptions> AppOptions::Parse(const std::vector<std::string>& args, std::string& error) {
    AppOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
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
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--size") {
            if (!value(v)) return std::nullopt;
            auto x = v.find('x');
            int w = 0, h = 0;
            if (x == std::string::npos || !ParseNumber(v.substr(0, x), w) || !ParseNumber(v.substr(x + 1), h) || w < 16 ||
                h < 16 || w > 8192 || h > 8192) {
                error = "option --size wants WIDTHxHEIGHT between 16 and 8192, got '" + v + "'";
                return std::nullopt;
            }
            o.width = w;
            o.height = h;
        } else if (a == "--frames") {
            if (!value(v)) return std::nullopt;
            if (!ParseNumber(v, o.frames) || o.frames < 1) {
                error = "option --frames wants a whole number of at least 1, got '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--seconds") {
            if (!value(v)) return std::nullopt;
            if (!ParseNumber(v, o.seconds) || !(o.seconds > 0.0) || !std::isfinite(o.seconds)) {
                error = "option --seconds wants a positive number, got '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            std::uint64_t s = 0;
            if (!ParseNumber(v, s)) {
                error = "option --seed wants a non-negative whole number, got '" + v + "'";
                return std::nullopt;
            }
            o.seed = s;
        } else if (a == "--quality") {
            if (!value(o.quality)) return std::nullopt;
            if (!Quality::Parse(o.quality)) {
                error = "option --quality wants low, medium, high or auto, got '" + o.quality + "'";
                return std::nullopt;
            }
        } else if (a == "--scene") {
            if (!value(o.scene)) return std::nullopt;
        } else if (a == "--screenshot") {
            if (!value(o.screenshotPath)) return std::nullopt;
        } else if (a == "--report") {
            if (!value(o.reportPath)) return std::nullopt;
        } else if (a == "--save") {
            if (!value(o.savePath)) return std::nullopt;
        } else {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    return o;
}

} // namespace meadow
