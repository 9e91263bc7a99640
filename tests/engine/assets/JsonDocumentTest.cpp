/*
 * Checks the JSON reader that loads hand-edited tuning files, mostly for the messages it gives.
 * Load and Parse return a document or fill in an error text when the syntax is bad. Once there is
 * a document, field reads do not stop at a bad value: they return nothing or a fallback and add a
 * message to the document's list, which ok() and errors() report at the end. The tests compare
 * those messages in full, so changing their wording means changing the tables here.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/assets/JsonDocument.h"
#include "tests/support/TempFolder.h"

namespace meadow {
namespace {

TEST(JsonDocumentTest, ABrokenFileIsNamedWithTheLineAndColumnWhereReadingStopped) {
    test::TempFolder t;
    struct Case {
        const char* what;
        const char* text;  // null: no such file
        std::string expected;
    };
    const Case cases[] = {
        {"missing", nullptr, "missing.json: cannot be read (No such file or directory)"},
        {"empty", "", "empty.json:1:1: not valid JSON"},
        {"truncated", "{\n  \"grass\": {\n    \"gap\": 0.5,\n", "truncated.json:4:1: not valid JSON"},
        {"trailing comma", "{\n  \"a\": 1,\n  \"b\": 2,\n}\n", "trailing comma.json:4:1: not valid JSON"},
        {"unquoted key", "{\n  \"a\": 1,\n  gap: 2\n}\n", "unquoted key.json:3:3: not valid JSON"},
        {"bad literal", "{\"on\": tru}", "bad literal.json:1:11: not valid JSON"},
        {"two documents", "{} {}", "two documents.json:1:4: not valid JSON"},
    };
    for (const Case& c : cases) {
        // The case's own name becomes the file name, so it has to match the start of the expected
        // message and be usable in a path.
        const std::string file = std::string(c.what) + ".json";
        const auto path = c.text ? t.Write(file, c.text) : t.path() / file;
        std::string error;
        auto doc = JsonDocument::Load(path, error);
        EXPECT_FALSE(doc) << c.what;
        // The message starts with the full path, so a designer can open the file from it.
        EXPECT_EQ(error.rfind((t.path() / c.expected).string(), 0), 0u) << c.what << ": " << error;
    }

    std::string error;
    // A folder exists and so needs a reason of its own; the system's text for a missing file would
    // mislead.
    EXPECT_FALSE(JsonDocument::Load(t.path(), error));
    EXPECT_EQ(error, t.path().string() + ": cannot be read (it is a folder)");
}

TEST(JsonDocumentTest, ParseErrorsSayWhatWasWrong) {
    std::string error;
    EXPECT_FALSE(JsonDocument::Parse("[1, 2", "levels.json", error));
    // Searching backwards from position 0 can only match at the start, so this is a starts-with
    // check. The text is five characters long, and column 6 is the place just past its end.
    EXPECT_EQ(error.rfind("levels.json:1:6: not valid JSON: syntax error", 0), 0u) << error;
    EXPECT_EQ(error.find("json.exception"), std::string::npos) << "the library's own tag is noise to a designer";
}

// What the reader quotes of a token it failed on is held to a line's worth, however much of
// the file the token swallowed: a comment or a string left open, a literal run on.
TEST(JsonDocumentTest, AQuotedExcerptIsHeldToALinesWorth) {
    // One MiB of x, far more than a message could hold. Each case leaves a token open, so the
    // parser swallows the whole run before it fails.
    const std::string runOn(1 << 20, 'x');
    struct Case {
        const char* what;
        std::string text;
        const char* says;
    };
    const Case cases[] = {
        {"an open comment", "{ /* " + runOn, "missing closing '*/'"},
        {"a comment left open at the top", "/* " + runOn, "missing closing '*/'"},
        {"an open string", "{\"name\": \"" + runOn, "missing closing quote"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(JsonDocument::Parse(c.text, "big.json", error));
        // The limit covers the complete message, with the name, the position and the reason as
        // well as the excerpt, so all of it remains readable on a terminal.
        EXPECT_LT(error.size(), 240u) << error.substr(0, 400);
        EXPECT_EQ(error.rfind("big.json:1:", 0), 0u) << error.substr(0, 200);
        EXPECT_NE(error.find(c.says), std::string::npos) << error.substr(0, 400);
        // The place of the excerpt is kept so that the next search begins there. The dots must
        // stand inside the closing quote, at the end of the shortened text.
        const std::size_t quoted = error.find("last read: '");
        ASSERT_NE(quoted, std::string::npos) << error.substr(0, 400);
        EXPECT_NE(error.find("xxxx...' (", quoted), std::string::npos) << "the cut is shown: " << error.substr(0, 400);
    }
    // A short one is quoted whole, as the library gives it.
    std::string error;
    EXPECT_FALSE(JsonDocument::Parse("{\"on\": tru}", "small.json", error));
    EXPECT_NE(error.find("last read: '\"on\": tru}'"), std::string::npos) << error;
}

