/*
 * Lays out a label within its element's rectangle and turns the placed glyphs into textured quads.
 * Both layout() and LayoutResolved() end in LayoutFor, which rebuilds the cached layout only when
 * an input differs from the last build; they differ in where the rectangle comes from. Populate
 * takes the resolved one and passes it to Emit, which picks a raster size for each glyph, looks it
 * up in the atlas and adds a quad.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiMeshBuilder.h"

namespace meadow {

// Replaces the colour inherited from Graphic with the default text colour.
Text::Text() { color = TextSettings{}.color; }

TextSettings Text::settings() const {
    TextSettings s;
    s.fontSize = std::max(0.f, fontSize);
    s.bold = bold;
    s.italic = italic;
    s.color = color;
    s.alignment = alignment;
    s.richText = richText;
    s.wrap = wrap;
    s.truncate = truncate;
    s.lineSpacing = std::max(0.f, lineSpacing);
    return s;
}

const TextLayout& Text::layout() { return LayoutFor(rectTransform().rect().size()); }

const TextLayout& Text::LayoutResolved() { return LayoutFor(rectTransform().resolvedRect().size()); }

const TextLayout& Text::LayoutFor(Vec2 size) {
    const TextSettings s = settings();
    // Compares with the settings as asked for, not the shrunk ones; otherwise a shrunk label would
    // be rebuilt on every call. `_builds == 0` forces the first build.
    if (_builds == 0 || size.x != _laidSize.x || size.y != _laidSize.y || !(s == _laidSettings) || text != _laidText ||
        shrinkToFit != _laidShrink || minFontSize != _laidMin) {
        TextSettings fit = s;
        _layout.Build(text, fit, size);
        // The laid-out size scales with the font size, so one ratio nearly fits; a few more
        // steps take up what glyph rounding leaves over.
        const float floor = std::min(std::max(0.f, minFontSize), s.fontSize);
        for (int step = 0; shrinkToFit && step < 4 && fit.fontSize > floor; ++step) {
            const Vec2 content = _layout.contentSize();
            const bool lost = fit.truncate && _layout.truncated();
            if (!lost && content.x <= size.x + 1e-3f && content.y <= size.y + 1e-3f) break;
            float k = 0.95f;
            // Content 200 wide in a rectangle 100 wide and tall enough gives k = 0.5, so size 24
            // becomes 12. The 0.98 cap makes every step shrink, even when truncation dropped lines
            // and what remains fits.
            if (content.x > 0.f && content.y > 0.f) k = std::min({size.x / content.x, size.y / content.y, 0.98f});
            fit.fontSize = std::max(floor, fit.fontSize * std::max(k, 0.05f));
            _layout.Build(text, fit, size);
        }
        _fittedSize = fit.fontSize;
        _laidText = text;
        _laidSettings = s;
        _laidSize = size;
        _laidShrink = shrinkToFit;
        _laidMin = minFontSize;
        // Counts once per refresh, however many shrinking steps it took.
        ++_builds;
    }
    return _layout;
}

// Builds a throwaway layout on each call, leaving the cached one alone. The empty rectangle does
// no harm since wrapping and truncation are off. Shrinking is not applied.
Vec2 Text::preferredSize() {
    TextSettings s = settings();
    s.wrap = false;
    s.truncate = false;
    TextLayout free;
    free.Build(text, s, {0.f, 0.f});
    return free.contentSize();
}

int Text::RasterSize(float size, float pixelsPerUnit, bool inWorld) {
    const float px = size * pixelsPerUnit;
    // Written this way round so NaN ends here too.
    if (!(px > 0.f)) return 4;
    int n;
    if (inWorld && px > 16.f) {
        // The rungs 16 x 2^(k/8), in whole pixels; the nearer of the two around `px`.
        constexpr float kStepsPerOctave = 8.f;
        const float k = std::floor(std::log2(px / 16.f) * kStepsPerOctave);
        const auto rung = [](float step) {
            return static_cast<int>(std::lround(16.f * std::exp2(step / kStepsPerOctave)));
        };
        const int below = rung(k), above = rung(k + 1.f);
        // Nearness is measured as a ratio. For px = 30 the rungs are 29 and 32, and 30/29 is the
        // smaller ratio, so 29 wins.
        n = std::log(px / static_cast<float>(below)) <= std::log(static_cast<float>(above) / px) ? below : above;
    } else {
        // Above 48, 49 pixels gives 48 and 50 gives 52.
        n = px <= 48.f ? static_cast<int>(std::lround(px)) : static_cast<int>(std::lround(px / 4.f)) * 4;
    }
    return std::clamp(n, 4, 256);
}

void Text::Populate(UiMeshBuilder& mesh, const UiDrawContext& ctx) {
    if (!ctx.atlas || text.empty()) return;
    const TextLayout& lay = LayoutResolved();
    Emit(mesh, lay, rectTransform().resolvedRect().min(), tint(), ctx);
}

void Text::Emit(UiMeshBuilder& mesh, const TextLayout& lay, Vec2 origin, Rgba tint, const UiDrawContext& ctx) {
    if (!ctx.atlas) return;
    const float atlasSize = static_cast<float>(ctx.atlas->size());
    const glm::vec3 ax(ctx.matrix[0]), ay(ctx.matrix[1]);
    mesh.SetSource(UiMeshBuilder::Source::Glyphs);
    for (const LaidGlyph& g : lay.glyphs()) {
        if (g.codepoint == ' ' || g.codepoint == '\t') continue;
        Rgba c = g.color * tint;
        c.a *= ctx.alpha;
        if (c.a <= 0.f) continue;
        const int px = RasterSize(g.size, ctx.pixelsPerUnit, ctx.inWorld);
        const GlyphAtlas::Entry* e = ctx.atlas->Find(g.face, g.codepoint, px);
        if (!e || e->width <= 0 || e->height <= 0) continue;
        // Makes up for the rounding and clamping in RasterSize: size 14 rastered at 28 pixels
        // gives 0.5, so the glyph keeps its laid-out size.
        const float k = g.size / static_cast<float>(px);  // local units per glyph pixel
        glm::vec3 pen(ctx.matrix * glm::vec4(origin.x + g.pen.x, origin.y + g.pen.y, 0.f, 1.f));
        // Snaps the pen before the corners are added, so all four move together and the glyph is
        // not distorted.
        if (ctx.snapToPixels) pen = glm::vec3(std::round(pen.x), std::round(pen.y), pen.z);
        const float x0 = static_cast<float>(e->left) * k, x1 = x0 + static_cast<float>(e->width) * k;
        const float y1 = static_cast<float>(e->top) * k, y0 = y1 - static_cast<float>(e->height) * k;
        auto corner = [&](float x, float y) { return Vec3(pen + ax * x + ay * y); };
        const Vec3 q[4] = {corner(x0, y0), corner(x0, y1), corner(x1, y1), corner(x1, y0)};
        // The left edge goes with the entry's last row (y + height) and the right edge with its
        // first, so v falls as the quad rises.
        const Vec2 uvMin{static_cast<float>(e->x) / atlasSize, static_cast<float>(e->y + e->height) / atlasSize};
        const Vec2 uvMax{static_cast<float>(e->x + e->width) / atlasSize, static_cast<float>(e->y) / atlasSize};
        mesh.AddQuad(q, uvMin, uvMax, c);
    }
}

} // namespace meadow
