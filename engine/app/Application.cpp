/*
 * Carries one session from parsed options to an exit status. Begin opens and connects the save,
 * sound, input and first scene, Step runs a single frame, Finish writes the outputs, and Run is
 * the plain loop over the three. Begin also decides where time and input come from: live play,
 * fixed steps for headless or limited runs, or a session record, whose frames then supply both.
 * The subsystems belong to the Application while Services and SceneManager only hold pointers or
 * callbacks into it, so they are connected before the scene is built and disconnected before their
 * owners go.
 */
#include "engine/app/Application.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/analytics/Analytics.h"
#include "engine/app/Platform.h"
#include "engine/audio/Audio.h"
#include "engine/assets/Assets.h"
#include "engine/app/RunReport.h"
#include "engine/app/SceneManager.h"
#include "engine/app/SceneRegistry.h"
#include "engine/app/Services.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/core/WriteFile.h"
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

// The Application constructed last; current() hands it out and gives null when there is none.
Application* g_current = nullptr;
// A headless run without limits still has to end.
constexpr std::int64_t kDefaultHeadlessFrames = 300;

// Where the run started without a display and without a length puts its screenshot and report:
// out/ beside the assets folder the game reads (in a build tree, the project's own), whatever
// the current folder.
std::filesystem::path DefaultRunFolder() {
    // The path is resolved before its parent is taken, since the parent of "/p/bin/../assets" as
    // written would be "/p/bin/..". Resolved it is "/p/assets", which gives "/p/out". If resolving
    // fails, the path is used as it stands.
    std::error_code ec;
    const std::filesystem::path assets = std::filesystem::weakly_canonical(Assets::root(), ec);
    return (ec ? Assets::root() : assets).parent_path() / "out";
}
} // namespace

Application::Application(AppOptions options) : _options(std::move(options)) { g_current = this; }

// The order matters. The submit observer captures `this` and goes first; the scene goes while the
// services it may use are still registered; Services lets go of its raw pointers before the audio
// and the save are destroyed. After an early return from Begin some members are still null, and
// resetting those does nothing.
Application::~Application() {
    Input::SetSubmitObserver({});
    _scene.reset();
    Services::Reset();
    _audio.reset();
    SceneManager::Reset();
    NavWorld::SetWaitForUpdates(false);
    _save.reset();
    _analytics.reset();
    // Set only when the replay had to make its own folder, so a save named with --save is kept.
    // The store was closed above, before its file is removed here.
    if (!_replayTempDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(_replayTempDir, ec);
    }
    // A later Application may have taken the place meanwhile, and its pointer has to stay.
    if (g_current == this) g_current = nullptr;
}

// Begin copies this list into the start of the record, so files have to be added before it runs.
void Application::AddRecordedFile(std::string name, std::string contents) {
    _recordedFiles.emplace_back(std::move(name), std::move(contents));
}

// Given before Begin, this reader is used and the path in --replay is not opened.
void Application::SetReplay(std::unique_ptr<session::Reader> record) { _replay = std::move(record); }

Application* Application::current() { return g_current; }

// Only notes the request. Step acts on it once the frame has been presented, so a scene is not
// destroyed in the middle of the code that asked for the change. Of several requests in one frame
// the last wins.
void Application::LoadScene(int index) { _pendingScene = index; }

// The entry is looked up first, so an unknown index leaves the running scene as it is. The old
// scene is taken out of the loop before it is destroyed, and the new one is active and its index
// set before build() runs, so code called from there already finds both.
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

// Begin answers -1 when the session is ready; 0 or more is an exit status, and then neither Step
// nor Finish is called.
int Application::Run() {
    if (const int status = Begin(); status >= 0) return status;
    while (Step()) {
    }
    return Finish();
}

