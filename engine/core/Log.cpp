/*
 * Sends each line of text to one of two process-wide sinks, or straight to stdout or stderr while
 * that sink is empty. The public log calls differ only in the sink, level, stream and prefix they
 * hand to Emit. LogCapture fills both sinks with lambdas that append to its own vectors, and its
 * destructor empties them again instead of bringing back earlier ones.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace meadow {
namespace {
// Built on the first call, so logging from another static's constructor finds a ready sink.
Log::Sink& GameSink() {
    static Log::Sink sink;
    return sink;
}
Log::Sink& DiagSink() {
    static Log::Sink sink;
    return sink;
}
void Emit(Log::Sink& sink, LogLevel level, std::string_view text, FILE* fallback, const char* prefix) {
    if (sink) {
        sink(LogLine{level, std::string(text)});
        return;
    }
    // A string_view need not end in a null, so the length is passed along.
    std::fprintf(fallback, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
    std::fflush(fallback);
}
} // namespace

void Log::Info(std::string_view text) { Emit(GameSink(), LogLevel::Info, text, stdout, ""); }
void Log::Warning(std::string_view text) { Emit(GameSink(), LogLevel::Warning, text, stdout, ""); }
void Log::Error(std::string_view text) { Emit(GameSink(), LogLevel::Error, text, stderr, ""); }
void Log::Diag(std::string_view text) { Emit(DiagSink(), LogLevel::Error, text, stderr, "meadow: "); }
void Log::SetGameSink(Sink sink) { GameSink() = std::move(sink); }
void Log::SetDiagSink(Sink sink) { DiagSink() = std::move(sink); }
void Log::ResetSinks() {
    GameSink() = nullptr;
    DiagSink() = nullptr;
}

LogCapture::LogCapture() {
    // The lambda holds `this`, so the capture must stay at one address while installed.
    Log::SetGameSink([this](const LogLine& l) { _game.push_back(l); });
    Log::SetDiagSink([this](const LogLine& l) { _diag.push_back(l); });
}
LogCapture::~LogCapture() { Log::ResetSinks(); }

int LogCapture::CountGame(std::string_view text) const {
    int n = 0;
    // Counts exact matches of the whole line, not fragments.
    for (const auto& l : _game) n += (l.text == text);
    return n;
}
bool LogCapture::DiagContains(std::string_view fragment) const {
    for (const auto& l : _diag)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}
void LogCapture::Clear() {
    _game.clear();
    _diag.clear();
}

} // namespace meadow
