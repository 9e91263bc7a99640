/*
 * Checks that markup turns into styled characters, from the parser alone up to a label on a
 * canvas. The helpers parse a string with a fixed base style, then flatten the result into plain
 * strings, one of the visible text and one of colour letters, so that a case can be written as
 * markup and two expected strings. Tags that are understood vanish and change the style of what
 * they enclose; tags that are not stay in the text. The last test compares a tagged label with an
 * untagged one glyph by glyph.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Canvas.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UiFactory.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// The base differs from each tag colour below, so a character that wrongly kept or lost its tag
// shows up in the colour string.
constexpr Rgba kBase{0.2f, 0.2f, 0.2f, 1.f};
constexpr Rgba kGreen{0.f, 1.f, 0.f, 1.f};
constexpr Rgba kRed{1.f, 0.f, 0.f, 1.f};
constexpr Rgba kBlue{0.f, 0.f, 1.f, 1.f};

std::vector<StyledChar> Parse(const std::string& text, bool rich = true) {
    std::vector<StyledChar> out;
    RichText::Parse(text, {kBase, 20.f, false, false}, rich, out);
    return out;
}

std::string Visible(const std::vector<StyledChar>& chars) {
    std::string s;
    for (const StyledChar& c : chars) RichText::AppendUtf8(s, c.codepoint);
    return s;
}

// One letter per character: b base colour, g green, r red, u blue, ? anything else.
std::string Colours(const std::vector<StyledChar>& chars) {
    std::string s;
    for (const StyledChar& c : chars)
        s += c.color == kBase ? 'b' : c.color == kGreen ? 'g' : c.color == kRed ? 'r' : c.color == kBlue ? 'u' : '?';
    return s;
}

TEST(RichText, ColourTagsColourTheirTextAndAreNotDrawn) {
    struct Case {
        const char* markup;
        const char* visible;
        const char* colours;
    };
    // In the first case "CAPACITY : 10" is 13 characters in the base colour, and " (+5) " with
    // both its spaces is 6 in green. The fourth nests two tags: closing the inner one must bring
    // back red, not the base colour.
    const Case cases[] = {
        {"CAPACITY : 10<color=#00ff00ff> (+5) </color>", "CAPACITY : 10 (+5) ", "bbbbbbbbbbbbbgggggg"},
        {"<color=#00ff00>go</color>!", "go!", "ggb"},
        {"<color=red>r</color><COLOR=\"#0000FFFF\">u</color>", "ru", "ru"},
        {"<color=#ff0000ff>r<color=#0000ffff>u</color>r</color>b", "rurb", "rurb"},
        {"<color=#00ff00ff>to the end", "to the end", "gggggggggg"},
        {"a<color=#00ff00ff></color>b", "ab", "bb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        auto chars = Parse(c.markup);
        EXPECT_EQ(Visible(chars), c.visible);
        EXPECT_EQ(Colours(chars), c.colours);
        // Strip has to drop the same tags that Parse does, or text measured or searched without
        // markup would differ from the text drawn.
        EXPECT_EQ(RichText::Strip(c.markup), c.visible);
    }
}

TEST(RichText, UnknownOrMalformedTagsStayAsText) {
    const char* cases[] = {
        "<colour=#00ff00ff>x",    // unknown name
        "<color=#00ff0>x",        // five digits
        "<color=#gg0000>x",       // not hexadecimal
        "<color=>x",              // no value
        "<color=#00ff00ff x",     // never closed
        "</color>x",              // nothing open
        "<u>x</u>",               // a tag this renderer does not know
        "<size=-3>x</size>",      // a size must be positive
        "a < b > c",
        "<>",
    };
    for (const char* markup : cases) {
        SCOPED_TRACE(markup);
        auto chars = Parse(markup);
        EXPECT_EQ(Visible(chars), markup);
        // The size counts bytes while the colour string has one letter per character; they agree
        // because these cases are all ASCII.
        EXPECT_EQ(Colours(chars), std::string(Visible(chars).size(), 'b'));
    }
    // A bad opening tag is text, and so is the closer it would have matched.
    auto chars = Parse("<color=#zzzzzz>x</color>");
    EXPECT_EQ(Visible(chars), "<color=#zzzzzz>x</color>");
    // With markup switched off every tag is text.
    EXPECT_EQ(Visible(Parse("<color=#00ff00ff>x</color>", false)), "<color=#00ff00ff>x</color>");
}

TEST(RichText, BoldItalicAndSizeTagsChangeTheFaceAndSize) {
    // The bold tag closes while the later italic one is still open, so tags need not nest: c is
    // bold and italic, d only italic, and e is back to normal.
    auto chars = Parse("a<b>b<i>c</b>d</i><size=40>e</size>f");
    ASSERT_EQ(Visible(chars), "abcdef");
    const FontStyle faces[] = {FontStyle::Normal, FontStyle::Bold, FontStyle::BoldItalic, FontStyle::Italic,
                               FontStyle::Normal, FontStyle::Normal};
    for (std::size_t i = 0; i < chars.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(chars[i].face, faces[i]);
        EXPECT_FLOAT_EQ(chars[i].size, i == 4 ? 40.f : 20.f);
    }
}

TEST(RichText, Utf8IsDecodedAndBadBytesBecomeReplacementCharacters) {
    // The literal is split before the e because a hex escape takes in every hex digit that follows
    // it. Two two-byte sequences and one stray byte give 7 characters: G, r, U+00F6, U+00DF, e,
    // U+FFFD and the exclamation mark.
    auto chars = Parse("Gr\xc3\xb6\xc3\x9f" "e\xff!");
    ASSERT_EQ(chars.size(), 7u);
    EXPECT_EQ(chars[2].codepoint, U'\u00f6');
    EXPECT_EQ(chars[3].codepoint, U'\u00df');
    EXPECT_EQ(chars[5].codepoint, U'\ufffd');
    EXPECT_EQ(chars[6].codepoint, U'!');
    EXPECT_EQ(Parse("\xe2\x82")[0].codepoint, U'\ufffd') << "a cut-off sequence";
}

// Through a label: the tags take no room and colour the glyphs laid out.
TEST(RichText, ALabelLaysOutOnlyTheVisibleText) {
    test::TestWorld world;
    Canvas* canvas = UiFactory::CreateCanvas(world.scene(), "Canvas");
    // Two spaces stand before YARDS because the tagged text below has one inside the closing tag
    // and one after it.
    Text* plain = UiFactory::CreateText(canvas->transform(), "Plain", {0, 0}, {600, 60}, "LAND SIZE : 202 (+32)  YARDS", 24.f,
                                        TextAnchor::MiddleLeft);
    Text* rich = UiFactory::CreateText(canvas->transform(), "Rich", {0, 0}, {600, 60},
                                       "LAND SIZE : 202<color=#00ff00ff> (+32) </color> YARDS", 24.f, TextAnchor::MiddleLeft);
    const TextLayout& a = plain->layout();
    const TextLayout& b = rich->layout();
    EXPECT_EQ(b.visibleText(), "LAND SIZE : 202 (+32)  YARDS");
    ASSERT_EQ(a.glyphs().size(), b.glyphs().size());
    // Equal pen positions show that the tags add no advance; a tag that took room would shift the
    // glyphs after it.
    for (std::size_t i = 0; i < a.glyphs().size(); ++i) EXPECT_FLOAT_EQ(a.glyphs()[i].pen.x, b.glyphs()[i].pen.x);
    int green = 0;
    for (const LaidGlyph& g : b.glyphs()) green += g.color == kGreen;
    EXPECT_EQ(green, 7);  // " (+32) "
}

} // namespace
} // namespace meadow
