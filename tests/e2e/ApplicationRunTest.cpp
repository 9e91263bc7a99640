/*
 * Runs the whole application inside the test process and checks what it leaves behind. A test
 * clears the scene registry, usually registers scenes built around small probe components, parses
 * a command line into options, runs it, and then compares probe counters, the JSON report and the
 * reopened save with the expected frames. The application builds the scene objects itself, so the
 * probes keep their results in static members that the test can read after the scene is gone.
 * Those statics, the registry, the time scale and the quality mode outlive a single run, which is
 * why tests reset or restore them around it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/Application.h"
#include "engine/app/SceneManager.h"
#include "engine/app/SceneRegistry.h"
#include "engine/app/Services.h"
#include "engine/core/Log.h"
#include "engine/render/Quality.h"
#include "engine/save/SaveStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "scenes/SceneCatalog.h"

namespace meadow {
namespace {

namespace fs = std::filesystem;

// Counts across scenes rather than per object: both scenes of the first test hold a fresh probe,
// and the static counters carry on from one to the next.
struct RunProbe : Component {
    static inline int updates = 0;
    static inline int quits = 0;
    // Overwritten by the Start of each new probe, so after a run it holds what the scene built
    // last found in the save; -1 stands for no saved value.
    static inline int savedSeen = -1;
    void Start() override { savedSeen = Services::save().GetInt("probe", -1); }
    void Update() override {
        ++updates;
        // Saved before the scene change is asked for, so the next scene's Start already finds 5 in
        // the store.
        Services::save().SetInt("probe", updates);
        // Equality makes this a one-time request: the count goes on to 6 in the next scene, whose
        // probe therefore does not ask again.
        if (updates == 5) SceneManager::LoadScene(2);
    }
    void OnApplicationQuit() override { ++quits; }
};

// Makes a new, empty folder that the caller removes. mkdtemp writes the final name over the six X
// characters, so the template has to be a writable array and not a string literal.
fs::path TempDir() {
    char tmpl[] = "/tmp/meadow-app-XXXXXX";
    return fs::path(mkdtemp(tmpl));
}

// Twelve frames are split by the probe: it saves and asks for scene 2 on its fifth update, which
// leaves seven for the second scene.
TEST(ApplicationRunTest, HeadlessRunWritesScreenshotAndReportAndQuitsCleanly) {
    fs::path dir = TempDir();
    SceneRegistry::Clear();
    RegisterScenes();
    SceneRegistry::Register(1, "Probe", [](Scene& s) { s.CreateObject("probe")->AddComponent<RunProbe>(); });
    SceneRegistry::Register(2, "Next", [](Scene& s) { s.CreateObject("probe")->AddComponent<RunProbe>(); });
    // The counters are static and may hold the updates of an earlier test in the same process;
    // without the reset the fifth update would not fall on the fifth frame.
    RunProbe::updates = 0;
    RunProbe::quits = 0;

    std::string error;
    auto options = AppOptions::Parse({"--headless", "--scene", "1", "--frames", "12", "--screenshot", (dir / "shot.png").string(),
                                      "--report", (dir / "run.json").string(), "--save", (dir / "save.db").string()},
                                     error);
    ASSERT_TRUE(options) << error;
    {
        // The block destroys the application before the test reads its files and opens the same
        // save again.
        Application app(*options);
        ASSERT_EQ(app.Run(), 0);
        EXPECT_EQ(app.screenshotWritten(), (dir / "shot.png").string());
    }
    // The first scene ran 5 frames, then a fresh build of the next one the other 7; only
    // the scene still running at the end hears of the quit.
    EXPECT_EQ(RunProbe::updates, 12);
    EXPECT_EQ(RunProbe::quits, 1);
    // Start ran twice, first with whatever the new save gave and then with the 5 written just
    // before the switch; only the second reading is left.
    EXPECT_EQ(RunProbe::savedSeen, 5) << "the next scene reads what the first one saved";

    ASSERT_TRUE(fs::exists(dir / "shot.png"));
    std::ifstream png(dir / "shot.png", std::ios::binary);
    // A PNG starts with an 8-byte signature whose bytes 1 to 3 are the letters P, N and G, hence
    // the offset of 1 below. The zeroed buffer makes a file that is too short fail the comparison.
    char magic[8] = {};
    png.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");

    std::ifstream in(dir / "run.json");
    nlohmann::json report = nlohmann::json::parse(in);
    EXPECT_EQ(report["frames"], 12);
    EXPECT_EQ(report["scene"], "Next");
    EXPECT_EQ(report["headless"], true);
    EXPECT_EQ(report["rendering"], true);
    // Twelve frames of 1/60 s make 0.2 s; the tolerance allows for rounding while the steps are
    // summed.
    EXPECT_NEAR(report["gameSeconds"].get<double>(), 12.0 / 60.0, 1e-6);
    EXPECT_EQ(report["savePersistent"], true);

    // What the run wrote is there for the next one.
    auto store = SaveStore::Open((dir / "save.db").string());
    // The key would read -1 if it were missing, so 12 shows that the write of the very last frame
    // reached the file.
    EXPECT_EQ(store->GetInt("probe", -1), 12);
    fs::remove_all(dir);
    SceneRegistry::Clear();
}

// The report names the backend that drew: gl unless gles was asked for ("none" without GL).
TEST(ApplicationRunTest, TheReportNamesTheRendererThatDrew) {
    fs::path dir = TempDir();
    SceneRegistry::Clear();
    RegisterScenes();
    SceneRegistry::Register(1, "Probe", [](Scene& s) { s.CreateObject("probe")->AddComponent<RunProbe>(); });
    struct Case {
        std::vector<std::string> extra;
        const char* renderer;
    };
    // The first case passes no renderer option and so checks the default. Neighbouring cases
    // expect different names, so a report left over from the run before would fail the comparison.
    for (const Case& c : {Case{{}, "gl"}, Case{{"--renderer", "gles"}, "gles"}, Case{{"--renderer", "gl"}, "gl"}}) {
        SCOPED_TRACE(c.renderer);
        std::vector<std::string> args = {"--headless", "--scene", "1", "--frames", "2", "--report", (dir / "run.json").string(),
                                         "--save", (dir / "save.db").string()};
        // The extra words go after the shared ones; an empty list leaves the command line as it
        // is.
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        std::string error;
        auto options = AppOptions::Parse(args, error);
        ASSERT_TRUE(options) << error;
        {
            Application app(*options);
            ASSERT_EQ(app.Run(), 0);
        }
        std::ifstream in(dir / "run.json");
        nlohmann::json report = nlohmann::json::parse(in);
        EXPECT_EQ(report["rendering"], true);
        EXPECT_EQ(report["renderer"], c.renderer);
    }
    fs::remove_all(dir);
    SceneRegistry::Clear();
}

TEST(ApplicationRunTest, NullDeviceRunsTheLogicWithoutRendering) {
    fs::path dir = TempDir();
    SceneRegistry::Clear();
    SceneRegistry::Register(1, "Probe", [](Scene& s) { s.CreateObject("probe")->AddComponent<RunProbe>(); });
    RunProbe::updates = 0;
    std::string error;
    // The scene is chosen by name here, where other tests give its index, and the length is given
    // in seconds instead of frames.
    auto options = AppOptions::Parse({"--null", "--scene", "Probe", "--seconds", "0.05", "--report",
                                      (dir / "run.json").string(), "--save", (dir / "save.db").string()},
                                     error);
    ASSERT_TRUE(options) << error;
    Application app(*options);
    ASSERT_EQ(app.Run(), 0);
    EXPECT_TRUE(app.screenshotWritten().empty());
    // The application is still alive at this point, so the report has to be complete by the time
    // Run returns.
    std::ifstream in(dir / "run.json");
    nlohmann::json report = nlohmann::json::parse(in);
    EXPECT_EQ(report["rendering"], false);
    EXPECT_EQ(report["renderer"], "none");
    EXPECT_EQ(report["frames"], 3);  // 0.05 s at 1/60 s per frame
    fs::remove_all(dir);
    SceneRegistry::Clear();
}

// Sets the run's time scale as soon as its scene is built.
struct ScaleProbe : Component {
    // Static so that the test can choose the value before the scene builder creates the probe.
    static inline float scale = 1.f;
    void Awake() override { Time::SetTimeScale(scale); }
};

TEST(ApplicationRunTest, SecondsAreGameTimeWhateverTheTimeScale) {
    struct Case {
        float scale;
        int frames;  // 0.1 s of game time at 1/60 s frames
    };
    // Game time per frame is the scale times 1/60 s, so the frame count is 0.1 * 60 / scale: at
    // 0.5 a frame adds 1/120 s and 12 are needed, at 2 it adds 1/30 s and 3 are enough.
    for (const Case c : {Case{1.f, 6}, Case{0.5f, 12}, Case{0.25f, 24}, Case{2.f, 3}}) {
        fs::path dir = TempDir();
        SceneRegistry::Clear();
        // The command line below names no scene, so the run has to start this one, the only one
        // registered, by itself.
        SceneRegistry::Register(0, "Scaled", [](Scene& s) { s.CreateObject("probe")->AddComponent<ScaleProbe>(); });
        ScaleProbe::scale = c.scale;
        std::string error;
        auto options = AppOptions::Parse(
            {"--null", "--seconds", "0.1", "--report", (dir / "run.json").string(), "--save", (dir / "save.db").string()},
            error);
        ASSERT_TRUE(options) << error;
        Application app(*options);
        ASSERT_EQ(app.Run(), 0);
        std::ifstream in(dir / "run.json");
        nlohmann::json report = nlohmann::json::parse(in);
        EXPECT_EQ(report["frames"], c.frames) << "scale " << c.scale;
        EXPECT_NEAR(report["gameSeconds"].get<double>(), 0.1, 1e-6) << "scale " << c.scale;
        fs::remove_all(dir);
    }
    // The probe changed the time scale through a static call, so it is reset for the tests that
    // follow in this process.
    Time::Reset();
    SceneRegistry::Clear();
}

TEST(ApplicationRunTest, ASaveIntoAFolderThatIsNotThereYetMakesTheFolder) {
    fs::path dir = TempDir();
    SceneRegistry::Clear();
    SceneRegistry::Register(1, "Probe", [](Scene& s) { s.CreateObject("probe")->AddComponent<RunProbe>(); });
    RunProbe::updates = 0;
    // Two levels are missing, so making only the last folder would not be enough.
    const fs::path save = dir / "new" / "deeper" / "save.db";
    std::string error;
    auto options = AppOptions::Parse(
        {"--null", "--scene", "1", "--frames", "3", "--report", (dir / "run.json").string(), "--save", save.string()}, error);
    ASSERT_TRUE(options) << error;
    {
        // Declared before the application so that messages from its construction are captured as
        // well.
        LogCapture log;
        Application app(*options);
        ASSERT_EQ(app.Run(), 0);
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty log.
        EXPECT_TRUE(log.diag().empty()) << log.diag().front().text;
    }
    std::ifstream in(dir / "run.json");
    EXPECT_EQ(nlohmann::json::parse(in)["savePersistent"], true);
    EXPECT_EQ(SaveStore::Open(save.string())->GetInt("probe", -1), 3) << "the session's progress reached the file";

    // A folder that cannot be made is named, and the run still goes on.
    auto blocked = AppOptions::Parse({"--null", "--scene", "1", "--frames", "2", "--save", "/proc/nope/save.db"}, error);
    ASSERT_TRUE(blocked) << error;
    // The capture starts after parsing and still has to see the message, so the folder is tried by
    // the application and not by the parser.
    LogCapture log;
    Application app(*blocked);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(log.DiagContains("option --save: cannot make the folder /proc/nope"));
    fs::remove_all(dir);
    SceneRegistry::Clear();
}

// Reloads its own scene by build index once, on its third frame, the way game code does.
struct ReloadProbe : Component {
    // Both vectors get one entry per build of the scene, so their length is also the number of
    // builds.
    static inline std::vector<int> indicesAtStart;
    static inline std::vector<int> framesPerBuild;
    void Start() override {
        // The new counter has to exist before the first Update, which increments the last element.
        indicesAtStart.push_back(SceneManager::activeSceneIndex());
        framesPerBuild.push_back(0);
    }
    void Update() override {
        // The size test limits the reload to the first build. Without it the second build would
        // reload on its own third frame too, and eight frames would split into 3, 3 and 2.
        if (++framesPerBuild.back() == 3 && framesPerBuild.size() == 1)
            SceneManager::LoadScene(SceneManager::activeSceneIndex());
    }
};

TEST(ApplicationRunTest, ASceneReloadsItselfByItsOwnBuildIndex) {
    SceneRegistry::Clear();
    SceneRegistry::Register(1, "Other", [](Scene& s) { s.CreateObject("other"); });
    // Index 4 is deliberately not the scene's position among the two registered, so confusing a
    // position with a build index would show.
    SceneRegistry::Register(4, "Level", [](Scene& s) { s.CreateObject("probe")->AddComponent<ReloadProbe>(); });
    ReloadProbe::indicesAtStart.clear();
    ReloadProbe::framesPerBuild.clear();
    std::string error;
    // The test needs no saved data, so it uses a save path that cannot be created and has no
    // folder to remove.
    auto options = AppOptions::Parse({"--null", "--scene", "Level", "--frames", "8", "--save", "/proc/nope/save.db"}, error);
    ASSERT_TRUE(options) << error;
    Application app(*options);
    ASSERT_EQ(app.Run(), 0);
    EXPECT_EQ(ReloadProbe::indicesAtStart, (std::vector<int>{4, 4}));
    // A fresh build: its probe starts counting again from the frame after the reload.
    EXPECT_EQ(ReloadProbe::framesPerBuild, (std::vector<int>{3, 5}));
    EXPECT_EQ(app.sceneIndex(), 4);
    SceneRegistry::Clear();
}

// The report tells what the frames cost the renderer and at which quality they were drawn;
// a run without rendering has nothing to count.
TEST(ApplicationRunTest, TheReportHoldsTheMedianDrawsAndTrianglesAndTheQuality) {
    SceneRegistry::Clear();
    RegisterScenes();
    const struct {
        const char* mode;
        const char* quality;
        bool drawn;
    } cases[] = {{"--headless", "low", true}, {"--headless", "auto", true}, {"--null", "high", false}};
    for (const auto& c : cases) {
        fs::path dir = TempDir();
        std::string error;
        auto options = AppOptions::Parse({c.mode, "--scene", "demo", "--frames", "40", "--quality", c.quality, "--report",
                                          (dir / "run.json").string(), "--save", (dir / "save.db").string()},
                                         error);
        ASSERT_TRUE(options) << error;
        {
            Application app(*options);
            ASSERT_EQ(app.Run(), 0);
        }
        std::ifstream in(dir / "run.json");
        nlohmann::json report = nlohmann::json::parse(in);
        // Nothing drew without a device.
        EXPECT_EQ(report["renderer"], c.drawn ? "gl" : "none") << c.quality;
        // With "auto" the report must name the tier that was settled on, which may be any of the
        // three, and not the word "auto".
        if (std::string(c.quality) == "auto") {
            const std::string tier = report["quality"];
            EXPECT_TRUE(tier == "low" || tier == "medium" || tier == "high") << tier;
        } else {
            EXPECT_EQ(report["quality"], c.quality);
        }
        if (c.drawn) {
            // Loose lower bounds: they catch a nearly empty picture without tying the test to the
            // exact contents of the scene.
            EXPECT_GT(report["drawCalls"].get<int>(), 3) << c.quality;
            EXPECT_GT(report["triangles"].get<long long>(), 1000) << c.quality;
        } else {
            EXPECT_EQ(report["drawCalls"], 0);
            EXPECT_EQ(report["triangles"], 0);
        }
        fs::remove_all(dir);
    }
    // The quality mode is set through a static call and would otherwise carry over from the last
    // run into later tests.
    Quality::SetMode(Quality::Mode::High);
    SceneRegistry::Clear();
}

TEST(ApplicationRunTest, AnUnknownSceneIsRefusedByName) {
    SceneRegistry::Clear();
    std::string error;
    auto options = AppOptions::Parse({"--null", "--scene", "Nowhere", "--frames", "1", "--save", "/proc/nope/save.db"}, error);
    // Parsing accepts a name it cannot place; the empty registry is consulted later, and Run then
    // answers with status 2.
    ASSERT_TRUE(options);
    Application app(*options);
    EXPECT_EQ(app.Run(), 2);
}

} // namespace
} // namespace meadow
