/*
 * Checks how sheep tuning gets from JSON text into a SheepData. The first two tests parse text in
 * memory and hand the document to Read, which yields either a filled object or null with messages
 * left in the document's error list. The last two go through Load with files on disk, where a bad
 * or absent file still yields usable tuning and the reasons land in a caller's vector.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/JsonDocument.h"
#include "engine/core/Log.h"
#include "src/herd/SheepData.h"

namespace meadow {
namespace {

// Leaves out isFullDelay on purpose, so the same text also shows that the delay is optional.
const char* const kGood = R"({"sheep": {
    "minShadowScale": 0.5, "maxShadowScale": 1.5, "minRadius": 0.3, "maxRadius": 0.6,
    "stomachCapacity": 12, "startFull": true, "eatWhenFull": false, "minSpeed": 1,
    "maxSpeed": 4, "minAnimSpeed": 0.8, "maxAnimSpeed": 1.25}})";

// The fixed part ends in a comma and lacks stomachCapacity and isFullDelay, so `fields` must hold
// at least one member and no trailing comma. Passing "stomachCapacity": 0 ends the text with 1.25,
// "stomachCapacity": 0}}.
std::string WithSheep(const std::string& fields) {
    return R"({"sheep": {"minShadowScale": 0.5, "maxShadowScale": 1.5, "minRadius": 0.3, "maxRadius": 0.6,
        "startFull": false, "eatWhenFull": false, "minSpeed": 1, "maxSpeed": 4, "minAnimSpeed": 0.8,
        "maxAnimSpeed": 1.25, )" +
           fields + "}}";
}

TEST(SheepDataTest, ReadsEveryFieldOfTheSheepSection) {
    std::string error;
    auto doc = JsonDocument::Parse(kGood, "tuning.json", error);
    ASSERT_TRUE(doc) << error;
    auto d = SheepData::Read(*doc);
    ASSERT_TRUE(d) << (doc->errors().empty() ? "" : doc->errors()[0]);
    EXPECT_FLOAT_EQ(d->minShadowScale, 0.5f);
    EXPECT_FLOAT_EQ(d->maxShadowScale, 1.5f);
    EXPECT_FLOAT_EQ(d->minRadius, 0.3f);
    EXPECT_FLOAT_EQ(d->maxRadius, 0.6f);
    EXPECT_FLOAT_EQ(d->stomachCapacity, 12.f);
    EXPECT_TRUE(d->startFull);
    EXPECT_FALSE(d->eatWhenFull);
    EXPECT_FLOAT_EQ(d->minSpeed, 1.f);
    EXPECT_FLOAT_EQ(d->maxSpeed, 4.f);
    EXPECT_FLOAT_EQ(d->minAnimSpeed, 0.8f);
    EXPECT_FLOAT_EQ(d->maxAnimSpeed, 1.25f);
    EXPECT_FLOAT_EQ(d->isFullDelay, 0.3f) << "the delay may be left out";
}

TEST(SheepDataTest, AFaultySectionIsRefusedWithAMessageNamingTheField) {
    struct Case {
        std::string text;
        const char* expected;  // a fragment of the first message
    };
    // The isFullDelay-only case keeps the JSON well formed while the capacity is absent. Since
    // only the first message is compared, the capacity-only case also pins that minShadowScale is
    // reported before the other missing fields.
    const Case cases[] = {
        {WithSheep(R"("stomachCapacity": 0)"), "sheep.stomachCapacity: must be between 0.1 and"},
        {WithSheep(R"("stomachCapacity": -4)"), "sheep.stomachCapacity: must be between 0.1 and"},
        {WithSheep(R"("stomachCapacity": "ten")"), "sheep.stomachCapacity"},
        {WithSheep(R"("isFullDelay": 1)"), "sheep.stomachCapacity: missing"},
        {WithSheep(R"("stomachCapacity": 10, "isFullDelay": -1)"), "sheep.isFullDelay"},
        {R"({"sheep": {"stomachCapacity": 10}})", "sheep.minShadowScale: missing"},
        {R"({"grass": {}})", "sheep: missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        auto doc = JsonDocument::Parse(c.text, "tuning.json", error);
        // Each text is valid JSON, so the refusal has to come from Read and not from the parser.
        ASSERT_TRUE(doc) << error;
        EXPECT_FALSE(SheepData::Read(*doc));
        ASSERT_FALSE(doc->errors().empty());
        EXPECT_NE(doc->errors()[0].find(c.expected), std::string::npos) << doc->errors()[0];
        EXPECT_NE(doc->errors()[0].find("tuning.json"), std::string::npos);
    }
}

TEST(SheepDataTest, LoadFallsBackToTheBuiltInTuningAndSaysWhy) {
    LogCapture log;
    const auto dir = std::filesystem::temp_directory_path() / "meadow-sheepdata-test";
    std::filesystem::create_directories(dir);
    const auto bad = dir / "bad.json";
    // The temporary stream closes at the end of this statement, so the text is on disk before Load
    // opens it.
    std::ofstream(bad) << WithSheep(R"("stomachCapacity": 0)");

    std::vector<std::string> problems;
    auto d = SheepData::Load(bad, &problems);
    ASSERT_TRUE(d);
    EXPECT_FLOAT_EQ(d->stomachCapacity, SheepData{}.stomachCapacity) << "nothing of the faulty section is applied";
    EXPECT_FLOAT_EQ(d->minShadowScale, SheepData{}.minShadowScale);
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems[0].find("sheep.stomachCapacity"), std::string::npos);
    EXPECT_TRUE(log.DiagContains("sheep.stomachCapacity"));
    EXPECT_TRUE(log.game().empty());

    // Emptied so that the count of one below belongs to the absent file alone.
    problems.clear();
    d = SheepData::Load(dir / "absent.json", &problems);
    ASSERT_TRUE(d);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("absent.json"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(SheepDataTest, TheGamesTuningFileLoadsCleanly) {
    std::vector<std::string> problems;
    auto d = SheepData::Load(Assets::Path("tuning/meadow.json"), &problems);
    // The message after << is evaluated only on failure, when problems has a first element.
    EXPECT_TRUE(problems.empty()) << problems[0];
    EXPECT_GT(d->stomachCapacity, 0.f);
    EXPECT_LE(d->minSpeed, d->maxSpeed);
    EXPECT_LE(d->minRadius, d->maxRadius);
}

}  // namespace
}  // namespace meadow