// Returns 2 for something the caller asked for that cannot be had, such as a scene, a record, a
// display or a sound file, and 1 when no platform could be made or the first scene did not start.
int Application::Begin() {
    _wallStart = Clock::now();

    // Before anything opens: a wrong scene touches no save and no window.
    int first = 0;
    if (!_options.scene.empty()) {
        const SceneRegistry::Entry* e = SceneRegistry::Resolve(_options.scene);
        if (!e) {
            Log::Diag("option --scene: no scene named or numbered '" + _options.scene + "'; the scenes are " +
                      SceneRegistry::Names());
            return 2;
        }
        first = e->index;
    }

    // Everything the session records or replays comes first, so a bad record or an unwritable
    // path stops the run before a window opens.
    if (!_options.replayPath.empty() && !_replay) {
        std::string error;
        _replay = session::Reader::Open(_options.replayPath, error);
        if (!_replay) {
            std::fprintf(stderr, "meadow: %s\n", error.c_str());
            return 2;
        }
    }
    // Creating the file this early only proves that it can be written. Its start is filled in
    // further down, when the seed, the size and the save's values are known.
    if (!_options.recordPath.empty()) {
        std::string error;
        _recorder = session::Writer::Create(_options.recordPath, error);
        if (!_recorder) {
            std::fprintf(stderr, "meadow: %s\n", error.c_str());
            return 2;
        }
    }
    std::string replaySave;
    if (_replay) {
        // An empty path means failure, and the reason has already been printed.
        replaySave = PrepareReplaySave();
        if (replaySave.empty()) return 2;
    }

    PlatformOptions po;
    po.width = _replay ? _replay->start().width : _options.width;
    po.height = _replay ? _replay->start().height : _options.height;
    po.renderer = _options.renderer;
    std::filesystem::path outFolder = "out";  // where a headless run's files go unless named
    switch (_options.mode) {
        case AppOptions::Mode::Window: po.headless = false; break;
        case AppOptions::Mode::Headless: po.headless = true; break;
        case AppOptions::Mode::Null: po.nullDevice = true; break;
        case AppOptions::Mode::Auto:
            po.headless = !Platform::DisplayAvailable();
            if (po.headless && _options.frames < 0 && _options.seconds < 0) {
                // The run a newcomer without a display meets: a few seconds of the built-in
                // player, so the screenshot shows the game being played, and files in one
                // known place.
                _options.autoplay = true;
                outFolder = DefaultRunFolder();
                if (_options.reportPath.empty()) _options.reportPath = (outFolder / "meadow-run.json").string();
                std::printf("meadow: no display is reachable (DISPLAY / WAYLAND_DISPLAY); the built-in player "
                            "plays for %lld frames headless, with a screenshot and a run report in %s\n",
                            static_cast<long long>(kDefaultHeadlessFrames), outFolder.c_str());
            } else if (po.headless) {
                std::printf("meadow: no display is reachable (DISPLAY / WAYLAND_DISPLAY); running headless\n");
            }
            std::fflush(stdout);
            break;
    }
    if (_options.mode == AppOptions::Mode::Window && !Platform::DisplayAvailable()) {
        Log::Diag("--window asked for, but no display is reachable (DISPLAY / WAYLAND_DISPLAY)");
        return 2;
    }
    _platform = Platform::Create(po);
    if (!_platform) {
        // A missing graphics context does not end the run: the same options are tried once more
        // with the null device, and only a failure of that gives up.
        Log::Diag(std::string("no ") + (po.renderer == RenderBackend::GLES ? "OpenGL ES 3.0" : "OpenGL 4.5 core") +
                  " context could be created; running without rendering");
        po.nullDevice = true;
        _platform = Platform::Create(po);
        if (!_platform) return 1;
    }
    // A window run that fell back to the null device counts as headless too, and so gets fixed
    // steps and the default frame limit.
    _headless = _platform->headless() || !_platform->hasGL();
    Screen::SetSize(_platform->drawableWidth(), _platform->drawableHeight());

    // Headless runs and runs of a set length are deterministic: fixed 1/60 s frames and,
    // headless, unless given, a fixed seed. A recorded or replayed session must come out the
    // same too: its navigation waits for its tiles, and a replay runs the recorded steps and
    // seed.
    Time::Reset();
    // A recorded window session is not deterministic in this sense: it keeps its live steps, and
    // the record stores them frame by frame. A replay takes each step from there, so no fixed
    // frame time is set for it.
    _deterministic = _headless || _options.frames > 0 || _options.seconds > 0;
    if (_deterministic && !_replay) Time::SetFixedFrameTime(1.f / 60.f);
    NavWorld::SetWaitForUpdates(_deterministic || _recorder || _replay);
    if (_replay)
        Random::Seed(_replay->start().seed);
    else
        Random::Seed(
            _options.seed.value_or(_headless ? 1 : static_cast<std::uint64_t>(_wallStart.time_since_epoch().count())));

    std::string savePath;
    if (_replay) {
        savePath = replaySave;
    } else {
        savePath = _options.savePath.empty() ? SaveStore::DefaultPath() : _options.savePath;
        if (!_options.savePath.empty()) PrepareSaveFolder(savePath);
    }
    _save = SaveStore::Open(savePath);
    // The file is emptied through the store, which keeps it open, rather than removed from
    // under it.
    if (_options.resetSave) _save->Clear();
    // The replay starts from the values the save held when the recording began, put into a fresh
    // file.
    if (_replay)
        for (const auto& [key, value] : _replay->start().save) _save->SetInt(key, value);
    if (_options.logCommits) {
        // The key is a string_view without a closing zero, so its length is passed to printf. No
        // value means the key was deleted. Each line is flushed so that a program reading the pipe
        // sees it at once.
        _save->SetCommitObserver([](std::string_view key, std::optional<int> value) {
            if (value)
                std::printf("commit %.*s %d\n", static_cast<int>(key.size()), key.data(), *value);
            else
                std::printf("commit %.*s deleted\n", static_cast<int>(key.size()), key.data());
            std::fflush(stdout);
        });
    }
#if defined(__EMSCRIPTEN__)
    _haptics = std::make_unique<BrowserHaptics>();
#else
    _haptics = std::make_unique<GamepadHaptics>();
#endif
    // Kept beside the save: "/a/save.db" gives "/a/analytics.jsonl". A replay without --save thus
    // has its events in the temporary folder, which is removed with them.
    std::filesystem::path analyticsPath = std::filesystem::path(savePath).parent_path() / "analytics.jsonl";
    _analytics = std::make_unique<JsonLinesAnalytics>(analyticsPath.string());
    Services::SetSave(_save.get());
    Services::SetHaptics(_haptics.get());
    Services::SetAnalytics(_analytics.get());
    // The only service whose start can stop the run, and it does so only for an --audio-out file
    // that cannot be written.
    if (!StartAudio()) return 2;
    Services::SetAudio(_audio.get());
    SceneManager::SetHandler([this](int index) { LoadScene(index); });

    // The input frame rolls over before this frame's OS events are decoded into it. A replay
    // plays the recorded input in their place: the window only answers its close button.
    Input::Reset();
    if (_replay) {
        _replayWidth = _replay->start().width;
        _replayHeight = _replay->start().height;
        Screen::SetSize(_replayWidth, _replayHeight);
        // No event listener is added for a replay, so PumpEvents matters only for its close
        // answer. The recorded entries are submitted in their stored order, and the recorded size
        // is set again on every frame after the window's events were pumped, so that it is the one
        // the game sees.
        _loop.pollInput = [this] {
            Input::BeginFrame();
            if (!_platform->PumpEvents()) _quitRequested = true;
            for (const session::Entry& e : _replayFrame.entries) {
                if (e.type == session::Entry::Type::Input) {
                    Input::Submit(e.event);
                } else {
                    _replayWidth = e.width;
                    _replayHeight = e.height;
                }
            }
            Screen::SetSize(_replayWidth, _replayHeight);
        };
    } else {
        _platform->AddEventListener(&Input::HandleSdlEvent);
        // Inputs reach the recorder through the submit observer while PumpEvents runs. What
        // remains here is to note a changed size and to close the frame with its time step, so the
        // events, the size and the step end up in the same recorded frame.
        _loop.pollInput = [this] {
            Input::BeginFrame();
            if (!_platform->PumpEvents()) _quitRequested = true;
            if (!_recorder) return;
            // Compared with the last size written, which starts as the one in the record's start,
            // so a size entry appears only when it changes.
            if (Screen::width() != _recordedWidth || Screen::height() != _recordedHeight) {
                _recordedWidth = Screen::width();
                _recordedHeight = Screen::height();
                _recorder->AddSize(_recordedWidth, _recordedHeight);
            }
            _recorder->EndFrame(Time::unscaledDeltaTime());
        };
    }

    // Looked up by name rather than build index, so a record still finds its scene after the
    // scenes were renumbered.
    if (_replay) {
        const SceneRegistry::Entry* e = SceneRegistry::FindByName(_replay->start().scene);
        if (!e) {
            std::fprintf(stderr, "meadow: session record %s: it is of the scene '%s', which this build has not\n",
                         _options.replayPath.c_str(), _replay->start().scene.c_str());
            return 2;
        }
        first = e->index;
    }
    // Written after --reset-save has taken effect and before the scene is built, so the record
    // holds the state the game really starts from. The observer is attached after WriteStart,
    // which keeps input entries behind the start.
    if (_recorder) {
        session::Start start;
        start.seed = Random::seed();
        start.scene = SceneRegistry::Find(first)->name;
        start.width = _recordedWidth = Screen::width();
        start.height = _recordedHeight = Screen::height();
        start.autoplay = _options.autoplay;
        start.files = _recordedFiles;
        start.save = _save->Values();
        _recorder->WriteStart(start);
        Input::SetSubmitObserver([this](const InputEvent& e) { _recorder->AddInput(e); });
    }
    if (!StartScene(first)) return 1;

    _frameLimit = _options.frames;
    // A replay gets no default limit, as it ends with its record.
    if (_headless && _frameLimit < 0 && _options.seconds < 0 && !_replay) _frameLimit = kDefaultHeadlessFrames;

    _shot = _options.screenshotPath;
    if (_shot.empty() && _headless && _platform->hasGL()) _shot = (outFolder / "meadow-screenshot.png").string();

    _frameMs.Clear();
    _trace.Configure();
    Quality::SetMode(Quality::Parse(_options.quality).value_or(Quality::Mode::High));
    // Both rings need their full size before the first frame, because CountDraws takes its index
    // modulo that size.
    _drawCounts.assign(kCountedFrames, 0);
    _triangleCounts.assign(kCountedFrames, 0);
    _drawNext = _triangleNext = 0;
    // Taken last, so that the time spent on opening and building does not show up in the first
    // frame's step.
    _last = _platform->Now();
    return -1;
}

