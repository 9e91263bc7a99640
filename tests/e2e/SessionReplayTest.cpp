// Sessions recorded by the `meadow` executable and played back by it: a drawn session steered
// by real SDL pointer events, the built-in player's sessions, a killed session, records cut
// short or damaged, and a record whose tuning was changed behind its back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/SessionRecord.h"
#include "tests/e2e/MeadowCommandRun.h"
#include "tests/support/FileBytes.h"

namespace meadow {
namespace {

namespace fs = std::filesystem;
using test::ReadJson;
using test::RunMeadow;
using test::TempDir;

// The report without what a replay need not reproduce (timings, paths, the way it was shown).
nlohmann::json Outcome(nlohmann::json report) {
    for (const char* key : {"wallSeconds", "averageFrameMs", "startupMs", "frameMs", "headless", "rendering",
                            "renderer", "quality", "drawCalls", "triangles", "screenshot", "save", "savePersistent"})
        report.erase(key);
    return report;
}

// Every entry of every frame of a record, in order.
std::vector<session::Entry> Entries(const std::string& record) {
    std::string error;
    auto r = session::Reader::Open(record, error);
    EXPECT_TRUE(r) << error;
    std::vector<session::Entry> all;
    session::Frame f;
    while (r && r->Next(f)) all.insert(all.end(), f.entries.begin(), f.entries.end());
    return all;
}

bool Has(const std::vector<session::Entry>& entries, InputEvent::Kind kind, InputEvent::Origin origin) {
    for (const auto& e : entries)
        if (e.type == session::Entry::Type::Input && e.event.kind == kind && e.event.origin == origin) return true;
    return false;
}

// The feed the preloaded library pushes into SDL's queue: a mouse drag that steers the
// shepherd round, a finger drag, a focus loss while the finger is down, and a key press.
std::string PointerFeed() {
    std::string feed = "20 md 135 300";
    for (int f = 22; f <= 100; f += 2)
        feed += ";" + std::to_string(f) + " mm " + std::to_string(135 + (f % 40) - 20) + " " + std::to_string(300 - f);
    feed += ";101 mu 135 200;110 fd 0.5 0.6";
    for (int f = 112; f <= 160; f += 4) feed += ";" + std::to_string(f) + " fm 0.3 0." + std::to_string(f % 9 + 1);
    feed += ";165 fl;170 fg;175 kd a;176 ku a";
    return feed;
}

std::string PreloadEnv(const std::string& feed) {
    // Under the sanitizers their runtime must come first; the feed only wraps one SDL call.
    std::string env = "LD_PRELOAD='" MEADOW_POINTER_FEED "'";
    if (const char* preload = std::getenv("LD_PRELOAD"))
        env = "LD_PRELOAD='" + std::string(preload) + ":" MEADOW_POINTER_FEED "'";
    if (const char* asan = std::getenv("ASAN_OPTIONS"))
        env += " ASAN_OPTIONS='" + std::string(asan) + ":verify_asan_link_order=0'";
    return env + " MEADOW_POINTER_FEED='" + feed + "'";
}

TEST(SessionReplayTest, ADrawnSessionSteeredByRealPointerEventsReplaysHeadlessAndWithoutRenderingToTheSameReport) {
    TempDir dir;
    const auto rec = RunMeadow(
        "--headless --size 270x480 --frames 200 --save s/save.db --reset-save --record drawn.rec "
        "--report drawn.json --screenshot drawn.png",
        dir.path, PreloadEnv(PointerFeed()));
    ASSERT_EQ(rec.status, 0) << rec.err;
    EXPECT_NE(rec.out.find("session recorded to drawn.rec (200 frames)"), std::string::npos) << rec.out;

    // The record holds the events as the engine decoded them from SDL's queue.
    using K = InputEvent::Kind;
    using O = InputEvent::Origin;
    const auto entries = Entries(dir / "drawn.rec");
    EXPECT_TRUE(Has(entries, K::PointerDown, O::Mouse));
    EXPECT_TRUE(Has(entries, K::PointerMove, O::Mouse));
    EXPECT_TRUE(Has(entries, K::PointerDown, O::Touch));
    EXPECT_TRUE(Has(entries, K::FocusLost, O::Window));
    EXPECT_TRUE(Has(entries, K::PointerUp, O::Window)) << "the focus loss lets the finger go";
    EXPECT_TRUE(Has(entries, K::KeyDown, O::Keyboard));

    const nlohmann::json recorded = ReadJson(dir / "drawn.json");
    ASSERT_TRUE(recorded.is_object());
    for (const char* mode : {"--headless", "--null"}) {
        SCOPED_TRACE(mode);
        const auto rep = RunMeadow(std::string(mode) + " --replay drawn.rec --report replay.json", dir.path);
        EXPECT_EQ(rep.status, 0) << rep.out << rep.err;
        EXPECT_NE(rep.out.find("replay: same (200 frames)"), std::string::npos) << rep.out << rep.err;
        const nlohmann::json replayed = ReadJson(dir / "replay.json");
        EXPECT_EQ(Outcome(replayed), Outcome(recorded));
        EXPECT_EQ(replayed["rendering"], std::string(mode) == "--headless");
        EXPECT_NE(replayed["save"], recorded["save"]) << "a replay never plays into the recorded save";
    }

    // The input decided the run: the same session without it comes out otherwise.
    const auto still =
        RunMeadow("--null --size 270x480 --frames 200 --save t/save.db --reset-save --report still.json", dir.path);
    ASSERT_EQ(still.status, 0) << still.err;
    EXPECT_NE(Outcome(ReadJson(dir / "still.json")), Outcome(recorded));
}

// A virtual X display of the test's own, for a real window; none when Xvfb is missing.
struct VirtualDisplay {
    pid_t pid = -1;
    int number = -1;
    VirtualDisplay() {
        if (!fs::exists("/usr/bin/Xvfb")) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            std::freopen("/dev/null", "w", stderr);
            const std::string fd = std::to_string(fds[1]);
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x640x24", "-nolisten", "tcp",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes the display it took once it listens.
        char buffer[16] = {};
        const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
        close(fds[0]);
        if (n > 0) number = std::atoi(buffer);
    }
    ~VirtualDisplay() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    bool ok() const { return number >= 0; }
};

TEST(SessionReplayTest, AWindowSessionAtItsMeasuredStepsReplaysToTheSameReport) {
    VirtualDisplay display;
    if (!display.ok()) GTEST_SKIP() << "no Xvfb to open a window on";
    TempDir dir;
    // Steered by the mouse, closed by its close button: no frame or time limit, so every step
    // is the time the frame really took.
    std::string feed = "10 md 135 300";
    for (int f = 12; f <= 80; f += 2) feed += ";" + std::to_string(f) + " mm " + std::to_string(115 + f % 40) + " 250";
    feed += ";81 mu 135 250;120 quit";
    const auto rec = RunMeadow(
        "--window --size 270x480 --save s/save.db --reset-save --record window.rec --report window.json", dir.path,
        "env -u SDL_VIDEODRIVER DISPLAY=:" + std::to_string(display.number) + " " + PreloadEnv(feed));
    ASSERT_EQ(rec.status, 0) << rec.err;
    const nlohmann::json recorded = ReadJson(dir / "window.json");
    ASSERT_EQ(recorded["headless"], false) << recorded.dump();
    ASSERT_EQ(recorded["frames"], 120);
    EXPECT_NE(recorded["gameSeconds"].get<double>(), 2.0) << "a window runs at the steps it measures";

    const auto rep = RunMeadow("--null --replay window.rec --report replay.json", dir.path);
    EXPECT_EQ(rep.status, 0) << rep.err;
    EXPECT_NE(rep.out.find("replay: same (120 frames)"), std::string::npos) << rep.out << rep.err;
    EXPECT_EQ(Outcome(ReadJson(dir / "replay.json")), Outcome(recorded));

    // In a window of its own, where the mouse would be live: the replay takes none of it.
    const auto shown = RunMeadow("--window --replay window.rec --replay-speed 8 --report shown.json", dir.path,
                                 "env -u SDL_VIDEODRIVER DISPLAY=:" + std::to_string(display.number) + " " +
                                     PreloadEnv("5 md 10 10;6 mm 200 400;30 mu 200 400"));
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("replay: same (120 frames)"), std::string::npos) << shown.out << shown.err;
    const nlohmann::json shownReport = ReadJson(dir / "shown.json");
    EXPECT_EQ(shownReport["headless"], false) << shown.err;
    EXPECT_EQ(Outcome(shownReport), Outcome(recorded));
}

TEST(SessionReplayTest, TheBuiltInPlayersSessionRecordsAndReplaysLikeAPersons) {
    TempDir dir;
    const auto rec = RunMeadow(
        "--null --autoplay --seconds 60 --save s/save.db --reset-save --record auto.rec "
        "--report auto.json",
        dir.path);
    ASSERT_EQ(rec.status, 0) << rec.err;
    const nlohmann::json recorded = ReadJson(dir / "auto.json");
    // It played through the touch screen, and that play is what the record holds.
    ASSERT_GT(recorded.value("sheepShorn", 0), 0) << recorded.dump();
    EXPECT_TRUE(Has(Entries(dir / "auto.rec"), InputEvent::Kind::PointerDown, InputEvent::Origin::Script));

    const auto rep = RunMeadow("--null --replay auto.rec --report replay.json", dir.path);
    EXPECT_EQ(rep.status, 0) << rep.err;
    EXPECT_NE(rep.out.find("replay: same (3600 frames)"), std::string::npos) << rep.out << rep.err;
    const nlohmann::json replayed = ReadJson(dir / "replay.json");
    EXPECT_EQ(Outcome(replayed), Outcome(recorded));
    EXPECT_EQ(replayed["autoplay"], true) << "the report says whose input it was";
}

TEST(SessionReplayTest, AReplayStartsFromTheRecordedSaveAndTuningAndLeavesThePlayersSaveAlone) {
    TempDir dir;
    // A save with progress in it, then a session recorded on it.
    ASSERT_EQ(RunMeadow("--null --autoplay --seconds 40 --save s/save.db --reset-save", dir.path).status, 0);
    ASSERT_EQ(
        RunMeadow("--null --autoplay --seconds 20 --save s/save.db --record on.rec --report on.json", dir.path).status,
        0);
    const std::string saveAfter = test::ReadFile(dir / "s/save.db");
    std::string error;
    auto reader = session::Reader::Open(dir / "on.rec", error);
    ASSERT_TRUE(reader) << error;
    EXPECT_FALSE(reader->start().save.empty()) << "the progress the session started from is in the record";

    fs::create_directories(dir.path / "data");
    const auto rep = RunMeadow("--null --replay on.rec --report replay.json", dir.path,
                               "XDG_DATA_HOME='" + (dir.path / "data").string() + "'");
    EXPECT_EQ(rep.status, 0) << rep.err;
    EXPECT_NE(rep.out.find("replay: same"), std::string::npos) << rep.out;
    EXPECT_EQ(test::ReadFile(dir / "s/save.db"), saveAfter);
    EXPECT_FALSE(fs::exists(dir.path / "data/meadow")) << "the player's default save is never opened";
    EXPECT_EQ(Outcome(ReadJson(dir / "replay.json")), Outcome(ReadJson(dir / "on.json")));

    // A save named for the replay must be new: an existing one is never played into.
    const auto onto = RunMeadow("--null --replay on.rec --save s/save.db", dir.path);
    EXPECT_EQ(onto.status, 2);
    EXPECT_NE(onto.err.find("already exists"), std::string::npos) << onto.err;
    EXPECT_EQ(test::ReadFile(dir / "s/save.db"), saveAfter);
    const auto kept = RunMeadow("--null --replay on.rec --save kept/save.db", dir.path);
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_TRUE(fs::exists(dir.path / "kept/save.db"));

    // The same frames of a first launch on a changed tuning (more coins at the start) come out
    // otherwise: the replay plays the record's tuning, not the file's, and names the first key
    // that differs.
    ASSERT_EQ(
        RunMeadow("--null --autoplay --seconds 10 --save f/save.db --reset-save --record fresh.rec", dir.path).status,
        0);
    reader = session::Reader::Open(dir / "fresh.rec", error);
    ASSERT_TRUE(reader) << error;
    session::Start start = reader->start();
    ASSERT_TRUE(start.save.empty());
    for (auto& [name, text] : start.files) {
        if (name != "tuning") continue;
        const auto at = text.find("\"coins\": 0");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 10, "\"coins\": 777");
    }
    auto writer = session::Writer::Create(dir / "changed.rec", error);
    ASSERT_TRUE(writer) << error;
    writer->WriteStart(start);
    session::Frame f;
    while (reader->Next(f)) {
        for (const auto& e : f.entries) {
            if (e.type == session::Entry::Type::Input)
                writer->AddInput(e.event);
            else
                writer->AddSize(e.width, e.height);
        }
        writer->EndFrame(f.deltaTime);
    }
    ASSERT_EQ(reader->ending(), session::Reader::Ending::Finished);
    writer->Finish(reader->recordedFrames(), reader->digest());
    writer.reset();
    const auto changed = RunMeadow("--null --replay changed.rec", dir.path);
    EXPECT_EQ(changed.status, 1) << changed.out << changed.err;
    EXPECT_NE(changed.out.find("replay: differs: "), std::string::npos) << changed.out;
    EXPECT_NE(changed.out.find("recorded "), std::string::npos) << changed.out;
}

