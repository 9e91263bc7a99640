#pragma once
#include <optional>
#include <string>
#include <vector>

namespace meadow {

// The two facts the game reports: a game started, and the game finished with a score.
class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void GameStarted() = 0;
    virtual void GameFinished(float score) = 0;
};

class NoAnalytics final : public Analytics {
public:
    void GameStarted() override {}
    void GameFinished(float) override {}
};

class RecordingAnalytics final : public Analytics {
public:
    struct Entry {
        std::string event;
        std::optional<float> score;
    };
    void GameStarted() override { events.push_back({"game_started", std::nullopt}); }
    void GameFinished(float score) override { events.push_back({"game_finished", score}); }
    int Count(const std::string& event) const {
        int n = 0;
        for (auto& e : events) n += e.event == event;
        return n;
    }
    std::vector<Entry> events;
};

// Appends one JSON object per line: {"event":"game_started","time":...}. A file that cannot
// be written is reported once; the game goes on.
class JsonLinesAnalytics final : public Analytics {
public:
    explicit JsonLinesAnalytics(std::string path);
    void GameStarted() override;
    void GameFinished(float score) override;
    const std::string& path() const { return _path; }

private:
    void Write(const std::string& line);
    std::string _path;
    bool _reported = false;
};

} // namespace meadow
