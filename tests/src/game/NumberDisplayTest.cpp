/*
 * Checks a saved counter from three sides at once: the number it holds, the number stored under
 * its key and the text on its label. Tests put a number into the save, create the counter so that
 * it loads, change it and compare the three. An inactive counter stays unloaded until it is first
 * used, which lets the tests separate loading on creation from loading on demand. The number
 * patterns used for the label are also tested directly, without a counter.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "src/core/NumberFormat.h"
#include "src/game/NumberDisplay.h"
#include "tests/src/game/GameTestKit.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

using test::MakeCounter;
using test::Shown;

// The default is written to the save during the load, not just shown. Reading with -1 as the
// fallback keeps a missing key from looking like the stored 25.
TEST(NumberDisplayTest, FirstRunShowsAndStoresTheDefault) {
    test::TestWorld w;
    NumberDisplay* coins = MakeCounter(w, "coins", 25);
    EXPECT_TRUE(coins->isLoaded());
    EXPECT_EQ(Shown(coins), "25");
    ASSERT_TRUE(w.saves().HasKey("coins"));
    EXPECT_EQ(w.saves().GetInt("coins", -1), 25);
    EXPECT_EQ(coins->value(), 25);
}

// The save has to be filled before `MakeCounter`, because an active counter reads its key while it
// is being created.
TEST(NumberDisplayTest, StoredNumberWinsOverTheDefault) {
    test::TestWorld w;
    w.saves().SetInt("wool", 7);
    NumberDisplay* wool = MakeCounter(w, "wool", 25);
    EXPECT_EQ(wool->value(), 7);
    EXPECT_EQ(Shown(wool), "7");
    EXPECT_EQ(w.saves().GetInt("wool", -1), 7);
}

TEST(NumberDisplayTest, FirstUseLoadsACounterThatWasNotCreatedYet) {
    test::TestWorld w;
    w.saves().SetInt("sheep", 3);
    NumberDisplay* sheep = MakeCounter(w, "sheep", 0, /*active=*/false);
    EXPECT_FALSE(sheep->isLoaded());
    EXPECT_EQ(Shown(sheep), "");
    // `Add` has to load first: 3 from the save plus 2 gives 5. Without the load it would work from
    // an unread number and overwrite the stored 3.
    sheep->Add(2);
    EXPECT_EQ(sheep->value(), 5);
    EXPECT_EQ(w.saves().GetInt("sheep", -1), 5);
    EXPECT_EQ(Shown(sheep), "5");
    // Its later creation does not read the key again.
    w.saves().SetInt("sheep", 99);
    sheep->gameObject().SetActive(true);
    EXPECT_EQ(sheep->value(), 5);
}

// After the load the stored number is replaced by a marker, so a refused Add shows as the
// marker untouched and the label keeping its old text.
TEST(NumberDisplayTest, AddAcceptsOrRefusesWithoutPartialChanges) {
    constexpr int kMarker = -777;
    // An amount is accepted when the true sum lies between 0 and `INT_MAX`. From `INT_MAX - 5`,
    // adding 5 just fits and adding 6 is refused; the sum must not be formed in a way that wraps.
    // Adding 0 counts as accepted, so it still saves and refreshes the label.
    struct Case {
        int start, amount;
        bool accepted;
        int expected;
    } cases[] = {
        {10, -11, false, 10},
        {10, -10, true, 0},
        {10, 0, true, 10},
        {10, 5, true, 15},
        {0, INT_MIN, false, 0},
        {INT_MAX - 5, 5, true, INT_MAX},
        {INT_MAX - 5, 6, false, INT_MAX - 5},
        {INT_MAX, INT_MAX, false, INT_MAX},
        {10, INT_MAX, false, 10},
        {INT_MAX, INT_MIN, false, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.amount));
        test::TestWorld w;
        w.saves().SetInt("coins", c.start);
        NumberDisplay* coins = MakeCounter(w, "coins");
        // Must come after the counter is created, or the marker itself would be loaded as the
        // start value.
        w.saves().SetInt("coins", kMarker);
        coins->_text->text = "old";
        coins->Add(c.amount);
        EXPECT_EQ(coins->value(), c.expected);
        EXPECT_EQ(w.saves().GetInt("coins", 0), c.accepted ? c.expected : kMarker);
        EXPECT_EQ(Shown(coins), c.accepted ? std::to_string(c.expected) : "old");
    }
}

// `value(n)` sets the number in memory alone. `Save` and `UpdateUI` each carry it one step
// further, and neither does the other's work, so the label still reads 4 after the save holds 9.
TEST(NumberDisplayTest, WritingValueNeitherSavesNorRefreshes) {
    test::TestWorld w;
    NumberDisplay* coins = MakeCounter(w, "coins", 4);
    coins->value(9);
    EXPECT_EQ(coins->value(), 9);
    EXPECT_EQ(w.saves().GetInt("coins", -1), 4);
    EXPECT_EQ(Shown(coins), "4");
    coins->Save();
    EXPECT_EQ(w.saves().GetInt("coins", -1), 9);
    EXPECT_EQ(Shown(coins), "4");
    coins->UpdateUI();
    EXPECT_EQ(Shown(coins), "9");
}