// Runs one frame and returns whether another should follow. The last frame is still drawn, counted
// and presented in full before the answer is false; only the end of a record with nothing more to
// read returns before a frame is run.
bool Application::Step() {
    double now = _platform->Now();
    float dt = static_cast<float>(now - _last);
    _last = now;
    if (_replay) {
        // False means there was no further frame to read; EndReplay finds out from ending()
        // whether the record finished, stopped or was damaged.
        if (!_replay->Next(_replayFrame)) return false;
        dt = _replayFrame.deltaTime;
    }
    // Set before the frame is drawn, as the renderer has to know by then. Frame 0 is sampled and
    // then every kTriangleSampleEvery-th one.
    if (_scene)
        if (RenderSystem* r = _scene->FindSystem<RenderSystem>())
            r->countIndirectTriangles = _frames % kTriangleSampleEvery == 0;
    _loop.Frame(dt);
    if (_trace.enabled() && _scene) _trace.Frame(_frames, Time::timeAsDouble(), *_scene);
    CountDraws();
    _save->Flush();
    ++_frames;
    // Mixed by game frames when there is no device: the same run, the same samples.
    _audio->AdvanceFrame(_deterministic ? Time::fixedFrameTime() : Time::unscaledDeltaTime());
    // Taken before any capture: writing a screenshot is not part of starting up.
    if (_startupMs < 0)
        _startupMs = std::chrono::duration<double, std::milli>(Clock::now() - g_processStart).count();
    // The frame just run is already counted, so with --frames 5 the fifth call is the last. The
    // small margin covers rounding: sixty steps of 1/60 may add up to slightly less than 1, and
    // --seconds 1 would otherwise run a 61st frame. A replay looks ahead at its ending here, so
    // its last frame is known while it can still be captured.
    bool done = _quitRequested || (_frameLimit > 0 && _frames >= _frameLimit) ||
                (_options.seconds > 0 && Time::timeAsDouble() + 1e-9 >= _options.seconds) ||
                (_replay && _replay->ending() != session::Reader::Ending::More);
    // The last frame is read back before the swap, while the back buffer still holds it.
    if (done && !_shot.empty()) CaptureScreenshot(_shot);
    _platform->Present();
    // Measured after Present but before the pacing sleep, so the adaptive quality sees the cost of
    // the frame and not the wait.
    const double frameMs = (_platform->Now() - now) * 1000.0;
    _frameMs.Add(static_cast<float>(frameMs));
    Quality::AddFrameTime(frameMs);
    if (done) return false;

    if (_pendingScene >= 0) {
        int index = _pendingScene;
        // Cleared before StartScene, so that a LoadScene call made while the new scene is being
        // built is kept for the next frame.
        _pendingScene = -1;
        StartScene(index);
    }
    // Pace a window to the target rate, a replay to the recorded steps; headless runs go
    // flat out.
    if (!_headless && !_hostPaced && (_replay || Time::targetFrameRate() > 0)) {
        // Only what is left of the budget is slept. At a target rate of 60 the budget is about
        // 16.7 ms, so a frame that took 6 sleeps for 10.7; a recorded step of 1/60 s at
        // --replay-speed 2 has a budget of 8.3 ms. A frame over budget does not sleep, and the
        // excess is not carried over.
        double budget = _replay ? _replayFrame.deltaTime / _options.replaySpeed : 1.0 / Time::targetFrameRate();
        double spent = _platform->Now() - now;
        if (spent < budget) _platform->SleepSeconds(budget - spent);
    }
    return true;
}