TEST(SessionReplayTest, AKilledSessionsRecordReplaysToItsLastFrame) {
    TempDir dir;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(dir.path.c_str()) != 0) _exit(126);
        std::freopen("/dev/null", "w", stdout);
        execl(MEADOW_EXECUTABLE, MEADOW_EXECUTABLE, "--null", "--autoplay", "--seconds", "1000000", "--save",
              "s/save.db", "--reset-save", "--record", "killed.rec", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Killed once it has recorded a few seconds of play.
    const fs::path record = dir.path / "killed.rec";
    for (int i = 0; i < 600; ++i) {
        std::error_code ec;
        if (fs::file_size(record, ec) > 30000 && !ec) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the session ended before it was killed";

    const auto rep = RunMeadow("--null --replay killed.rec --report replay.json", dir.path);
    EXPECT_EQ(rep.status, 0) << rep.err;
    EXPECT_NE(rep.out.find("without the session's end"), std::string::npos) << rep.out << rep.err;
    const nlohmann::json replayed = ReadJson(dir / "replay.json");
    const std::int64_t frames = replayed.value("frames", std::int64_t{0});
    ASSERT_GT(frames, 60);

    // What it replays is the session it was: the same player run to that frame and quit.
    const auto again = RunMeadow(
        "--null --autoplay --frames " + std::to_string(frames) + " --save t/save.db --reset-save --report again.json",
        dir.path);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Outcome(replayed), Outcome(ReadJson(dir / "again.json")));
}

