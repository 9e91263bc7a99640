/*
 * Loads TrueType files through stb_truetype and answers metric and bitmap queries about them. Load
 * reads the whole file, then stores the line metrics in ems; Advance and Kerning use the same
 * scale, while Measure and Rasterize multiply it by the pixel size. Lookups for low codepoints
 * fill mutable caches on first use, so const methods do write to the object.
 */
#include "engine/ui/Font.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include <stb/stb_truetype.h>

#include "engine/core/Log.h"

namespace meadow {

// The stb info points into data, so the bytes must stay in place and unchanged for as long as the
// font is used.
struct Font::Impl {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
};

namespace {
constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";
// Indexed by FontStyle, so the order must match the enum.
constexpr std::array<const char*, kFontStyleCount> kFiles = {
    "DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"};
} // namespace

Font::Font() : _impl(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to destroy it.
Font::~Font() = default;

// Each style is tried once per run, and a failure is remembered, so a missing file is not reopened
// on every call. The static slots own the fonts; callers must not delete the result.
Font* Font::Get(FontStyle style) {
    struct Slot {
        std::unique_ptr<Font> font;
        bool tried = false;
    };
    static std::array<Slot, kFontStyleCount> slots;
    Slot& s = slots[static_cast<std::size_t>(style)];
    if (!s.tried) {
        s.tried = true;
        s.font = Load(std::string(kFontDir) + kFiles[static_cast<std::size_t>(style)]);
    }
    // A missing cut should not leave the text blank when the regular face exists.
    if (!s.font && style != FontStyle::Normal) return Get(FontStyle::Normal);
    return s.font.get();
}

std::unique_ptr<Font> Font::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Diag("font: cannot read " + path + " (install fonts-dejavu-core)");
        return nullptr;
    }
    std::unique_ptr<Font> f(new Font());
    f->_impl->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const unsigned char* bytes = f->_impl->data.data();
    // An empty file gets -1 here, so it takes the failure path below without stb reading from an
    // empty buffer.
    int offset = f->_impl->data.empty() ? -1 : stbtt_GetFontOffsetForIndex(bytes, 0);
    if (offset < 0 || !stbtt_InitFont(&f->_impl->info, bytes, offset)) {
        Log::Diag("font: " + path + " is not a TrueType font");
        return nullptr;
    }
    f->_path = path;
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&f->_impl->info, &ascent, &descent, &gap);
    // One over the units per em: in a font of 2048 units, an advance of 1024 becomes 0.5 em.
    f->_emScale = stbtt_ScaleForMappingEmToPixels(&f->_impl->info, 1.f);
    f->_ascent = static_cast<float>(ascent) * f->_emScale;
    f->_descent = static_cast<float>(descent) * f->_emScale;
    f->_lineGap = static_cast<float>(gap) * f->_emScale;
    f->_asciiGlyph.assign(256, -1);
    f->_asciiAdvance.assign(256, std::numeric_limits<float>::quiet_NaN());
    return f;
}

// Index 0 is the font's missing glyph and is a valid cached answer, which is why unknown entries
// hold -1.
int Font::GlyphIndex(char32_t cp) const {
    if (cp < 256) {
        int& g = _asciiGlyph[cp];
        if (g < 0) g = stbtt_FindGlyphIndex(&_impl->info, static_cast<int>(cp));
        return g;
    }
    return stbtt_FindGlyphIndex(&_impl->info, static_cast<int>(cp));
}

bool Font::HasGlyph(char32_t cp) const { return GlyphIndex(cp) != 0; }

float Font::Advance(char32_t cp) const {
    // NaN marks an unknown entry because 0 is a real advance, as for combining marks.
    if (cp < 256 && !std::isnan(_asciiAdvance[cp])) return _asciiAdvance[cp];
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&_impl->info, GlyphIndex(cp), &adv, &lsb);
    float ems = static_cast<float>(adv) * _emScale;
    if (cp < 256) _asciiAdvance[cp] = ems;
    return ems;
}

float Font::Kerning(char32_t left, char32_t right) const {
    const bool cached = left < 128 && right < 128;
    if (cached) {
        // The table of 16384 floats is allocated only once a pair is asked for. Its rows are the
        // left character: A (65) and V (86) land at 65 * 128 + 86 = 8406.
        if (_asciiKerning.empty()) _asciiKerning.assign(128 * 128, std::numeric_limits<float>::quiet_NaN());
        float k = _asciiKerning[left * 128 + right];
        if (!std::isnan(k)) return k;
    }
    float k = static_cast<float>(stbtt_GetGlyphKernAdvance(&_impl->info, GlyphIndex(left), GlyphIndex(right))) * _emScale;
    if (cached) _asciiKerning[left * 128 + right] = k;
    return k;
}

Font::Bitmap Font::Measure(char32_t cp, float pixelSize) const {
    float scale = _emScale * pixelSize;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&_impl->info, GlyphIndex(cp), scale, scale, &x0, &y0, &x1, &y1);
    Bitmap b;
    b.width = std::max(0, x1 - x0);
    b.height = std::max(0, y1 - y0);
    // Both may be negative, as left is for a glyph that reaches back past the pen. A box starting
    // 12 pixels above the baseline has y0 = -12 and so top = 12.
    b.left = x0;
    b.top = -y0;  // stb counts y downwards from the baseline
    return b;
}

// The box must come from Measure with the same codepoint and pixel size, since it sets how much is
// drawn. The caller provides height rows of stride bytes at out.
void Font::Rasterize(char32_t cp, float pixelSize, const Bitmap& box, std::uint8_t* out, int stride) const {
    if (box.width <= 0 || box.height <= 0) return;
    float scale = _emScale * pixelSize;
    stbtt_MakeGlyphBitmap(&_impl->info, out, box.width, box.height, stride, scale, scale, GlyphIndex(cp));
}

} // namespace meadow