// `SetValue` on an unloaded counter also settles the question of loading: the stored 12 must not
// replace the 4, neither during the call nor when the object is switched on later.
TEST(NumberDisplayTest, SetValueBeforeTheFirstLoadKeepsTheGivenNumber) {
    test::TestWorld w;
    w.saves().SetInt("sheep", 12);
    NumberDisplay* sheep = MakeCounter(w, "sheep", 0, /*active=*/false);
    sheep->SetValue(4);
    EXPECT_EQ(sheep->value(), 4);
    EXPECT_EQ(w.saves().GetInt("sheep", -1), 4);
    EXPECT_EQ(Shown(sheep), "4");
    sheep->gameObject().SetActive(true);
    EXPECT_EQ(sheep->value(), 4);
}

TEST(NumberDisplayTest, DisplayFormatShapesTheLabel) {
    test::TestWorld w;
    w.saves().SetInt("n", 1234567);
    EXPECT_EQ(Shown(MakeCounter(w, "n", 0, true, "#,##0")), "1,234,567");
    w.saves().SetInt("m", 7);
    EXPECT_EQ(Shown(MakeCounter(w, "m", 0, true, "000")), "007");
}

// Zeros in a pattern set a minimum width and never cut digits: 12345 with "00" stays whole, and -7
// with "000" pads behind the sign to -007. A lone "#" shows nothing for 0. Quoted or escaped
// characters are copied as they are, and a pattern without a digit place puts the number after its
// text. `LLONG_MIN` has no positive counterpart in 64 bits, so its sign cannot simply be flipped.
TEST(NumberFormatTest, Patterns) {
    struct Case {
        long long value;
        const char* pattern;
        const char* expected;
    } cases[] = {
        {0, "0", "0"},
        {42, "0", "42"},
        {-42, "0", "-42"},
        {-7, "000", "-007"},
        {12345, "00", "12345"},
        {0, "#", ""},
        {1234, "#,0", "1,234"},
        {-1234567, "#,##0", "-1,234,567"},
        {999, "#,##0", "999"},
        {5, "'x'0", "x5"},
        {5, "0 \"coins\"", "5 coins"},
        {5, "\\#0", "#5"},
        {5, "$0", "$5"},
        {5, "", "5"},
        {5, "coins", "coins5"},
        {INT_MIN, "0", "-2147483648"},
        {LLONG_MIN, "0", "-9223372036854775808"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberFormat::Format(c.value, c.pattern), c.expected) << c.value << " with '" << c.pattern << "'";
}

// A save that holds more than the counter can: the counter plays with its ceiling and says
// so once, naming the key and both numbers, and the save keeps its number until the counter
// really changes.
TEST(NumberDisplayTest, ASavedNumberAboveTheCeilingIsPlayedAsTheCeilingAndKeptUntilItChanges) {
    struct Case {
        const char* what;
        int saved;
        int shown;      // what the counter plays with
        bool reported;  // one line naming the key and both numbers
    };
    const Case cases[] = {
        {"below", 999, 999, false},
        {"at the ceiling", 1000, 1000, false},
        {"just above", 1001, 1000, true},
        {"far above", INT_MAX, 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestWorld w;
        w.saves().SetInt("sheep", c.saved);
        GameObject* go = w.Create("sheep");
        // No label is assigned here, so loading, setting and adding must also work without one.
        auto* sheep = go->AddComponent<NumberDisplay>([](NumberDisplay& d) {
            d._saveName = "sheep";
            d._ceiling = 1000;
        });
        EXPECT_EQ(sheep->value(), c.shown);
        int lines = 0;
        for (const LogLine& line : w.log().diag())
            lines += line.text.find("\"sheep\"") != std::string::npos &&
                     line.text.find(std::to_string(c.saved)) != std::string::npos &&
                     line.text.find("1000") != std::string::npos;
        EXPECT_EQ(lines, c.reported ? 1 : 0);
        // The loop above finds the expected message; this count rules out further ones beside it.
        EXPECT_EQ(static_cast<int>(w.log().diag().size()), c.reported ? 1 : 0);
        // Setting the number it plays with already, as the herd does at load, changes nothing.
        sheep->SetValue(c.shown);
        EXPECT_EQ(w.saves().GetInt("sheep", -1), c.saved);
        // Nothing is added past the ceiling.
        sheep->Add(1001 - c.shown);
        // From 999 this adds 2 and from 1000 it adds 1, so both aim at 1001. The amount is refused
        // whole rather than cut down to fit, which is why 999 does not become 1000.
        EXPECT_EQ(sheep->value(), c.shown);
        EXPECT_EQ(w.saves().GetInt("sheep", -1), c.saved);
        // A real change is written.
        sheep->Add(-1);
        // The write starts from the number in play, not the stored one: a save of `INT_MAX` played
        // as 1000 becomes 999.
        EXPECT_EQ(w.saves().GetInt("sheep", -1), sheep->value());
        EXPECT_LT(sheep->value(), 1000);
    }
}

} // namespace
} // namespace meadow