// The scene hears of the quit first, so what it does then is in the report, and it is destroyed
// only after the report has counted its objects. A status from the replay takes precedence over
// failed output files.
int Application::Finish() {
    if (_scene) _scene->RunApplicationQuit();
    Input::SetSubmitObserver({});
    // Taken before the output files are finished, so writing them does not count as run time.
    double wall = std::chrono::duration<double>(Clock::now() - _wallStart).count();
    const bool audioWritten = _audio->FinishWav();
    if (!audioWritten) Log::Diag("option --audio-out: " + _audio->wavError());
    const nlohmann::json report = BuildReport(wall);
    WriteReport(report);
    {
        // The mark goes into a copy for ReportText. The report that is written to disk and
        // digested for the record stays without it.
        nlohmann::json kept = report;
        kept["finished"] = true;
        _finalReport = kept.dump();
    }
    if (_recorder) {
        // A recording that stopped on a failing write has said so already.
        const bool whole = _recorder->ok();
        // A later replay builds its own report and EndReplay compares the digest of that with the
        // one stored here.
        _recorder->Finish(_frames, session::DigestOf(report));
        if (whole) {
            std::printf("meadow: session recorded to %s (%lld frames)\n", _recorder->path().c_str(),
                        static_cast<long long>(_frames));
            std::fflush(stdout);
        }
    }

    if (!_screenshotWritten.empty())
        std::printf("meadow: screenshot written to %s\n", std::filesystem::absolute(_screenshotWritten).c_str());
    if (!_reportWritten.empty())
        std::printf("meadow: run report written to %s\n", std::filesystem::absolute(_reportWritten).c_str());
    std::fflush(stdout);
    const int status = _replay ? EndReplay(report) : 0;
    _loop.SetScene(nullptr);
    _scene.reset();
    // The run's own files are what a script started it for: one missing fails the run.
    if (status != 0) return status;
    return (_outputFailed || !audioWritten) ? 1 : 0;
}

