/*
 * Sets text by filling one glyph list and then adjusting it in place. Build first walks the styled
 * characters, advancing a pen and closing lines, then measures every line, drops those that do not
 * fit if asked to, and finally shifts the glyphs for alignment. Until that last step pen.x counts
 * from the line's own start and pen.y is 0. Lines are consecutive index ranges into the glyph
 * list, so cutting lines off the end is a plain resize.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>

#include "engine/ui/Font.h"

namespace meadow {

namespace {

// Glyphs first up to but not including end; the two are equal for a blank line. Descent is
// negative below the baseline, so the line's height is ascent - descent + gap.
struct LineInfo {
    std::size_t first = 0, end = 0;
    float width = 0.f;
    float ascent = 0.f, descent = 0.f, gap = 0.f;
};

// 0x3000 is the ideographic space. A no-break space is not listed, so no line breaks at it.
bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }

void Measure(LineInfo& line, const std::vector<LaidGlyph>& glyphs, const TextSettings& s) {
    line.width = 0.f;
    line.ascent = line.gap = 0.f;
    line.descent = 0.f;
    bool any = false;
    for (std::size_t i = line.first; i < line.end; ++i) {
        const LaidGlyph& g = glyphs[i];
        // Spaces at the end of a line add no width, which keeps centred and right-aligned text
        // flush with its last visible glyph. Spaces between words still count, through the pen of
        // the glyph after them.
        if (!IsSpace(g.codepoint)) line.width = std::max(line.width, g.pen.x + g.advance);
        if (const Font* f = Font::Get(g.face)) {
            line.ascent = std::max(line.ascent, f->ascent() * g.size);
            line.descent = std::min(line.descent, f->descent() * g.size);
            line.gap = std::max(line.gap, f->lineGap() * g.size);
            any = true;
        }
    }
    // A blank line has no glyphs to measure and takes the height of the base style, so it still
    // occupies space.
    if (!any)
        if (const Font* f = Font::Get(MakeFontStyle(s.bold, s.italic))) {
            line.ascent = f->ascent() * s.fontSize;
            line.descent = f->descent() * s.fontSize;
            line.gap = f->lineGap() * s.fontSize;
        }
}

} // namespace

void TextLayout::Build(std::string_view text, const TextSettings& s, Vec2 rectSize) {
    _chars.clear();
    _glyphs.clear();
    _lines = 0;
    _content = {};
    _truncated = false;
    RichText::Parse(text, {s.color, s.fontSize, s.bold, s.italic}, s.richText, _chars);

    // Thread-local scratch keeps a steady relayout free of allocations.
    thread_local std::vector<LineInfo> lines;
    lines.clear();
    const bool wrap = s.wrap && rectSize.x > 0.f;
    // The small slack keeps float rounding from breaking a line that fits exactly.
    const float maxWidth = rectSize.x + 1e-3f;

    float x = 0.f;
    std::size_t lineStart = 0;
    std::size_t lastSpace = SIZE_MAX;  // glyph index of the last space on the current line
    auto finishLine = [&](std::size_t end) {
        LineInfo info;
        info.first = lineStart;
        info.end = end;
        for (std::size_t i = lineStart; i < end; ++i) _glyphs[i].line = static_cast<int>(lines.size());
        lines.push_back(info);
        lineStart = end;
        lastSpace = SIZE_MAX;
    };

    for (const StyledChar& c : _chars) {
        if (c.codepoint == '\n') {
            finishLine(_glyphs.size());
            x = 0.f;
            continue;
        }
        // Skipped so that a CR LF pair makes one line break.
        if (c.codepoint == '\r') continue;
        const Font* font = Font::Get(c.face);
        if (!font) continue;
        float advance = c.codepoint == '\t' ? font->Advance(' ') * c.size * 4.f : font->Advance(c.codepoint) * c.size;
        // Kerning needs a neighbour on the same line, in the same face and size; the first glyph
        // of a line has none.
        if (_glyphs.size() > lineStart) {
            const LaidGlyph& prev = _glyphs.back();
            if (prev.face == c.face && prev.size == c.size) x += font->Kerning(prev.codepoint, c.codepoint) * c.size;
        }
        // A space never starts a new line but hangs over the edge. The last condition leaves at
        // least one glyph on each wrapped line, so a glyph wider than the rectangle is placed
        // anyway and the loop moves on.
        if (wrap && !IsSpace(c.codepoint) && x + advance > maxWidth && _glyphs.size() > lineStart) {
            if (lastSpace != SIZE_MAX && lastSpace + 1 < _glyphs.size()) {
                // Carry the word after the last space over to the next line.
                std::size_t carry = lastSpace + 1;
                // With advances of 10, no kerning and a width of 45, the second b of "aa bbb"
                // would end at 50. The first b, at 30, moves to 0 on the new line and x goes from
                // 40 to 10, where the second b follows it.
                float shift = _glyphs[carry].pen.x;
                finishLine(carry);
                for (std::size_t i = carry; i < _glyphs.size(); ++i) _glyphs[i].pen.x -= shift;
                x -= shift;
            } else {
                // Right after a space, or inside a word longer than the line.
                finishLine(_glyphs.size());
                x = 0.f;
            }
        }
        LaidGlyph g;
        g.codepoint = c.codepoint;
        g.pen = {x, 0.f};
        g.size = c.size;
        g.advance = advance;
        g.face = c.face;
        g.color = c.color;
        _glyphs.push_back(g);
        if (IsSpace(c.codepoint)) lastSpace = _glyphs.size() - 1;
        x += advance;
    }
    // Runs even with no glyphs left, so empty text gives one blank line and a final newline gives
    // a blank last line.
    finishLine(_glyphs.size());

    float total = 0.f;
    for (LineInfo& line : lines) {
        Measure(line, _glyphs, s);
        total += (line.ascent - line.descent + line.gap) * s.lineSpacing;
    }

    std::size_t kept = lines.size();
    if (s.truncate) {
        float used = 0.f;
        kept = 0;
        for (const LineInfo& line : lines) {
            float h = (line.ascent - line.descent + line.gap) * s.lineSpacing;
            // Stops at the first line that does not fit, even if a lower one would, so the lines
            // kept are an unbroken run from the top.
            if (used + h > rectSize.y + 1e-3f) break;
            used += h;
            ++kept;
        }
        if (kept < lines.size()) {
            _truncated = true;
            _glyphs.resize(kept > 0 ? lines[kept - 1].end : 0);
            lines.resize(kept);
            total = used;
        }
    }

    const int row = static_cast<int>(s.alignment) / 3;  // 0 upper, 1 middle, 2 lower
    const int col = static_cast<int>(s.alignment) % 3;  // 0 left, 1 centre, 2 right
    // Y points up. For a height of 100 and a total of 40, the block's top is at 100, 70 or 40 for
    // upper, middle and lower.
    float top = row == 0 ? rectSize.y : row == 1 ? (rectSize.y + total) * 0.5f : total;
    float widest = 0.f;
    for (const LineInfo& line : lines) {
        float h = (line.ascent - line.descent + line.gap) * s.lineSpacing;
        // The space beyond ascent and descent is split evenly above and below. With ascent 10,
        // descent -3, a line height of 14 and the top at 100, the baseline is at 89.5.
        float baseline = top - (h - (line.ascent - line.descent)) * 0.5f - line.ascent;
        float x0 = col == 0 ? 0.f : col == 1 ? (rectSize.x - line.width) * 0.5f : rectSize.x - line.width;
        for (std::size_t i = line.first; i < line.end; ++i) {
            _glyphs[i].pen.x += x0;
            _glyphs[i].pen.y = baseline;
        }
        widest = std::max(widest, line.width);
        top -= h;
    }
    _lines = static_cast<int>(lines.size());
    _content = {widest, total};
}

std::string TextLayout::visibleText() const {
    std::string out;
    int line = 0;
    for (const LaidGlyph& g : _glyphs) {
        // Adds one newline for each line passed, so blank lines before a glyph are kept and
        // wrapped lines are separated too.
        for (; line < g.line; ++line) out += '\n';
        RichText::AppendUtf8(out, g.codepoint);
    }
    return out;
}

} // namespace meadow
