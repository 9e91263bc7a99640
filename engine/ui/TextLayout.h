#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/FontStyle.h"
#include "engine/ui/RichText.h"
#include "engine/ui/TextAnchor.h"

namespace meadow {

// How a block of text is set.
struct TextSettings {
    float fontSize = 14.f;
    bool bold = false;
    bool italic = false;
    Rgba color{0.196f, 0.196f, 0.196f, 1.f};
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool richText = true;
    // Breaks lines at spaces (or inside a word longer than the line) to fit the width.
    bool wrap = true;
    // Drops the lines that do not fit the height entirely; otherwise they spill over.
    bool truncate = false;
    float lineSpacing = 1.f;
    bool operator==(const TextSettings&) const = default;
};

// A character placed on its line. `pen` is the point on the baseline where the glyph
// starts, relative to the bottom-left corner of the rectangle, in the rectangle's units.
struct LaidGlyph {
    char32_t codepoint = 0;
    Vec2 pen;
    float size = 0.f;
    float advance = 0.f;
    FontStyle face = FontStyle::Normal;
    Rgba color;
    int line = 0;
};

// Lays a text out in a rectangle: markup, line breaks, alignment. Only font metrics are
// used, so it works without a GPU.
class TextLayout {
public:
    void Build(std::string_view text, const TextSettings& settings, Vec2 rectSize);

    const std::vector<LaidGlyph>& glyphs() const { return _glyphs; }
    int lineCount() const { return _lines; }
    // Width of the widest line and height of all lines.
    Vec2 contentSize() const { return _content; }
    // Lines that did not fit and were dropped (truncation only).
    bool truncated() const { return _truncated; }
    // The characters placed, in order, in UTF-8, lines joined by '\n'.
    std::string visibleText() const;

private:
    std::vector<StyledChar> _chars;
    std::vector<LaidGlyph> _glyphs;
    int _lines = 0;
    Vec2 _content;
    bool _truncated = false;
};

} // namespace meadow