// Once Finish has run, the kept text is returned, because the scene is gone by then and a new
// report would count 0 objects. Before that, a report of the run so far is built on each call.
std::string Application::ReportText() const {
    if (!_finalReport.empty()) return _finalReport;
    nlohmann::json j = BuildReport(std::chrono::duration<double>(Clock::now() - _wallStart).count());
    j["finished"] = false;
    return j.dump();
}

// A WAV file that cannot be opened fails the start, since it was asked for by name. A sound device
// that cannot be opened is only logged.
bool Application::StartAudio() {
    if (!_options.audioOutPath.empty()) {
        _audio = std::make_unique<Audio>(Audio::Output::Frames);
        if (!_audio->WriteWav(_options.audioOutPath)) {
            Log::Diag("option --audio-out: " + _audio->wavError());
            return false;
        }
    } else if (_headless) {
        // No device to wait for: the mix goes nowhere, frame by frame as in a recorded run.
        _audio = std::make_unique<Audio>(Audio::Output::Frames);
    } else {
        std::string why;
        _audio = Audio::OpenDevice(why);
        if (!why.empty()) Log::Diag("sound: " + why + "; playing on without it");
    }
    _audio->SetMuted(_options.mute);
    return true;
}

// Returns the path for the replay's save, or an empty string after printing why there is none.
std::string Application::PrepareReplaySave() {
    namespace fs = std::filesystem;
    if (!_options.savePath.empty()) {
        // Named, it is where the replay's save is kept afterwards, and never one that exists.
        std::error_code ec;
        // A path whose state cannot be determined is refused as well, since a file might be there.
        if (fs::exists(_options.savePath, ec) || ec) {
            std::fprintf(stderr, "meadow: option --save: %s already exists; a replay writes a fresh save of its own\n",
                         _options.savePath.c_str());
            return {};
        }
        PrepareSaveFolder(_options.savePath);
        return _options.savePath;
    }
    std::error_code ec;
    std::string dir = (fs::temp_directory_path(ec) / "meadow-replay-XXXXXX").string();
    // mkdtemp makes the folder and writes the real name over the six X in place, so `dir` holds
    // the name to use only after this call.
    if (ec || !mkdtemp(dir.data())) {
        std::fprintf(stderr, "meadow: replay: cannot make a folder for its save under %s\n",
                     fs::temp_directory_path(ec).c_str());
        return {};
    }
    _replayTempDir = dir;
    return (fs::path(dir) / "save.db").string();
}

