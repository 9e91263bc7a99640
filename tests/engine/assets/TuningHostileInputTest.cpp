// Tuning files as they reach players' machines: cut short, empty, not text at all, not files
// at all, or with a value just past what the game accepts. Each is refused with messages that
// name the file and the field; none is half applied and none hangs or crashes the reader.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/JsonDocument.h"
#include "scenes/tuning/MeadowTuning.h"
#include "tests/support/TempFolder.h"

namespace meadow {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::string Shipped() {
    std::ifstream in(MeadowTuning::DefaultPath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool StartsWith(const std::string& text, const std::string& lead) { return text.rfind(lead, 0) == 0; }

// Every message, for a failure's report; a list that should have held one and is empty says so.
std::string Messages(const std::vector<std::string>& errors) {
    if (errors.empty()) return "(no message)";
    std::string all;
    for (const std::string& e : errors) all += e + "\n";
    return all;
}

TEST(TuningHostileInputTest, EveryCutOfTheShippedFileIsRefusedAtItsEnd) {
    const std::string text = Shipped();
    const std::size_t last = text.rfind('}');
    ASSERT_NE(last, std::string::npos);
    test::TempFolder dir;
    const fs::path file = dir.path() / "meadow.json";
    std::vector<std::string> errors;
    ASSERT_TRUE(MeadowTuning::Load(dir.Write("meadow.json", text), errors)) << Messages(errors);

    for (std::size_t size = 0; size <= last; ++size) {
        const std::string cut = text.substr(0, size);
        std::string error;
        const auto doc = JsonDocument::Parse(cut, file.string(), error);
        ASSERT_FALSE(doc) << "a file cut after " << size << " bytes reads as JSON";
        // The place named is where the cut text ends (or, inside an open comment, where the
        // comment began): never past it.
        const std::size_t lines = static_cast<std::size_t>(std::count(cut.begin(), cut.end(), '\n')) + 1;
        ASSERT_TRUE(StartsWith(error, file.string() + ":")) << error;
        const std::size_t line = std::stoul(error.substr(file.string().size() + 1));
        ASSERT_GE(line, 1u) << error;
        ASSERT_LE(line, lines) << "cut after " << size << " bytes: " << error;
        ASSERT_NE(error.find(": not valid JSON: "), std::string::npos) << error;
    }
    // What a cut file does to the game's reader: one message, and no tuning.
    errors.clear();
    EXPECT_FALSE(MeadowTuning::Load(dir.Write("meadow.json", text.substr(0, text.size() / 2)), errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(StartsWith(errors[0], file.string() + ":")) << errors[0];
}

TEST(TuningHostileInputTest, WhatIsNotATuningFileIsNamedAndNeverWaitedOn) {
    test::TempFolder dir;
    const fs::path fifo = dir.path() / "pipe.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string nested;
    for (int i = 0; i < 200000; ++i) nested += "{\"sheep\":";
    nested += "[]" + std::string(200000, '}');
    struct Case {
        const char* what;
        fs::path file;
        const char* says;  // part of the one message
    };
    const std::vector<Case> cases = {
        {"missing", dir.path() / "none.json", "cannot be read"},
        {"a folder", dir.Folder("folder.json"), "cannot be read"},
        // Opening either would block, or read for ever.
        {"a pipe with no writer", fifo, "not a regular file"},
        {"an endless device", "/dev/zero", "not a regular file"},
        {"empty", dir.Write("empty.json", ""), ":1:1: not valid JSON"},
        {"blank", dir.Write("blank.json", "\n\n   \n"), ":4:1: not valid JSON"},
        {"only a comment", dir.Write("comment.json", "// all values removed\n"), ":2:1: not valid JSON"},
        {"an open comment", dir.Write("open.json", "{ /* the rest went missing"), "not valid JSON"},
        {"binary", dir.Write("binary.json", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)), ":1:1: not valid JSON"},
        {"a NUL inside", dir.Write("nul.json", std::string("{\"sheep\": {\0}}", 14)), ":1:12: not valid JSON"},
        {"text in another encoding", dir.Write("latin1.json", "{\"name\": \"b\xe9\xe9\"}"), "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> errors;
        EXPECT_FALSE(MeadowTuning::Load(c.file, errors));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(StartsWith(errors[0], c.file.string() + ":")) << errors[0];
        EXPECT_NE(errors[0].find(c.says), std::string::npos) << errors[0];
    }

    // Deep nesting is read without recursion: the fields it lacks are named.
    std::vector<std::string> errors;
    EXPECT_FALSE(MeadowTuning::Load(dir.Write("deep.json", nested), errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_TRUE(StartsWith(errors[0], (dir.path() / "deep.json").string() + ": sheep.")) << errors[0];

    // An editor's byte-order mark is not a fault.
    errors.clear();
    EXPECT_TRUE(MeadowTuning::Load(dir.Write("bom.json", "\xef\xbb\xbf" + Shipped()), errors))
        << (errors.empty() ? "" : errors[0]);
}

// Each limit the reader sets, met exactly and passed by a hair.
TEST(TuningHostileInputTest, ValuesAtEachLimitLoadAndJustPastItAreNamed) {
    const Json shipped = Json::parse(Shipped(), nullptr, true, true);
    struct Case {
        const char* field;  // as the message names it
        Json value;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"camera.fieldOfView", 1, true},
        {"camera.fieldOfView", 179, true},
        {"camera.fieldOfView", 0.999, false},
        {"camera.fieldOfView", 179.001, false},
        {"joystick.maxDist", 1, true},
        {"joystick.maxDist", 0, false},
        {"joystick.maxDist", 1.0001, false},
        {"house.landUpgradeFactor", 0, true},
        {"house.landUpgradeFactor", 0.5, true},
        {"house.landUpgradeFactor", 0.5001, false},
        {"house.landUpgradeFactor", -0.0001, false},
        {"grass.gap", 0.1, true},
        {"grass.gap", 0.0999, false},
        {"grass.topColor", Json::array({0, 0, 0, 1}), true},
        {"grass.topColor.3", Json::array({0, 0, 0, 1.01}), false},
        {"grass.topColor.0", Json::array({-0.01, 0, 0, 1}), false},
        {"grass.baseColor", Json::array({0, 0, 0}), false},
        {"house.minLandSize.0", Json::array({0, 22}), false},
        {"start.coins", 2147483647, true},
        {"start.coins", 2147483648.0, false},
        {"start.coins", -1, false},
        {"start.coins", 1.5, false},
        {"shavingMachine.minWoolCapacity", 1, true},
        {"shavingMachine.minWoolCapacity", 0, false},
        {"sheep.stomachCapacity", 0.1, true},
        {"sheep.stomachCapacity", 1e-9, false},
        {"sheep.stomachCapacity", 0, false},
        {"sheep.stomachCapacity", "20", false},
        {"sheep.startFull", 1, false},
        {"sheep.maxRadius", nullptr, false},
        {"sheep.minRadius", 0.61, false},  // above the shipped maxRadius
    };
    test::TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value.dump());
        Json j = shipped;
        std::string path = c.field;
        // A message about one element of an array names the element; the value replaces the array.
        if (const std::size_t dot = path.rfind('.'); std::isdigit(static_cast<unsigned char>(path[dot + 1])))
            path = path.substr(0, dot);
        const std::size_t dot = path.find('.');
        j[path.substr(0, dot)][path.substr(dot + 1)] = c.value;
        const fs::path file = dir.Write("t.json", j.dump(2));

        std::vector<std::string> errors;
        const auto tuning = MeadowTuning::Load(file, errors);
        if (c.accepted) {
            EXPECT_TRUE(tuning) << Messages(errors);
            continue;
        }
        EXPECT_FALSE(tuning) << "a faulty file is never half applied";
        ASSERT_EQ(errors.size(), 1u) << Messages(errors);
        EXPECT_TRUE(StartsWith(errors[0], file.string() + ": " + c.field + ": ")) << errors[0];
    }

    // Every fault in one file is named in one go, so a designer fixes them all at once.
    Json j = shipped;
    j["grass"]["gap"] = 0;
    j["camera"]["fieldOfView"] = "wide";
    j["start"].erase("wool");
    std::vector<std::string> errors;
    const fs::path file = dir.Write("three.json", j.dump());
    EXPECT_FALSE(MeadowTuning::Load(file, errors));
    ASSERT_EQ(errors.size(), 3u);
    for (const char* field : {"grass.gap", "camera.fieldOfView", "start.wool"})
        EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                                [&](const std::string& e) { return StartsWith(e, file.string() + ": " + field); }),
                  1)
            << field;
}

// Sets `field` ("section.name", or "section.name.2" for one element of a list) in `j`.
void Set(Json& j, const std::string& field, const Json& value) {
    const std::size_t dot = field.find('.');
    Json& at = j[field.substr(0, dot)];
    const std::string rest = field.substr(dot + 1);
    const std::size_t element = rest.find('.');
    if (element == std::string::npos)
        at[rest] = value;
    else
        at[rest.substr(0, element)][std::stoul(rest.substr(element + 1))] = value;
}

// A value just outside `bound`, on the far side from the range.
double Past(double bound, bool below, bool whole) {
    const double step = whole ? 1.0 : std::max(std::fabs(bound) * 1e-4, 1e-4);
    return below ? bound - step : bound + step;
}

// Every number the tuning file holds, taken from the declarations the reader checks, so a
// field added later is covered here by construction: each has both ends, the value at an end
// (or just inside an open one) loads, the value just past it is refused naming the field, and
// numbers a float would read as infinity or as 0 are refused too.
TEST(TuningHostileInputTest, EveryNumberOfTheFileHasARangeHeldAtBothEnds) {
    const Json shipped = Json::parse(Shipped(), nullptr, true, true);
    const std::vector<FieldInfo> fields = MeadowTuning::Fields();
    ASSERT_FALSE(fields.empty());
    test::TempFolder dir;
    struct Probe {
        std::string field;  // the field the value goes to (an element of a list: "name.0")
        Json value;
        bool accepted;
        std::string what;
    };
    // "sheep.minRadius" and "sheep.maxRadius": a pair the reader also checks against each
    // other, so a value at an end goes to both.
    auto partner = [&](const std::string& name) -> std::string {
        const std::size_t dot = name.rfind('.') + 1;
        const std::string leaf = name.substr(dot);
        if (leaf.rfind("min", 0) != 0 && leaf.rfind("max", 0) != 0) return "";
        const std::string other = name.substr(0, dot) + (leaf[1] == 'i' ? "max" : "min") + leaf.substr(3);
        for (const FieldInfo& g : fields)
            if (g.name == other) return other;
        return "";
    };
    std::vector<std::string> covered;
    for (const FieldInfo& f : fields) {
        covered.push_back(f.name);
        ASSERT_NE(shipped.find(f.name.substr(0, f.name.find('.'))), shipped.end()) << f.name;
        if (f.kind == FieldKind::Bool) {
            std::vector<std::string> errors;
            Json j = shipped;
            Set(j, f.name, 1);
            EXPECT_FALSE(MeadowTuning::Load(dir.Write("t.json", j.dump()), errors)) << f.name;
            continue;
        }
        SCOPED_TRACE(f.name + ": " + f.Describe());
        ASSERT_TRUE(f.range.min && f.range.max) << "every number needs both ends";
        const bool whole = f.kind == FieldKind::Int;
        const std::string element = f.count() > 1 ? f.name + ".0" : f.name;
        std::vector<Probe> probes;
        for (const bool low : {true, false}) {
            const double bound = low ? *f.range.min : *f.range.max;
            const bool open = low ? f.range.minExclusive : f.range.maxExclusive;
            const double inside = open ? Past(bound, !low, whole) : bound;
            // At the end: every element of a list there at once.
            Json at = inside;
            if (f.count() > 1) at = Json(std::vector<double>(f.count(), inside));
            probes.push_back({f.name, at, true, low ? "at the low end" : "at the high end"});
            probes.push_back({element, open ? Json(bound) : Json(Past(bound, low, whole)), false,
                              low ? "just below" : "just above"});
        }
        for (const double extreme : {1e39, -1e39, 1e-320})
            probes.push_back({element, extreme, false, "a float cannot hold it"});
        for (const Probe& p : probes) {
            SCOPED_TRACE(p.what + ": " + p.value.dump());
            Json j = shipped;
            Set(j, p.field, p.value);
            if (const std::string other = partner(f.name); p.accepted && !other.empty()) Set(j, other, p.value);
            const fs::path file = dir.Write("t.json", j.dump(2));
            std::vector<std::string> errors;
            const auto tuning = MeadowTuning::Load(file, errors);
            if (p.accepted) {
                EXPECT_TRUE(tuning) << Messages(errors);
                continue;
            }
            EXPECT_FALSE(tuning);
            ASSERT_EQ(errors.size(), 1u) << Messages(errors);
            EXPECT_TRUE(StartsWith(errors[0], file.string() + ": " + element + ": ")) << errors[0];
        }
    }
    // The declarations hold the whole file: no number in it goes unread.
    for (const auto& [section, body] : shipped.items())
        for (const auto& [name, value] : body.items())
            EXPECT_NE(std::find(covered.begin(), covered.end(), section + "." + name), covered.end())
                << section << "." << name << " is in the file but not declared";
}

// Fields that each lie within their range can still ask for more land than the game holds
// together: the reader names the lattice's gap and says why.
TEST(TuningHostileInputTest, LandTooLargeForTheLatticeIsRefusedAndCeilingsFollowTheLand) {
    const Json shipped = Json::parse(Shipped(), nullptr, true, true);
    test::TempFolder dir;
    struct Case {
        const char* what;
        Json minLandSize;
        double gap, cellSize;
        bool accepted;
    };
    const Case cases[] = {
        {"the largest land at the shipped gap", Json::array({100, 100}), 0.4, 1, true},
        {"the largest land at the smallest gap", Json::array({100, 100}), 0.1, 1, false},
        {"the largest land in the smallest cells", Json::array({100, 100}), 0.4, 0.1, false},
        {"the smallest gap on the shipped land", Json::array({18, 22}), 0.1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json j = shipped;
        j["house"]["minLandSize"] = c.minLandSize;
        j["grass"]["gap"] = c.gap;
        j["grass"]["cellSize"] = c.cellSize;
        const fs::path file = dir.Write("t.json", j.dump());
        std::vector<std::string> errors;
        const auto tuning = MeadowTuning::Load(file, errors);
        EXPECT_EQ(tuning.has_value(), c.accepted) << Messages(errors);
        if (!c.accepted) {
            ASSERT_EQ(errors.size(), 1u) << Messages(errors);
            EXPECT_TRUE(StartsWith(errors[0], file.string() + ": grass.gap: ")) << errors[0];
            continue;
        }
        // A land that fills the budget at level 0 grows no further; the shipped one grows for
        // dozens of levels, and never past the fixed most.
        const int ceiling = tuning->HouseLevelCeiling();
        EXPECT_GE(ceiling, 0);
        EXPECT_LE(ceiling, MeadowTuning::kMaxHouseLevel);
    }
    std::vector<std::string> errors;
    const auto tuning = MeadowTuning::Load(dir.Write("shipped.json", Shipped()), errors);
    ASSERT_TRUE(tuning) << Messages(errors);
    EXPECT_GT(tuning->HouseLevelCeiling(), 20) << "the shipped land grows for many levels";
    EXPECT_LT(tuning->HouseLevelCeiling(), MeadowTuning::kMaxHouseLevel) << "and meets the lattice's budget";
    MeadowTuning flat = *tuning;
    flat.house.landUpgradeFactor = 0.f;
    EXPECT_EQ(flat.HouseLevelCeiling(), MeadowTuning::kMaxHouseLevel) << "land that never grows meets the fixed most";
}

// The architecture notes list every field with the range the reader checks, made from the
// same declarations: a changed range or a new field shows here until the notes say it too.
TEST(TuningHostileInputTest, TheNotesListEveryFieldWithItsRange) {
    std::ifstream in(fs::path(MEADOW_ASSET_DIR) / ".." / "docs" / "ARCHITECTURE.md");
    const std::string notes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(notes.empty());
    for (const FieldInfo& f : MeadowTuning::Fields()) {
        const std::string row = "| `" + f.name + "` | " + f.Describe() + " | " + std::string(f.why) + " |";
        EXPECT_NE(notes.find(row), std::string::npos) << "docs/ARCHITECTURE.md lacks the row\n" << row;
    }
}

}  // namespace
}  // namespace meadow