TEST(SessionReplayTest, ARecordCutEveryFewHundredBytesReplaysToItsCutOrIsRefused) {
    TempDir dir;
    ASSERT_EQ(
        RunMeadow("--null --autoplay --seconds 15 --save s/save.db --reset-save --record full.rec", dir.path).status,
        0);
    const std::string full = test::ReadFile(dir / "full.rec");
    ASSERT_GT(full.size(), 2000u);
    std::int64_t lastFrames = 0;
    for (std::size_t cut = 0; cut < full.size(); cut += 317) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut) + " of " + std::to_string(full.size()));
        test::WriteFile(dir.path / "cut.rec", full.substr(0, cut));
        fs::remove(dir.path / "cut.json");
        const auto r = RunMeadow("--null --replay cut.rec --report cut.json", dir.path);
        ASSERT_TRUE(r.status == 0 || r.status == 2) << r.status << r.out << r.err;
        if (!fs::exists(dir.path / "cut.json")) {
            // Refused before a frame: the record's start is not whole.
            EXPECT_EQ(r.status, 2);
            EXPECT_NE(r.err.find("session record cut.rec"), std::string::npos) << r.err;
            continue;
        }
        const std::int64_t frames = ReadJson(dir / "cut.json").value("frames", std::int64_t{-1});
        if (r.status == 2) {
            EXPECT_NE(r.err.find("cut short"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("the " + std::to_string(frames) + " frame(s) before it were replayed"),
                      std::string::npos)
                << r.err;
        } else {
            EXPECT_NE(r.out.find("stops after frame " + std::to_string(frames)), std::string::npos) << r.out;
        }
        EXPECT_GE(frames, lastFrames) << "a longer piece never replays fewer frames";
        lastFrames = frames;
    }
    EXPECT_GT(lastFrames, 0);
}

TEST(SessionReplayTest, WhatIsNoRecordOfThisGameIsRefusedBeforeAnythingOpens) {
    TempDir dir;
    ASSERT_EQ(RunMeadow("--null --frames 5 --save s/save.db --reset-save --record good.rec", dir.path).status, 0);
    const std::string good = test::ReadFile(dir / "good.rec");
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"an empty file", "", "the file is empty"},
        {"another game's file", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "not a session record of this game"},
        {"a newer format", good.substr(0, 8) + "\x07" + good.substr(9), "format version 7"},
        {"garbage after the magic", good.substr(0, 9) + std::string(5000, '\xee'), "session record bad.rec: byte 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::WriteFile(dir.path / "bad.rec", c.bytes);
        const auto r = RunMeadow("--null --replay bad.rec --report bad.json", dir.path);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir.path / "bad.json")) << "nothing ran";
    }
    const auto missing = RunMeadow("--null --replay nowhere.rec", dir.path);
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("nowhere.rec"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace meadow