// Gives 0 when the reports agree, 1 when they differ and 2 for a damaged record. A record that
// stops early, or a replay that was ended early, has no report to compare and also gives 0.
int Application::EndReplay(const nlohmann::json& report) {
    using Ending = session::Reader::Ending;
    const long long frames = static_cast<long long>(_replay->framesRead());
    int status = 0;
    switch (_replay->ending()) {
        case Ending::Finished: {
            const std::string diff = session::FirstDifference(_replay->digest(), session::DigestOf(report));
            if (diff.empty()) {
                std::printf("meadow: replay: same (%lld frames)\n", frames);
            } else {
                std::printf("meadow: replay: differs: %s\n", diff.c_str());
                status = 1;
            }
            break;
        }
        case Ending::Stopped:
            std::printf("meadow: replay: the record stops after frame %lld without the session's end (the session "
                        "was killed or crashed, or the file was cut there); all its frames were replayed, with no "
                        "report to compare\n",
                        frames);
            break;
        case Ending::Damaged:
            std::fprintf(stderr, "meadow: %s; the %lld frame(s) before it were replayed\n", _replay->error().c_str(),
                         frames);
            status = 2;
            break;
        // Frames were left unread, for instance because the window was closed during the replay.
        case Ending::More:
            std::printf("meadow: replay: stopped at frame %lld, before the record's end\n", frames);
            break;
    }
    std::fflush(stdout);
    return status;
}

// A failure is logged and the run goes on. A bare file name has no parent and needs no folder.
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

// Has to run before Present, as Step does it. The path is noted only on success, so the report and
// the closing message name a file that was written; a failure makes Finish return 1. Asking for a
// picture in a run without GL counts as one.
void Application::CaptureScreenshot(const std::string& path) {
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    // Capture names the path and the reason when it fails.
    if (_platform->hasGL() && Screenshot::Capture(path)) {
        _screenshotWritten = path;
    } else {
        if (!_platform->hasGL())
            Log::Diag("screenshot " + path + ": could not be written (nothing is drawn without GL)");
        _outputFailed = true;
    }
}

