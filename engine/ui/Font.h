#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/FontStyle.h"

namespace meadow {

// One TrueType face, read once and kept for the run. Metrics are in ems (multiply by the
// font size); glyphs are rasterised on demand for the text atlas.
class Font {
public:
    // The UI faces (DejaVu Sans and its bold, oblique and bold-oblique cuts). Loaded on first
    // use; null, with one diagnostic naming the file, when the file cannot be read.
    static Font* Get(FontStyle style);
    // Any TrueType file; null with a diagnostic naming the file on failure.
    static std::unique_ptr<Font> Load(const std::string& path);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& path() const { return _path; }
    // Above the baseline (positive), below it (negative), and the extra gap between lines.
    float ascent() const { return _ascent; }
    float descent() const { return _descent; }
    float lineGap() const { return _lineGap; }

    float Advance(char32_t codepoint) const;
    // Adjustment between two neighbours (usually negative for pairs like "AV").
    float Kerning(char32_t left, char32_t right) const;
    bool HasGlyph(char32_t codepoint) const;

    struct Bitmap {
        int width = 0, height = 0;
        // Offset of the bitmap's top-left pixel from the pen on the baseline, in pixels,
        // x to the right and y upwards.
        int left = 0, top = 0;
    };
    // Size of the glyph's coverage bitmap at `pixelSize` pixels per em.
    Bitmap Measure(char32_t codepoint, float pixelSize) const;
    // Writes the coverage (0 to 255) into `out`, rows `stride` bytes apart, top row first.
    void Rasterize(char32_t codepoint, float pixelSize, const Bitmap& box, std::uint8_t* out, int stride) const;

private:
    Font();
    struct Impl;
    std::unique_ptr<Impl> _impl;
    std::string _path;
    float _ascent = 0.f, _descent = 0.f, _lineGap = 0.f;
    float _emScale = 0.f;  // font units to ems
    int GlyphIndex(char32_t codepoint) const;
    mutable std::vector<int> _asciiGlyph;     // glyph index per codepoint < 256, -1 unknown
    mutable std::vector<float> _asciiAdvance;  // ems per codepoint < 256, NaN unknown
    // Kerning of pairs of codepoints below 128, NaN until asked: the font's pair lookup is
    // the slowest step of laying out a line.
    mutable std::vector<float> _asciiKerning;
};

} // namespace meadow
