#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/app/AppOptions.h"
#include "engine/app/FrameTimeStats.h"
#include "engine/app/FrameLoop.h"

namespace meadow {

class Platform;
class Scene;
class SaveStore;
class Haptics;
class Analytics;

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

    // Returns the process exit code.
    int Run();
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

    // Where the last run put its files (empty if none).
    const std::string& screenshotWritten() const { return _screenshotWritten; }
    const std::string& reportWritten() const { return _reportWritten; }

private:
    bool StartScene(int index);
    void PrepareSaveFolder(const std::string& savePath);
    void WriteReport(double wallSeconds);
    void CaptureScreenshot(const std::string& path);

    AppOptions _options;
    std::unique_ptr<Platform> _platform;
    std::unique_ptr<Scene> _scene;
    FrameLoop _loop;
    std::unique_ptr<SaveStore> _save;
    std::unique_ptr<Haptics> _haptics;
    std::unique_ptr<Analytics> _analytics;
    bool _headless = false;
    bool _quitRequested = false;
    int _pendingScene = -1;
    int _sceneIndex = 0;
    std::int64_t _frames = 0;
    // Wall time of each frame, for the report's median, 95th percentile and worst.
    FrameTimeStats _frameMs;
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
};

} // namespace meadow
