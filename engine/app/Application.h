#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/AppOptions.h"
#include "engine/app/FrameTimeStats.h"
#include "engine/app/FrameLoop.h"
#include "engine/app/SessionRecord.h"
#include "engine/app/StateTrace.h"

namespace meadow {

class Platform;
class Scene;
class SaveStore;
class Haptics;
class Analytics;
class Audio;

// The shell around one run: picks the platform (window, offscreen or null), installs the
// services, builds scenes from the registry, runs the frame loop until the window closes
// or a frame / time limit is reached, then tells every component the application quits.
class Application {
public:
    explicit Application(AppOptions options);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* current();

    // Returns the process exit code: 0, 1 when a screenshot or run report could not be
    // written, 2 for a command line it cannot run.
    int Run();
    // Run in three steps, for a host that owns the loop (a browser calls Step once a frame):
    // Begin returns the run's status when it cannot start and -1 when it did; Step runs one
    // frame and returns false once the run is over; Finish writes the run's files and returns
    // its status.
    int Begin();
    bool Step();
    int Finish();
    // The host paces the frames itself (a browser's animation frames): Step never sleeps.
    void SetHostPaced(bool paced) { _hostPaced = paced; }
    // The run report as it stands now, or the final one once Finish has run, as JSON text with
    // "finished" saying which.
    std::string ReportText() const;
    void Quit() { _quitRequested = true; }
    // Replaces the running scene by a fresh build of the one registered at `index`, at the
    // end of the current frame.
    void LoadScene(int index);
    // Build index of the running scene, so a scene can reload itself with
    // LoadScene(sceneIndex()).
    int sceneIndex() const { return _sceneIndex; }

    Scene* scene() const { return _scene.get(); }
    Platform* platform() const { return _platform.get(); }
    FrameLoop& loop() { return _loop; }
    const AppOptions& options() const { return _options; }
    bool headless() const { return _headless; }

    // A file that decides the run (the game's tuning), kept in a session record (--record).
    void AddRecordedFile(std::string name, std::string contents);
    // The record --replay plays, when the game has already opened it to read its files;
    // else Run opens options().replayPath itself.
    void SetReplay(std::unique_ptr<session::Reader> record);

    // Where the last run put its files (empty if none).
    const std::string& screenshotWritten() const { return _screenshotWritten; }
    const std::string& reportWritten() const { return _reportWritten; }

private:
    bool StartScene(int index);
    void PrepareSaveFolder(const std::string& savePath);
    nlohmann::json BuildReport(double wallSeconds) const;
    void WriteReport(const nlohmann::json& report);
    // The save a replay plays into: a fresh one, never the player's.
    std::string PrepareReplaySave();
    // Says how the replay ended, with the process's exit status.
    int EndReplay(const nlohmann::json& report);
    void CaptureScreenshot(const std::string& path);
    bool StartAudio();

    AppOptions _options;
    std::unique_ptr<Platform> _platform;
    std::unique_ptr<Scene> _scene;
    FrameLoop _loop;
    std::unique_ptr<SaveStore> _save;
    std::unique_ptr<Haptics> _haptics;
    std::unique_ptr<Analytics> _analytics;
    std::unique_ptr<Audio> _audio;
    bool _headless = false;
    std::chrono::steady_clock::time_point _wallStart;
    bool _deterministic = false;
    std::int64_t _frameLimit = -1;
    std::string _shot;
    double _last = 0.0;
    bool _hostPaced = false;
    std::string _finalReport;
    bool _quitRequested = false;
    int _pendingScene = -1;
    int _sceneIndex = 0;
    std::int64_t _frames = 0;
    // Wall time of each frame, for the report's median, 95th percentile and worst.
    FrameTimeStats _frameMs;
    StateTrace _trace;
    // The scene's draw calls (shadow pass and UI included) and triangles of recent frames, for
    // the report's medians; the triangles on every kTriangleSampleEvery-th frame, when the
    // renderer reads back what the GPU decided to draw.
    static constexpr int kCountedFrames = 2048;
    static constexpr int kTriangleSampleEvery = 30;
    std::vector<long long> _drawCounts, _triangleCounts;
    std::size_t _drawNext = 0, _triangleNext = 0;
    void CountDraws();
    double _startupMs = -1.0;
    std::string _screenshotWritten;
    std::string _reportWritten;
    // A screenshot or report asked for could not be written: the run ends with status 1.
    bool _outputFailed = false;

    std::vector<std::pair<std::string, std::string>> _recordedFiles;
    std::unique_ptr<session::Writer> _recorder;
    std::unique_ptr<session::Reader> _replay;
    session::Frame _replayFrame;
    int _replayWidth = 0;
    int _replayHeight = 0;
    // A replay's own save folder when none was named; removed when the run ends.
    std::string _replayTempDir;
    int _recordedWidth = 0;
    int _recordedHeight = 0;
};

} // namespace meadow