// Fields are addressed by dotted paths in which a number picks an array entry, counted from 0:
// levels.1.cost is the cost of the second level. Both comment styles in the text must be skipped
// without error.
TEST(JsonDocumentTest, AGoodFileReadsEveryKindOfFieldAndAllowsComments) {
    test::TempFolder t;
    const auto path = t.Write("tuning.json", R"({
        // the meadow
        "grass": { "gap": 0.25, "rows": 40, "painted": true, "shader": "Blades" },
        /* one entry per level */
        "levels": [ { "cost": 10 }, { "cost": 3.0 } ],
        "scale": 1e2
    })");
    std::string error;
    auto doc = JsonDocument::Load(path, error);
    ASSERT_TRUE(doc) << error;
    EXPECT_EQ(doc->name(), path.string());
    // Typed reads give an optional, so comparing with a plain value also fails when the field
    // could not be read.
    EXPECT_EQ(doc->Number("grass.gap", NumberRange::Positive()), 0.25);
    EXPECT_EQ(doc->Int("grass.rows", NumberRange::Between(1, 100)), 40);
    EXPECT_EQ(doc->Bool("grass.painted"), true);
    EXPECT_EQ(doc->String("grass.shader"), "Blades");
    EXPECT_EQ(doc->Int("levels.1.cost"), 3) << "3.0 is a whole number";
    EXPECT_EQ(doc->Number("scale"), 100.0);
    ASSERT_NE(doc->Array("levels"), nullptr);
    EXPECT_EQ(doc->Array("levels")->size(), 2u);
    EXPECT_NE(doc->Object("grass"), nullptr);
    EXPECT_TRUE(doc->Has("levels.0"));
    // Two entries have the indices 0 and 1, so 2 is past the end. A step that is no number, or one
    // that leads below a plain number, simply finds nothing.
    EXPECT_FALSE(doc->Has("levels.2"));
    EXPECT_FALSE(doc->Has("levels.x"));
    EXPECT_FALSE(doc->Has("grass.gap.more"));
    // Asking with Has about fields that are not there adds no error, so a loader can probe for
    // optional parts and still end with ok().
    EXPECT_TRUE(doc->ok());
}

// One flawed document serves all the cases: each reads a single field wrongly and expects one
// message with the document's name, the field's path and what was wanted. The fallback reads are
// among them, because an optional field that is present but bad is still reported.
TEST(JsonDocumentTest, EachBadFieldIsNamedWithWhatWasWanted) {
    std::string error;
    auto parsed = JsonDocument::Parse(R"({
        "grass": { "gap": -0.5, "width": "wide", "rows": 2.5, "speed": 0, "alpha": 1.5, "on": 1, "name": 7 },
        "levels": { "first": 1 },
        "herd": [ 1, 2 ],
        "big": 1e12
    })",
                                      "meadow.json", error);
    ASSERT_TRUE(parsed) << error;
    using Read = std::function<void(JsonDocument&)>;
    struct Case {
        const char* what;
        Read read;
        const char* expected;
    };
    const Case cases[] = {
        {"below a positive range",
         [](JsonDocument& d) { EXPECT_FALSE(d.Number("grass.gap", NumberRange::Positive())); },
         "meadow.json: grass.gap: must be above 0, got -0.5"},
        {"zero is not positive",
         [](JsonDocument& d) { EXPECT_FALSE(d.Number("grass.speed", NumberRange::Positive())); },
         "meadow.json: grass.speed: must be above 0, got 0"},
        {"past the top", [](JsonDocument& d) { EXPECT_FALSE(d.Number("grass.alpha", NumberRange::Between(0, 1))); },
         "meadow.json: grass.alpha: must be between 0 and 1, got 1.5"},
        {"a string for a number", [](JsonDocument& d) { EXPECT_FALSE(d.Number("grass.width")); },
         "meadow.json: grass.width: wants a number, got a string (\"wide\")"},
        {"a fraction for a whole number", [](JsonDocument& d) { EXPECT_FALSE(d.Int("grass.rows")); },
         "meadow.json: grass.rows: wants a whole number, got a number (2.5)"},
        {"too big for an int", [](JsonDocument& d) { EXPECT_FALSE(d.Int("big")); },
         "meadow.json: big: is out of range for a whole number, got 1000000000000.0"},
        {"a number for a flag", [](JsonDocument& d) { EXPECT_FALSE(d.Bool("grass.on")); },
         "meadow.json: grass.on: wants true or false, got a number (1)"},
        {"a number for a string", [](JsonDocument& d) { EXPECT_FALSE(d.String("grass.name")); },
         "meadow.json: grass.name: wants a string, got a number (7)"},
        {"missing", [](JsonDocument& d) { EXPECT_FALSE(d.Number("grass.height")); },
         "meadow.json: grass.height: missing (wants a number)"},
        {"under something that is not an object", [](JsonDocument& d) { EXPECT_FALSE(d.Number("grass.gap.x")); },
         "meadow.json: grass.gap.x: missing (wants a number)"},
        {"an object for an array", [](JsonDocument& d) { EXPECT_EQ(d.Array("levels"), nullptr); },
         "meadow.json: levels: wants an array, got an object"},
        {"an array for an object", [](JsonDocument& d) { EXPECT_EQ(d.Object("herd"), nullptr); },
         "meadow.json: herd: wants an object, got an array"},
        {"past the end of an array", [](JsonDocument& d) { EXPECT_FALSE(d.Int("herd.2")); },
         "meadow.json: herd.2: missing (wants a whole number)"},
        {"bad optional value falls back",
         [](JsonDocument& d) { EXPECT_EQ(d.NumberOr("grass.gap", 0.3, NumberRange::Positive()), 0.3); },
         "meadow.json: grass.gap: must be above 0, got -0.5"},
        {"wrong optional type falls back", [](JsonDocument& d) { EXPECT_EQ(d.StringOr("grass.name", "x"), "x"); },
         "meadow.json: grass.name: wants a string, got a number (7)"},
        {"the loader's own check", [](JsonDocument& d) { d.AddError("grass.rows", "must be below grass.columns"); },
         "meadow.json: grass.rows: must be below grass.columns"},
    };
    for (const Case& c : cases) {
        // Reads add to the document's error list, so each case works on a fresh copy. On a shared
        // one the count below would grow from case to case.
        JsonDocument doc = *parsed;
        c.read(doc);
        // Exactly one message is expected for one bad field, so a range failure may not be
        // followed by a second complaint. The check is fatal because the next line takes the first
        // element.
        ASSERT_EQ(doc.errors().size(), 1u) << c.what;
        EXPECT_EQ(doc.errors()[0], c.expected) << c.what;
        EXPECT_FALSE(doc.ok());
    }
}

