/*
 * Runs the game in-process through RunMeadow and checks how a tuning file shapes or stops the run.
 * The tests start from the shipped JSON, change single fields in memory, write the result to a
 * scratch directory and pass its path with --tuning. They then judge the exit status, the captured
 * error text and which files exist on disk. The current tuning and the scene registry are reached
 * through static calls and outlive a run, so the test that completes one puts them back
 * afterwards.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/SceneRegistry.h"
#include "engine/save/SaveStore.h"
#include "scenes/MeadowGame.h"
#include "scenes/tuning/MeadowTuning.h"

namespace meadow {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Makes a new, uniquely named directory for one test, which the test removes at its end.
fs::path TempDir() {
    // This must be a writable array: mkdtemp replaces the X's in place and returns the same
    // buffer.
    char tmpl[] = "/tmp/meadow-tuning-XXXXXX";
    return fs::path(mkdtemp(tmpl));
}

Json ShippedTuning() {
    std::ifstream in(MeadowTuning::DefaultPath());
    // The arguments are no callback, exceptions on, and comments ignored. The shipped file may
    // therefore hold comments, and copies written from this value lose them. A syntax error throws
    // and so fails the test.
    return Json::parse(in, nullptr, true, true);
}

// Splits text at newlines and drops empty lines, so "a\n\nb\n" gives two entries and blank lines
// don't disturb a count of messages.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// The file the game ships with is complete and valid, and holds what the scene's defaults
// hold, so tests built on the defaults play the shipped game.
TEST(MeadowTuningTest, TheShippedFileLoadsAndMatchesTheDefaults) {
    std::vector<std::string> problems;
    auto t = MeadowTuning::Load(MeadowTuning::DefaultPath(), problems);
    // Has to be an ASSERT, since t is dereferenced below. The message checks for an empty list
    // before it takes the first problem.
    ASSERT_TRUE(t) << (problems.empty() ? std::string("(no message)") : problems.front());
    // Default-constructed, so its values come from the code and not from the file.
    const MeadowTuning d;
    const Json shipped = ShippedTuning();
    // A list of pairs that each start with a string becomes a JSON object, here from a group's
    // name to whether all its compared fields agree. A new tuning field is checked only once it is
    // added to a group here.
    const Json defaults = {
        {"sheep.stomachCapacity", d.sheep.stomachCapacity == t->sheep.stomachCapacity},
        {"start", d.start.coins == t->start.coins && d.start.wool == t->start.wool && d.start.sheep == t->start.sheep},
        {"herd", d.herd.sheepInitCost == t->herd.sheepInitCost &&
                     d.herd.sheepCostUpdatePercent == t->herd.sheepCostUpdatePercent},
        {"house", d.house.minLandSize == t->house.minLandSize && d.house.landUpgradeFactor == t->house.landUpgradeFactor &&
                      d.house.minUpgradeCost == t->house.minUpgradeCost &&
                      d.house.upgradeCostFactor == t->house.upgradeCostFactor},
        {"shavingMachine", d.shavingMachine.minWoolCapacity == t->shavingMachine.minWoolCapacity &&
                               d.shavingMachine.woolCapacityFactor == t->shavingMachine.woolCapacityFactor &&
                               d.shavingMachine.minUpgradeCost == t->shavingMachine.minUpgradeCost &&
                               d.shavingMachine.upgradeCostFactor == t->shavingMachine.upgradeCostFactor},
        {"woolStore", d.woolStore.woolCost == t->woolStore.woolCost},
        {"machines", d.sucker.reach == t->sucker.reach && d.washer.reach == t->washer.reach &&
                         d.washer.shaveRate == t->washer.shaveRate},
        {"grass", d.grass.gap == t->grass.gap && d.grass.regrowthTime == t->grass.regrowthTime &&
                      d.grass.cellSize == t->grass.cellSize},
        {"camera", d.camera.offset == t->camera.offset && d.camera.fieldOfView == t->camera.fieldOfView},
        {"joystick", d.joystick.dynamic == t->joystick.dynamic && d.joystick.maxLength == t->joystick.maxLength},
    };
    // EXPECT lets the loop go on, so one run names every group that differs.
    for (const auto& [what, same] : defaults.items()) EXPECT_TRUE(same.get<bool>()) << what;
}

// Each broken file stops the game before anything opens, with one line naming the file and
// the faulty field, and status 2; the save and the run report are never made.
TEST(MeadowTuningTest, BrokenFilesStopTheGameWithOneMessageAndStatusTwo) {
    const fs::path dir = TempDir();
    using Edit = std::function<void(Json&)>;
    struct Case {
        const char* what;
        Edit edit;          // null: write `text` instead
        const char* text;   // the file's contents when there is no edit; null: no file at all
        // Only the start of the message is compared, so an entry may stop early: ":3:" fixes the
        // line of the stray comma and leaves open what follows.
        std::string expected;  // after "meadow: <file>"
    };
    // Apart from the first two, each case changes one field of an otherwise shipped file, so the
    // one message can only be about that field. The extreme values fit a double but not a float:
    // 1e39 is above the float maximum of about 3.4e38, and 1e-50 would round to 0.
    const std::vector<Case> cases = {
        {"no file", nullptr, nullptr, ": cannot be read"},
        {"not JSON", nullptr, "{\n  \"sheep\": {\n    \"stomachCapacity\": 20,,\n", ":3:"},
        {"an empty stomach", [](Json& j) { j["sheep"]["stomachCapacity"] = 0; }, nullptr,
         ": sheep.stomachCapacity: must be between 0.1 and 1000000, got 0"},
        {"a machine that holds nothing", [](Json& j) { j["shavingMachine"]["minWoolCapacity"] = 0; }, nullptr,
         ": shavingMachine.minWoolCapacity: must be between 1 and 1000000, got 0"},
        {"a negative capacity step", [](Json& j) { j["shavingMachine"]["woolCapacityFactor"] = -5; }, nullptr,
         ": shavingMachine.woolCapacityFactor: must be between 0 and 1000000, got -5"},
        {"a word for a number", [](Json& j) { j["camera"]["fieldOfView"] = "wide"; }, nullptr,
         ": camera.fieldOfView: wants a number"},
        {"a missing field", [](Json& j) { j["grass"].erase("gap"); }, nullptr, ": grass.gap: missing"},
        {"too fast a growth", [](Json& j) { j["house"]["landUpgradeFactor"] = 0.7; }, nullptr,
         ": house.landUpgradeFactor: must be between 0 and 0.5, got 0.7"},
        {"a size of three numbers",
         [](Json& j) {
             // The braces make a JSON array of three numbers, one more than the field takes.
             j["house"]["minLandSize"] = {18, 22, 5};
         },
         nullptr, ": house.minLandSize: must hold 2 numbers, got 3"},
        {"a fraction of a coin", [](Json& j) { j["herd"]["sheepInitCost"] = 2.5; }, nullptr,
         ": herd.sheepInitCost: wants a whole number"},
        // Numbers that passed once and broke the arithmetic: read as 0, as infinity, or
        // asking for more memory than a phone has.
        {"a stomach a float reads as 0", [](Json& j) { j["sheep"]["stomachCapacity"] = 1e-320; }, nullptr,
         ": sheep.stomachCapacity: must be between 0.1 and 1000000, got "},
        {"cells too small to count", [](Json& j) { j["grass"]["cellSize"] = 1e-50; }, nullptr,
         ": grass.cellSize: must be between 0.1 and 50, got 1e-50"},
        {"a speed a float reads as infinity", [](Json& j) { j["camera"]["followSpeed"] = 1e39; }, nullptr,
         ": camera.followSpeed: must be between 0.01 and 1000, got 1e+39"},
        {"land a kilometre across",
         [](Json& j) {
             // Only the first element is out of range, which is why the expected path ends in
             // ".0".
             j["house"]["minLandSize"] = {1e6, 22};
         },
         nullptr, ": house.minLandSize.0: must be between 1 and 100, got 1000000"},
        {"a first herd of millions", [](Json& j) { j["start"]["sheep"] = 1e8; }, nullptr,
         ": start.sheep: must be between 0 and 1000, got 100000000"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter gives each case its own file name, so the "no file" case names a path that
        // was never written.
        const fs::path file = dir / ("tuning" + std::to_string(n++) + ".json");
        if (c.edit) {
            // Parsed afresh for each case, so edits don't pile up.
            Json j = ShippedTuning();
            c.edit(j);
            // The stream is a temporary: it is flushed and closed at the end of this statement,
            // before the game reads the file.
            std::ofstream(file) << j.dump(2);
        } else if (c.text) {
            std::ofstream(file) << c.text;
        }
        // The save goes in a subdirectory that doesn't exist yet, so the check below also catches
        // a run that only got as far as creating the folder.
        const fs::path save = dir / "save" / "meadow.db", report = dir / "run.json";
        std::ostringstream out, err;
        const int status = RunMeadow({"--null", "--frames", "2", "--tuning", file.string(), "--save", save.string(),
                                      "--report", report.string()},
                                     out, err);
        EXPECT_EQ(status, 2);
        const std::vector<std::string> lines = Lines(err.str());
        // Stops the test unless there is exactly one line, which also makes lines[0] valid below.
        ASSERT_EQ(lines.size(), 1u) << err.str();
        // rfind with position 0 can match only at the very start, so this is a prefix test.
        EXPECT_EQ(lines[0].rfind("meadow: " + file.string() + c.expected, 0), 0u) << lines[0];
        EXPECT_FALSE(fs::exists(save.parent_path()));
        EXPECT_FALSE(fs::exists(report));
    }
    std::ostringstream out, err;
    // Here --tuning is the last argument and has no value. Only the first line of the error text
    // is fixed, so more may follow it.
    EXPECT_EQ(RunMeadow({"--null", "--tuning"}, out, err), 2);
    const std::vector<std::string> lines = Lines(err.str());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "meadow: --tuning needs a file");
    fs::remove_all(dir);
}

// A good file given on the command line is the one the meadow is built with.
TEST(MeadowTuningTest, TheFileOnTheCommandLineTunesTheRun) {
    const fs::path dir = TempDir();
    Json j = ShippedTuning();
    // 4.25 is exact in binary, so the value survives the trip through JSON text to float and can
    // be compared with EXPECT_EQ.
    j["woolStore"]["woolCost"] = 4.25;
    j["start"]["sheep"] = 7;
    std::ofstream(dir / "mine.json") << j.dump(2);
    SceneRegistry::Clear();
    std::ostringstream out, err;
    const int status = RunMeadow({"--null", "--frames", "40", "--tuning", (dir / "mine.json").string(), "--save",
                                  (dir / "save.db").string(), "--report", (dir / "run.json").string()},
                                 out, err);
    EXPECT_EQ(status, 0) << err.str();
    // Read after RunMeadow has returned: the tuning it loaded is still the current one.
    EXPECT_EQ(MeadowTuning::Current().woolStore.woolCost, 4.25f);
    EXPECT_EQ(MeadowTuning::Current().start.sheep, 7);
    EXPECT_TRUE(fs::exists(dir / "run.json"));
    // The load spawned the tuned first herd and saved its size.
    EXPECT_EQ(SaveStore::Open((dir / "save.db").string())->GetInt("sheep", -1), 7);
    // Puts the defaults back, or later tests in this process would play with a herd of 7 and wool
    // at 4.25.
    MeadowTuning::SetCurrent(MeadowTuning{});
    SceneRegistry::Clear();
    fs::remove_all(dir);
}

} // namespace
} // namespace meadow
