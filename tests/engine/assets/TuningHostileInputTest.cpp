// Tuning files as they reach players' machines: cut short, empty, not text at all, not files
// at all, or with a value just past what the game accepts. Each is refused with messages that
// name the file and the field; none is half applied and none hangs or crashes the reader.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/JsonDocument.h"
#include "scenes/MeadowTuning.h"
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

TEST(TuningHostileInputTest, EveryCutOfTheShippedFileIsRefusedAtItsEnd) {
    const std::string text = Shipped();
    const std::size_t last = text.rfind('}');
    ASSERT_NE(last, std::string::npos);
    test::TempFolder dir;
    const fs::path file = dir.path() / "meadow.json";
    std::vector<std::string> errors;
    ASSERT_TRUE(MeadowTuning::Load(dir.Write("meadow.json", text), errors)) << errors.front();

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
        {"grass.gap", 0.05, true},
        {"grass.gap", 0.0499, false},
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
        {"sheep.stomachCapacity", 1e-9, true},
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
            EXPECT_TRUE(tuning) << errors.front();
            continue;
        }
        EXPECT_FALSE(tuning) << "a faulty file is never half applied";
        ASSERT_EQ(errors.size(), 1u) << errors.front();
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

}  // namespace
}  // namespace meadow