void Application::CountDraws() {
    if (!_scene || !_platform || !_platform->hasGL()) return;
    const RenderSystem* r = _scene->FindSystem<RenderSystem>();
    if (!r) return;
    const RenderSystem::Stats& s = r->lastFrame();
    const UiSystem* ui = _scene->FindSystem<UiSystem>();
    // The counter keeps growing and its remainder picks the slot, so once the ring is full the
    // oldest count is overwritten. A scene without a UiSystem adds 0 for it.
    _drawCounts[_drawNext++ % _drawCounts.size()] = s.drawCalls + s.shadowDrawCalls + (ui ? ui->drawCalls() : 0);
    // Frames that were not sampled are left out, as their totals would lack the indirect triangles
    // and pull the median down.
    if (r->countIndirectTriangles) _triangleCounts[_triangleNext++ % _triangleCounts.size()] = s.triangles + s.shadowTriangles;
}

namespace {
// The median of the first `n` counts (of a ring that may have wrapped), or 0.
long long MedianOf(const std::vector<long long>& ring, std::size_t written) {
    // Slots not yet written still hold the zeros from Begin and must not count: after 10 writes
    // only the first 10 are used, and after a wrap the whole ring. Their order does not matter for
    // a median.
    std::vector<long long> v(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(std::min(written, ring.size())));
    if (v.empty()) return 0;
    // Puts just the middle element in its sorted place, which is cheaper than a full sort. With an
    // even number the upper of the two middle values is taken: 1, 2, 3, 4 gives 3.
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}
} // namespace

// Serves both the final report and ReportText during the run, so a missing platform, scene, save
// or sound is tolerated. The average divides wall time by frames, so 300 frames in 6 s give 20 ms
// with setup and pacing included, while the frameMs figures cover the frames alone. A replay
// reports the autoplay flag of its record in place of its own option.
nlohmann::json Application::BuildReport(double wallSeconds) const {
    const SceneRegistry::Entry* entry = SceneRegistry::Find(_sceneIndex);
    nlohmann::json j{
        {"scene", entry ? entry->name : ""},
        {"sceneIndex", _sceneIndex},
        {"headless", _headless},
        {"rendering", _platform && _platform->hasGL()},
        {"renderer", _platform && _platform->hasGL() ? GraphicsDevice::backendName() : "none"},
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
        {"autoplay", _replay ? _replay->start().autoplay : _options.autoplay},
        {"startupMs", _startupMs},
    };
    j["frameMs"] = {{"median", _frameMs.Quantile(0.5)},
                    {"p95", _frameMs.Quantile(0.95)},
                    {"max", static_cast<double>(_frameMs.max())}};
    if (_audio) {
        nlohmann::json played = nlohmann::json::object();
        for (int c = 0; c < kSoundCategoryCount; ++c)
            played[SoundCategoryName(static_cast<SoundCategory>(c))] = _audio->played(static_cast<SoundCategory>(c));
        j["soundsPlayed"] = played;
    }
    j["drawCalls"] = MedianOf(_drawCounts, _drawNext);
    j["triangles"] = MedianOf(_triangleCounts, _triangleNext);
    j["quality"] = Quality::Name(Quality::tier());
    RunReport::Fill(j);
    return j;
}

// A window run writes a report only when --report names a path; a headless one falls back to a
// path under the current folder. As with the screenshot, a failed write is remembered and turns
// the exit status to 1.
void Application::WriteReport(const nlohmann::json& j) {
    std::string path = _options.reportPath;
    if (path.empty() && _headless) path = "out/meadow-run.json";
    if (path.empty()) return;
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::string error;
    if (WriteWholeFile(path, j.dump(2) + "\n", error)) {
        _reportWritten = path;
    } else {
        Log::Diag("run report " + path + ": could not be written (" + error + ")");
        _outputFailed = true;
    }
}

} // namespace meadow