// Separates the two kinds of reading: a missing field is silent when read with a fallback and an
// error when read without one.
TEST(JsonDocumentTest, OptionalFieldsFallBackSilentlyAndEveryProblemIsKept) {
    std::string error;
    auto doc = JsonDocument::Parse(R"({"a": 2, "b": "x", "c": -1})", "t.json", error);
    ASSERT_TRUE(doc) << error;
    EXPECT_EQ(doc->NumberOr("missing", 1.5), 1.5);
    EXPECT_EQ(doc->IntOr("missing", 4), 4);
    EXPECT_EQ(doc->BoolOr("missing", true), true);
    EXPECT_EQ(doc->StringOr("missing", "s"), "s");
    // The field is there and in range, so its 2 is returned and not the fallback 4.
    EXPECT_EQ(doc->IntOr("a", 4, NumberRange::AtLeast(1)), 2);
    EXPECT_TRUE(doc->ok()) << "a missing optional field is no problem";

    // A loader reads on after a bad field and reports all of them, in the order read.
    doc->Number("b");
    doc->Int("c", NumberRange::AtLeast(0));
    doc->Bool("d");
    // The three messages stand in the order of the reads above: a wrong type, a value out of range
    // and a missing required field. None of them kept the later reads from happening.
    EXPECT_EQ(doc->errors(), (std::vector<std::string>{"t.json: b: wants a number, got a string (\"x\")",
                                                       "t.json: c: must be at least 0, got -1",
                                                       "t.json: d: missing (wants true or false)"}));
}

// Ties the wording of a range to its check, so that a message cannot promise a limit other than
// the one applied. Each case takes one value just inside and one just outside, often the limit
// itself: 0 fails above 0, while 1 passes at least 1.
TEST(JsonDocumentTest, RangesDescribeThemselvesTheWayTheyCheck) {
    struct Case {
        NumberRange range;
        const char* text;
        double inside, outside;
    };
    // The last two are built by hand as lower limit, upper limit, then whether each limit is
    // itself excluded. A missing limit is left out of the text, and an excluded one reads above or
    // below instead of at least or at most.
    const Case cases[] = {
        {NumberRange::Positive(), "above 0", 0.001, 0.0},
        {NumberRange::AtLeast(1), "at least 1", 1.0, 0.999},
        {NumberRange::Above(-2), "above -2", -1.5, -2.0},
        {NumberRange::Between(0, 1), "between 0 and 1", 1.0, 1.0001},
        {NumberRange{std::nullopt, 5.0, false, true}, "below 5", 4.99, 5.0},
        {NumberRange{0.0, 10.0, true, false}, "above 0 and at most 10", 10.0, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.range.Describe(), c.text);
        EXPECT_TRUE(c.range.Contains(c.inside)) << c.text << " " << c.inside;
        EXPECT_FALSE(c.range.Contains(c.outside)) << c.text << " " << c.outside;
    }
    // A range without limits still needs a text of its own, since there is no limit to name.
    EXPECT_EQ(NumberRange{}.Describe(), "any number");
}

} // namespace
} // namespace meadow
