/*
 * Checks the tuning numbers of the wool machines from both sides: the shipped file has to load
 * with usable values, and the same file with one bad field has to be refused. The refusal test
 * patches the shipped JSON in memory, parses it again and hands the document to the tuning reader,
 * then compares the errors collected on that document. Starting from the shipped file keeps the
 * other fields as they ship, so the patched one accounts for the error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/JsonDocument.h"
#include "scenes/tuning/MeadowTuning.h"
#include "src/wool/ShavingMachine.h"

namespace meadow {
namespace {

// The shipped tuning file with one field replaced, as a document named like the file.
std::optional<JsonDocument> ShippedWith(const std::string& section, const std::string& field,
                                        const nlohmann::json& value) {
    std::string error;
    auto shipped = JsonDocument::Load(MeadowTuning::DefaultPath(), error);
    EXPECT_TRUE(shipped) << error;
    if (!shipped) return std::nullopt;
    nlohmann::json j = shipped->json();
    // The index operator of nlohmann::json adds a key that is missing, so a misspelt section or
    // field would be inserted here without complaint and leave the real value untouched.
    j[section][field] = value;
    // Parsing under this name is what gives the expected messages their meadow.json prefix.
    auto doc = JsonDocument::Parse(j.dump(), "meadow.json", error);
    EXPECT_TRUE(doc) << error;
    return doc;
}

TEST(MachineTuningTest, TheShippedMachinesHaveACapacityAtEveryLevel) {
    std::vector<std::string> errors;
    auto t = MeadowTuning::Load(MeadowTuning::DefaultPath(), errors);
    ASSERT_TRUE(t) << (errors.empty() ? "" : errors[0]);
    const auto& m = t->shavingMachine;
    for (int level : {0, 1, 10, 1000})
        EXPECT_GT(ShavingMachine::CapacityAt(m.minWoolCapacity, m.woolCapacityFactor, level), 0) << "level " << level;
    EXPECT_GT(t->woolStore.woolCost, 0.f);
    EXPECT_GT(t->sucker.reach, 0.f);
    EXPECT_GT(t->washer.shaveRate, 0.f);
}

TEST(MachineTuningTest, AMachineNumberThatWouldBreakTheMachinesRefusesTheFileNamingTheField) {
    struct Case {
        const char* section;
        const char* field;
        nlohmann::json value;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"shavingMachine", "minWoolCapacity", 0,
         "meadow.json: shavingMachine.minWoolCapacity: must be between 1 and 1000000, got 0"},
        {"shavingMachine", "minWoolCapacity", -20,
         "meadow.json: shavingMachine.minWoolCapacity: must be between 1 and 1000000, got -20"},
        {"shavingMachine", "minWoolCapacity", 2.5,
         "meadow.json: shavingMachine.minWoolCapacity: wants a whole number, got a number (2.5)"},
        // A negative gain would empty the capacity a few levels up.
        {"shavingMachine", "woolCapacityFactor", -1,
         "meadow.json: shavingMachine.woolCapacityFactor: must be between 0 and 1000000, got -1"},
        {"shavingMachine", "stackHeight", 0,
         "meadow.json: shavingMachine.stackHeight: must be between 0.01 and 100, got 0"},
        {"woolStore", "woolCost", -0.5, "meadow.json: woolStore.woolCost: must be between 0 and 1000000, got -0.5"},
        {"sucker", "reach", 0, "meadow.json: sucker.reach: must be between 0.1 and 100, got 0"},
        {"washer", "shaveRate", "fast", "meadow.json: washer.shaveRate: wants a number, got a string (\"fast\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto doc = ShippedWith(c.section, c.field, c.value);
        ASSERT_TRUE(doc);
        EXPECT_FALSE(MeadowTuning::Read(*doc));
        // Comparing whole vectors also demands exactly one error: with minWoolCapacity at 2.5 the
        // type message must come without a range message beside it.
        EXPECT_EQ(doc->errors(), std::vector<std::string>{c.message});
    }
}

}  // namespace
}  // namespace meadow
