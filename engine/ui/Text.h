#pragma once
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/TextLayout.h"

namespace meadow {

// A label in DejaVu Sans. With `richText` on, markup such as <color=#00ff00ff>...</color>
// colours parts of the text (see RichText); unknown tags are drawn as written.
class Text : public Graphic {
public:
    Text();

    // Set by the scene
    std::string text;
    float fontSize = 14.f;
    bool bold = false;
    bool italic = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool richText = true;
    bool wrap = true;
    bool truncate = false;
    float lineSpacing = 1.f;
    // Shrinks the text (never below `minFontSize`) until it fits its rectangle; with `wrap`
    // off a long number stays on one line and gets smaller instead.
    bool shrinkToFit = false;
    float minFontSize = 6.f;

    void SetText(std::string value) { text = std::move(value); }
    TextSettings settings() const;
    // The size the text was last laid out at: `fontSize`, or less when shrunk to fit.
    float fittedFontSize() const { return _fittedSize; }

    // Laid out in the element's rectangle; kept until the text, a setting or the size changes.
    const TextLayout& layout();
    // Size of the text on one line per paragraph, without wrapping.
    Vec2 preferredSize();
    // What the label shows, markup removed.
    std::string visibleText() { return layout().visibleText(); }
    // How many times the layout was computed (it is cached between changes).
    int layoutBuilds() const { return _builds; }

    void Populate(UiMeshBuilder& mesh, const UiDrawContext& context) override;
    void Prepare() override { LayoutResolved(); }
    // Emits the glyphs of `layout` with its rectangle's bottom-left corner at `origin`
    // (local units), each glyph's colour times `tint`.
    static void Emit(UiMeshBuilder& mesh, const TextLayout& layout, Vec2 origin, Rgba tint, const UiDrawContext& context);
    // Engine side: the layout for the rectangle as last resolved by the UI pass.
    const TextLayout& LayoutResolved();

    // Glyph bitmaps for a font size of `size` units at `pixelsPerUnit`: exact for small
    // sizes, in steps of 4 pixels above 48 so scaling text does not flood the atlas. Text in
    // the world changes size with every step of the camera; there the sizes above 16 pixels
    // come in steps of an eighth of an octave (a glyph drawn at most 6 % off its raster),
    // so a moving camera soon finds every size it needs already in the atlas.
    static int RasterSize(float size, float pixelsPerUnit, bool inWorld = false);

private:
    const TextLayout& LayoutFor(Vec2 size);
    TextLayout _layout;
    std::string _laidText;
    TextSettings _laidSettings;
    Vec2 _laidSize{-1.f, -1.f};
    int _builds = 0;
    float _fittedSize = 0.f;
    bool _laidShrink = false;
    float _laidMin = 0.f;
};

} // namespace meadow
