/*
 * Checks how text is broken into lines, aligned, truncated and shrunk to fit, and which pixel
 * sizes its glyphs are rastered at. The layout tests build a TextLayout directly from settings at
 * size 20 and measure widths with the real font, so the expected values hold whatever the font's
 * metrics are. The label tests go through a Text in a world instead, where stepping frames or
 * asking for the layout triggers the work. The raster test calls a static function and needs
 * neither.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UiFactory.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

TextSettings Settings(TextAnchor anchor = TextAnchor::UpperLeft) {
    TextSettings s;
    s.fontSize = 20.f;
    s.alignment = anchor;
    return s;
}

// A zero-sized rectangle turns wrapping off, so this gives the text's natural width on one line.
float Width(const char* text) {
    TextLayout l;
    l.Build(text, Settings(), {0.f, 0.f});
    return l.contentSize().x;
}

TEST(TextLayout, TheFontsAreThere) {
    for (FontStyle f : {FontStyle::Normal, FontStyle::Bold, FontStyle::Italic, FontStyle::BoldItalic}) {
        const Font* font = Font::Get(f);
        ASSERT_NE(font, nullptr);
        EXPECT_GT(font->ascent(), 0.5f);
        EXPECT_LT(font->descent(), 0.f);
        EXPECT_TRUE(font->HasGlyph(U'W'));
    }
    // Asking for at least 1 % more width shows that bold is a face of its own and not the normal
    // one handed back under another style.
    EXPECT_GT(Font::Get(FontStyle::Bold)->Advance(U'W'), Font::Get(FontStyle::Normal)->Advance(U'W') * 1.01f);
}

TEST(TextLayout, LinesBreakAtSpacesOrInsideWordsTooLongForTheLine) {
    struct Case {
        const char* text;
        float width;
        const char* lines;
    };
    // The limits come from measured text: one unit more than "one two" leaves no room for "three",
    // and half a unit more than "abcde" leaves none for a sixth letter.
    const float twoWords = Width("one two");
    const float fiveLetters = Width("abcde");
    const Case cases[] = {
        {"one two three", twoWords + 1.f, "one two \nthree"},
        {"one two three", 0.f, "one two three"},  // no width: no wrapping
        {"abcdefghij", fiveLetters + 0.5f, "abcde\nfghij"},
        {"a\n\nb", 1000.f, "a\n\nb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextLayout l;
        l.Build(c.text, Settings(), {c.width, 100.f});
        EXPECT_EQ(l.visibleText(), c.lines);
        for (const LaidGlyph& g : l.glyphs()) {
            // A space at a break stays on its line, as in "one two ", and may hang over the edge,
            // so only visible glyphs are held to the width.
            if (g.codepoint == ' ' || c.width <= 0.f) continue;
            EXPECT_LE(g.pen.x + g.advance, c.width + 1e-3f);
        }
    }
}

TEST(TextLayout, AlignmentPlacesTheBlockInTheRectangle) {
    const Font& f = *Font::Get(FontStyle::Normal);
    const float size = 20.f, asc = f.ascent() * size, desc = f.descent() * size, gap = f.lineGap() * size;
    const float w = Width("Hi");
    const Vec2 rect{200.f, 100.f};
    // The anchor's value holds both directions: a % 3 is left, centre or right, and a / 3 is top,
    // middle or bottom. Anchor 5, for example, gives 2 and 1: right edge, middle height.
    for (int a = 0; a < 9; ++a) {
        SCOPED_TRACE(a);
        TextLayout l;
        l.Build("Hi", Settings(static_cast<TextAnchor>(a)), rect);
        const LaidGlyph& first = l.glyphs().front();
        const LaidGlyph& last = l.glyphs().back();
        const float left = first.pen.x, right = last.pen.x + last.advance;
        // The pen sits on the baseline with y pointing up. The descent is negative, and the line
        // gap is split evenly above and below the text.
        const float top = first.pen.y + asc + gap * 0.5f, bottom = first.pen.y + desc - gap * 0.5f;
        switch (a % 3) {
            case 0: EXPECT_NEAR(left, 0.f, 1e-3f); break;
            // Equal margins on both sides mean left + right equals the full width: a text from 90
            // to 110 in a rectangle of 200 adds up to 200. The middle row uses the same sum for
            // the height.
            case 1: EXPECT_NEAR(left + right, rect.x, 1e-3f); break;
            case 2: EXPECT_NEAR(right, rect.x, 1e-3f); break;
        }
        switch (a / 3) {
            case 0: EXPECT_NEAR(top, rect.y, 1e-3f); break;
            case 1: EXPECT_NEAR(top + bottom, rect.y, 1e-3f); break;
            case 2: EXPECT_NEAR(bottom, 0.f, 1e-3f); break;
        }
        EXPECT_NEAR(right - left, w, 1e-3f);
    }
}

TEST(TextLayout, TruncationDropsLinesThatDoNotFit) {
    const Font& f = *Font::Get(FontStyle::Normal);
    // Two and a half lines of height hold two whole lines, so truncation must drop the third
    // entirely, along with the break before it.
    const float line = (f.ascent() - f.descent() + f.lineGap()) * 20.f;
    TextSettings s = Settings();
    TextLayout spill;
    spill.Build("one\ntwo\nthree", s, {500.f, line * 2.5f});
    EXPECT_EQ(spill.lineCount(), 3);
    EXPECT_FALSE(spill.truncated());
    s.truncate = true;
    TextLayout cut;
    cut.Build("one\ntwo\nthree", s, {500.f, line * 2.5f});
    EXPECT_EQ(cut.lineCount(), 2);
    EXPECT_TRUE(cut.truncated());
    EXPECT_EQ(cut.visibleText(), "one\ntwo");
}

TEST(TextLayout, ALabelLaysOutAgainOnlyWhenSomethingChanged) {
    test::TestWorld world;
    Canvas* canvas = UiFactory::CreateCanvas(world.scene(), "Canvas");
    Text* label = UiFactory::CreateText(canvas->transform(), "Label", {0, 0}, {300, 50}, "12 / 40");
    world.Step(3);
    // The count after a few settled frames is the baseline: idle frames must not add to it, and a
    // changed text must add exactly one.
    const int builds = label->layoutBuilds();
    EXPECT_GE(builds, 1);
    world.Step(3);
    EXPECT_EQ(label->layoutBuilds(), builds);
    label->text = "13 / 40";
    world.Step(1);
    EXPECT_EQ(label->layoutBuilds(), builds + 1);
    EXPECT_EQ(label->visibleText(), "13 / 40");
    label->rectTransform().SetSizeDelta({40, 50});  // narrower: "12 " "/ " "40"
    // No frame has run since the resize, so asking for the layout must itself bring it up to date.
    // The preferred width is still wider than the new 40, as it does not follow the narrowed
    // rectangle.
    EXPECT_EQ(label->layout().lineCount(), 3);
    EXPECT_GT(label->preferredSize().x, 40.f);
}

// A label set to shrink keeps its size while the text fits and otherwise gets smaller until
// it does, on one line when it may not wrap; it never goes below its floor.
TEST(TextLayout, AShrinkingLabelFitsItsRectangle) {
    struct Case {
        const char* text;
        bool wrap;
        float minSize;
        bool shrinks;
        bool fits;
    };
    const Case cases[] = {
        {"42", false, 6.f, false, true},
        {"2147483647", false, 6.f, true, true},
        {"-2147483648", false, 6.f, true, true},
        {"SHAVING MACHINE", true, 6.f, true, true},
        {"2147483647", false, 36.f, true, false},  // the floor holds even if it spills
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        test::TestWorld world;
        Canvas* canvas = UiFactory::CreateCanvas(world.scene(), "Canvas");
        Text* label = UiFactory::CreateText(canvas->transform(), "Label", {0, 0}, {100, 60}, c.text, 40.f);
        label->wrap = c.wrap;
        label->shrinkToFit = true;
        label->minFontSize = c.minSize;
        world.Step(1);
        const TextLayout& l = label->LayoutResolved();
        EXPECT_EQ(label->fittedFontSize() < 40.f, c.shrinks) << label->fittedFontSize();
        EXPECT_GE(label->fittedFontSize(), c.minSize);
        EXPECT_EQ(l.contentSize().x <= 100.f && l.contentSize().y <= 60.f, c.fits) << l.contentSize().x;
        if (!c.wrap) {
            EXPECT_EQ(l.lineCount(), 1);
        }
        if (c.fits && c.shrinks) {
            // The fuller direction decides, since wrapped text may run out of height before width:
            // 90 wide and 20 high gives 0.9 and 0.33, and 0.9 passes.
            EXPECT_GT(std::max(l.contentSize().x / 100.f, l.contentSize().y / 60.f), 0.8f) << "shrunk no further than it needs";
        }
        EXPECT_EQ(label->fontSize, 40.f) << "the set size is kept for when the text gets shorter";
    }
}

} // namespace
} // namespace meadow

// Glyph raster sizes: screen text exact up to 48 pixels; world text, whose size follows the
// camera, from a short ladder of sizes, each within 6 % of the size drawn.
TEST(TextRasterSize, ScreenTextExactWorldTextOnALadder) {
    using meadow::Text;
    // The outer rows show the limits: nothing is rastered below 4 or above 256. Up to 48 the size
    // is rounded to the nearest pixel, while 50 already goes to 52.
    const struct {
        float px;
        int screen;
    } screen[] = {{0.f, 4}, {3.f, 4}, {10.4f, 10}, {30.f, 30}, {47.6f, 48}, {50.f, 52}, {1000.f, 256}};
    for (const auto& c : screen) EXPECT_EQ(Text::RasterSize(c.px, 1.f), c.screen) << c.px;

    std::set<int> ladder;
    int last = 0;
    // Quarter steps are exact in binary, so the loop meets every whole size and ends on 256
    // itself.
    for (float px = 4.f; px <= 256.f; px += 0.25f) {
        const int n = Text::RasterSize(px, 1.f, true);
        EXPECT_GE(n, last) << "sizes never shrink as the text grows, at " << px;
        last = n;
        ladder.insert(n);
        if (px <= 16.f) EXPECT_EQ(n, std::lround(px)) << px;
        else EXPECT_NEAR(static_cast<float>(n) / px, 1.f, 0.06f) << px;
    }
    // Sizes 4 to 16 make 13, and the four doublings from 16 to 256 add eight each, so 45 at most.
    EXPECT_LE(ladder.size(), 13u + 32u) << "exact up to 16 pixels, then eight sizes an octave";
}
