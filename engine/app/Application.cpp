#include "engine/app/Application.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/analytics/Analytics.h"
#include "engine/app/Platform.h"
#include "engine/app/RunReport.h"
#include "engine/app/SceneManager.h"
#include "engine/app/SceneRegistry.h"
#include "engine/app/Services.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/haptics/Haptics.h"
#include "engine/input/Input.h"
#include "engine/nav/NavWorld.h"
#include "engine/render/Quality.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screenshot.h"
#include "engine/save/SaveStore.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "engine/ui/UiSystem.h"

namespace meadow {

namespace {
using Clock = std::chrono::steady_clock;
// Taken while the executable's statics are made, before main: as near the process's start as
// the program itself can see.
const Clock::time_point g_processStart = Clock::now();

Application* g_current = nullptr;
// A headless run without limits still has to end.
constexpr std::int64_t kDefaultHeadlessFrames = 300;
} // namespace

Application::Application(AppOptions options) : _options(std::move(options)) { g_current = this; }

Application::~Application() {
    _scene.reset();
    Services::Reset();
    SceneManager::Reset();
    NavWorld::SetWaitForUpdates(false);
    if (g_current == this) g_current = nullptr;
}

Application* Application::current() { return g_current; }

void Application::LoadScene(int index) { _pendingScene = index; }

bool Application::StartScene(int index) {
    const SceneRegistry::Entry* entry = SceneRegistry::Find(index);
    if (!entry) {
        Log::Diag("no scene registered at build index " + std::to_string(index));
        return false;
    }
    if (_scene) {
        _loop.SetScene(nullptr);
        _scene.reset();
    }
    _scene = std::make_unique<Scene>(entry->name);
    Scene::SetActive(_scene.get());
    _loop.SetScene(_scene.get());
    _sceneIndex = index;
    SceneManager::SetActiveSceneIndex(index);
    entry->build(*_scene);
    return true;
}

int Application::Run() {
    const auto wallStart = Clock::now();

    PlatformOptions po;
    po.width = _options.width;
    po.height = _options.height;
    switch (_options.mode) {
        case AppOptions::Mode::Window: po.headless = false; break;
        case AppOptions::Mode::Headless: po.headless = true; break;
        case AppOptions::Mode::Null: po.nullDevice = true; break;
        case AppOptions::Mode::Auto:
            po.headless = !Platform::DisplayAvailable();
            if (po.headless) {
                std::printf("meadow: no display found (DISPLAY / WAYLAND_DISPLAY); running headless%s\n",
                            _options.frames < 0 && _options.seconds < 0
                                ? " for 300 frames, with a screenshot and a run report under out/"
                                : "");
                std::fflush(stdout);
            }
            break;
    }
    if (_options.mode == AppOptions::Mode::Window && !Platform::DisplayAvailable()) {
        Log::Diag("--window asked for, but no display is reachable (DISPLAY / WAYLAND_DISPLAY)");
        return 2;
    }
    _platform = Platform::Create(po);
    if (!_platform) {
        Log::Diag("no OpenGL 4.5 context could be created; running without rendering");
        po.nullDevice = true;
        _platform = Platform::Create(po);
        if (!_platform) return 1;
    }
    _headless = _platform->headless() || !_platform->hasGL();
    Screen::SetSize(_platform->drawableWidth(), _platform->drawableHeight());

    // Headless runs and runs of a set length are deterministic: fixed 1/60 s frames and,
    // headless, unless given, a fixed seed.
    Time::Reset();
    const bool deterministic = _headless || _options.frames > 0 || _options.seconds > 0;
    if (deterministic) Time::SetFixedFrameTime(1.f / 60.f);
    NavWorld::SetWaitForUpdates(deterministic);
    Random::Seed(_options.seed.value_or(_headless ? 1 : static_cast<std::uint64_t>(wallStart.time_since_epoch().count())));

    std::string savePath = _options.savePath.empty() ? SaveStore::DefaultPath() : _options.savePath;
    if (!_options.savePath.empty()) PrepareSaveFolder(savePath);
    _save = SaveStore::Open(savePath);
    // The file is emptied through the store, which keeps it open, rather than removed from
    // under it.
    if (_options.resetSave) _save->Clear();
    if (_options.logCommits) {
        _save->SetCommitObserver([](std::string_view key, std::optional<int> value) {
            if (value)
                std::printf("commit %.*s %d\n", static_cast<int>(key.size()), key.data(), *value);
            else
                std::printf("commit %.*s deleted\n", static_cast<int>(key.size()), key.data());
            std::fflush(stdout);
        });
    }
    _haptics = std::make_unique<GamepadHaptics>();
    std::filesystem::path analyticsPath = std::filesystem::path(savePath).parent_path() / "analytics.jsonl";
    _analytics = std::make_unique<JsonLinesAnalytics>(analyticsPath.string());
    Services::SetSave(_save.get());
    Services::SetHaptics(_haptics.get());
    Services::SetAnalytics(_analytics.get());
    SceneManager::SetHandler([this](int index) { LoadScene(index); });

    // The input frame rolls over before this frame's OS events are decoded into it.
    Input::Reset();
    _platform->AddEventListener(&Input::HandleSdlEvent);
    _loop.pollInput = [this] {
        Input::BeginFrame();
        if (!_platform->PumpEvents()) _quitRequested = true;
    };

    int first = 0;
    if (!_options.scene.empty()) {
        if (const auto* e = SceneRegistry::FindByName(_options.scene)) {
            first = e->index;
        } else {
            char* end = nullptr;
            long n = std::strtol(_options.scene.c_str(), &end, 10);
            if (!end || *end != '\0' || !SceneRegistry::Find(static_cast<int>(n))) {
                Log::Diag("option --scene: no scene named or numbered '" + _options.scene + "'");
                return 2;
            }
            first = static_cast<int>(n);
        }
    }
    if (!StartScene(first)) return 1;

    std::int64_t frameLimit = _options.frames;
    if (_headless && frameLimit < 0 && _options.seconds < 0) frameLimit = kDefaultHeadlessFrames;

    std::string shot = _options.screenshotPath;
    if (shot.empty() && _headless && _platform->hasGL()) shot = "out/meadow-screenshot.png";

    _frameMs.Clear();
    Quality::SetMode(Quality::Parse(_options.quality).value_or(Quality::Mode::High));
    _drawCounts.assign(kCountedFrames, 0);
    _triangleCounts.assign(kCountedFrames, 0);
    _drawNext = _triangleNext = 0;
    double last = _platform->Now();
    for (;;) {
        double now = _platform->Now();
        float dt = static_cast<float>(now - last);
        last = now;
        if (_scene)
            if (RenderSystem* r = _scene->FindSystem<RenderSystem>())
                r->countIndirectTriangles = _frames % kTriangleSampleEvery == 0;
        _loop.Frame(dt);
        CountDraws();
        ++_frames;
        // Taken before any capture: writing a screenshot is not part of starting up.
        if (_startupMs < 0)
            _startupMs = std::chrono::duration<double, std::milli>(Clock::now() - g_processStart).count();
        bool done = _quitRequested || (frameLimit > 0 && _frames >= frameLimit) ||
                    (_options.seconds > 0 && Time::timeAsDouble() + 1e-9 >= _options.seconds);
        // The last frame is read back before the swap, while the back buffer still holds it.
        if (done && !shot.empty()) CaptureScreenshot(shot);
        _platform->Present();
        const double frameMs = (_platform->Now() - now) * 1000.0;
        _frameMs.Add(static_cast<float>(frameMs));
        Quality::AddFrameTime(frameMs);
        if (done) break;

        if (_pendingScene >= 0) {
            int index = _pendingScene;
            _pendingScene = -1;
            StartScene(index);
        }
        // Pace a window to the target rate; headless runs go flat out.
        if (!_headless && Time::targetFrameRate() > 0) {
            double budget = 1.0 / Time::targetFrameRate();
            double spent = _platform->Now() - now;
            if (spent < budget) _platform->SleepSeconds(budget - spent);
        }
    }

    if (_scene) _scene->RunApplicationQuit();
    double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    WriteReport(wall);

    if (_headless) {
        if (!_screenshotWritten.empty())
            std::printf("meadow: screenshot written to %s\n", std::filesystem::absolute(_screenshotWritten).c_str());
        if (!_reportWritten.empty())
            std::printf("meadow: run report written to %s\n", std::filesystem::absolute(_reportWritten).c_str());
        std::fflush(stdout);
    }
    _loop.SetScene(nullptr);
    _scene.reset();
    return 0;
}

void Application::PrepareSaveFolder(const std::string& savePath) {
    // Like the default place, a folder named on the command line is made when missing, so
    // the session's progress reaches a file instead of living in memory only.
    const std::filesystem::path parent = std::filesystem::path(savePath).parent_path();
    if (parent.empty()) return;
    std::error_code ec;
    if (std::filesystem::is_directory(parent, ec)) return;
    std::filesystem::create_directories(parent, ec);
    if (ec) Log::Diag("option --save: cannot make the folder " + parent.string() + " (" + ec.message() + ")");
}

void Application::CaptureScreenshot(const std::string& path) {
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (_platform->hasGL() && Screenshot::Capture(path))
        _screenshotWritten = path;
    else
        Log::Diag("screenshot: could not write " + path);
}

void Application::CountDraws() {
    if (!_scene || !_platform || !_platform->hasGL()) return;
    const RenderSystem* r = _scene->FindSystem<RenderSystem>();
    if (!r) return;
    const RenderSystem::Stats& s = r->lastFrame();
    const UiSystem* ui = _scene->FindSystem<UiSystem>();
    _drawCounts[_drawNext++ % _drawCounts.size()] = s.drawCalls + s.shadowDrawCalls + (ui ? ui->drawCalls() : 0);
    if (r->countIndirectTriangles) _triangleCounts[_triangleNext++ % _triangleCounts.size()] = s.triangles + s.shadowTriangles;
}

namespace {
// The median of the first `n` counts (of a ring that may have wrapped), or 0.
long long MedianOf(const std::vector<long long>& ring, std::size_t written) {
    std::vector<long long> v(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(std::min(written, ring.size())));
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}
} // namespace

void Application::WriteReport(double wallSeconds) {
    std::string path = _options.reportPath;
    if (path.empty() && _headless) path = "out/meadow-run.json";
    if (path.empty()) return;
    const SceneRegistry::Entry* entry = SceneRegistry::Find(_sceneIndex);
    nlohmann::json j{
        {"scene", entry ? entry->name : ""},
        {"sceneIndex", _sceneIndex},
        {"headless", _headless},
        {"rendering", _platform && _platform->hasGL()},
        {"frames", _frames},
        {"gameSeconds", Time::timeAsDouble()},
        {"wallSeconds", wallSeconds},
        {"averageFrameMs", _frames > 0 ? wallSeconds * 1000.0 / static_cast<double>(_frames) : 0.0},
        {"objects", _scene ? _scene->objectCount() : 0},
        {"width", Screen::width()},
        {"height", Screen::height()},
        {"screenshot", _screenshotWritten},
        {"save", _save ? _save->path() : ""},
        {"savePersistent", _save && _save->persistent()},
        {"seed", Random::seed()},
        {"autoplay", _options.autoplay},
        {"startupMs", _startupMs},
    };
    j["frameMs"] = {{"median", _frameMs.Quantile(0.5)},
                    {"p95", _frameMs.Quantile(0.95)},
                    {"max", static_cast<double>(_frameMs.max())}};
    j["drawCalls"] = MedianOf(_drawCounts, _drawNext);
    j["triangles"] = MedianOf(_triangleCounts, _triangleNext);
    j["quality"] = Quality::Name(Quality::tier());
    j["renderer"] = "gl";
    RunReport::Fill(j);
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::ofstream out(path);
    out << j.dump(2) << '\n';
    if (out)
        _reportWritten = path;
    else
        Log::Diag("run report: could not write " + path);
}

} // namespace meadow
