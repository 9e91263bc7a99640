#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace meadow {

// Two channels. The game log carries the game's own lines exactly as written; engine
// diagnostics (a GL error, a save that cannot be read) go to stderr with a prefix so they
// can never be mistaken for game output. Tests capture either through a sink.
enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);

    // Engine diagnostics: stderr, prefixed "meadow: ", as the game's own messages are.
    static void Diag(std::string_view text);

    using Sink = std::function<void(const LogLine&)>;
    // A sink replaces the default output (stdout for game lines, stderr for diagnostics).
    static void SetGameSink(Sink sink);
    static void SetDiagSink(Sink sink);
    static void ResetSinks();
};

// Records both channels while alive; restores the default output afterwards.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& game() const { return _game; }
    const std::vector<LogLine>& diag() const { return _diag; }
    int CountGame(std::string_view text) const;
    bool DiagContains(std::string_view fragment) const;
    void Clear();

private:
    std::vector<LogLine> _game;
    std::vector<LogLine> _diag;
};

} // namespace meadow
