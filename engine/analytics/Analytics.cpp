/*
 * Turns each game event into one JSON object stamped with wall-clock time and appends it as a line
 * to the file at the given path. Both events end in Write, which opens the file anew for every
 * line, so no handle is held between events.
 */
#include "engine/analytics/Analytics.h"

#include <chrono>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace meadow {

namespace {
double UnixSeconds() {
    using namespace std::chrono;
    return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
}
} // namespace

JsonLinesAnalytics::JsonLinesAnalytics(std::string path) : _path(std::move(path)) {}

void JsonLinesAnalytics::GameStarted() {
    nlohmann::json j{{"event", "game_started"}, {"time", UnixSeconds()}};
    Write(j.dump());
}

void JsonLinesAnalytics::GameFinished(float score) {
    nlohmann::json j{{"event", "game_finished"}, {"score", score}, {"time", UnixSeconds()}};
    Write(j.dump());
}

// The second test catches a failed open as well as a failed insertion. `_reported` limits the
// message to one per object, but later events still try the file.
void JsonLinesAnalytics::Write(const std::string& line) {
    std::ofstream out(_path, std::ios::app);
    if (out) out << line << '\n';
    if (!out && !_reported) {
        _reported = true;
        Log::Diag("analytics: cannot write " + _path + "; events are dropped");
    }
}

} // namespace meadow
