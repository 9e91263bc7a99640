#include "scenes/meadow/MeadowPads.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "scenes/meadow/MeadowLooks.h"
#include "scenes/meadow/MeadowParts.h"

namespace meadow {

namespace {
constexpr int kGlyph = 96;
// The canvas covers the pad's sand circle: 2.6 m across at a hundredth of a metre a unit.
constexpr float kUnit = 0.01f;
constexpr float kSide = 260.f;
const Rgba kInk(0.27f, 0.2f, 0.16f);

// A white glyph whose alpha is `inside(x, y)`, x and y from -1 to 1 with y up, softened
// at the edge by sampling each pixel four times.
template <class Inside>
std::shared_ptr<Texture2D> Glyph(const char* name, Inside inside) {
    auto t = Texture2D::Create(kGlyph, kGlyph);
    t->name = name;
    t->wrapMode = Texture2D::Wrap::Clamp;
    std::vector<Rgba> px(static_cast<std::size_t>(kGlyph) * kGlyph);
    for (int y = 0; y < kGlyph; ++y)
        for (int x = 0; x < kGlyph; ++x) {
            int hits = 0;
            for (int s = 0; s < 4; ++s) {
                const float fx = (static_cast<float>(x) + 0.25f + 0.5f * static_cast<float>(s % 2)) / kGlyph * 2.f - 1.f;
                const float fy = (static_cast<float>(y) + 0.25f + 0.5f * static_cast<float>(s / 2)) / kGlyph * 2.f - 1.f;
                hits += inside(fx, fy) ? 1 : 0;
            }
            px[static_cast<std::size_t>(y) * kGlyph + static_cast<std::size_t>(x)] = {1.f, 1.f, 1.f,
                                                                                      static_cast<float>(hits) / 4.f};
        }
    t->SetPixels(px);
    return t;
}

Image* Picture(Transform& parent, const char* name, Vec2 at, float size, const std::shared_ptr<Texture2D>& sprite,
               Rgba colour = Rgba::white()) {
    Image* img = UiFactory::CreateImage(parent, name, at, {size, size}, colour);
    img->sprite = sprite;
    img->raycastTarget = false;
    return img;
}
} // namespace

PadGlyphs PadGlyphs::Make() {
    PadGlyphs g;
    // A fat arrow: a shaft and a head, pointing to +x.
    auto arrow = [](float x, float y) {
        const bool shaft = x > -0.85f && x < 0.15f && std::fabs(y) < 0.26f;
        const bool head = x >= 0.05f && x < 0.9f && std::fabs(y) < (0.9f - x) * 0.85f;
        return shaft || head;
    };
    g.arrow = Glyph("pad-arrow", arrow);
    g.arrowUp = Glyph("pad-arrow-up", [&](float x, float y) { return arrow(y, -x); });
    g.arrowDown = Glyph("pad-arrow-down", [&](float x, float y) { return arrow(-y, x); });
    // A house: a square body under a pitched roof, a door cut out of it.
    g.house = Glyph("pad-house", [](float x, float y) {
        const bool body = std::fabs(x) < 0.62f && y > -0.85f && y < 0.15f;
        const bool roof = y >= 0.05f && y < 0.85f && std::fabs(x) < (0.85f - y) * 1.1f;
        const bool door = std::fabs(x) < 0.17f && y > -0.86f && y < -0.35f;
        return (body || roof) && !door;
    });
    return g;
}

std::string PadWord(PadAction action) {
    switch (action) {
    case PadAction::GrowHouse: return "GROW";
    case PadAction::BuySheep: return "BUY";
    case PadAction::Collect: return "COLLECT";
    case PadAction::Sell: return "SELL";
    }
    return "";
}

Canvas* BuildPadIcon(Scene& scene, const PadGlyphs& glyphs, PadAction action, Vec3 centre, Rgba tint) {
    // Just above the pad's sand, lying flat with its top towards the building.
    Canvas* canvas = UiFactory::CreateWorldCanvas(scene, "Pad Icon", centre + Vec3(0.f, 0.08f, 0.f), {kSide, kSide}, kUnit);
    canvas->faceCamera = false;
    canvas->transform().SetRotation(Quat::LookRotation(Vec3::down(), Vec3::forward()));
    Transform& on = canvas->transform();
    const auto icons = MakeRewardIcons();  // wool, coin, sheep: the counters' own pictures
    const Rgba arrowTint(tint.r * 0.8f, tint.g * 0.8f, tint.b * 0.8f);
    // What goes in, an arrow, and what comes out.
    auto trade = [&](const std::shared_ptr<Texture2D>& from, const std::shared_ptr<Texture2D>& to) {
        Picture(on, "Gives", {-86.f, 34.f}, 100.f, from);
        Picture(on, "Arrow", {0.f, 34.f}, 66.f, glyphs.arrow, arrowTint);
        Picture(on, "Gets", {86.f, 34.f}, 100.f, to);
    };
    switch (action) {
    case PadAction::Sell: trade(icons[0], icons[1]); break;
    case PadAction::BuySheep: trade(icons[1], icons[2]); break;
    case PadAction::GrowHouse: {
        Picture(on, "House", {-26.f, 36.f}, 124.f, glyphs.house, tint);
        // The house and its land get bigger.
        Picture(on, "Arrow", {66.f, 36.f}, 72.f, glyphs.arrowUp, arrowTint);
        break;
    }
    case PadAction::Collect: {
        // Wool coming from the machine (beyond the pad's top) down to the shepherd.
        Picture(on, "Wool Ball", {-36.f, 34.f}, 112.f, icons[0]);
        Picture(on, "Arrow", {60.f, 34.f}, 72.f, glyphs.arrowDown, arrowTint);
        break;
    }
    }
    Text* word = UiFactory::CreateText(on, "Word", {0.f, -64.f}, {240.f, 60.f}, PadWord(action), 52.f,
                                       TextAnchor::MiddleCenter);
    word->bold = true;
    word->color = kInk;
    word->wrap = false;
    word->shrinkToFit = true;
    word->raycastTarget = false;
    return canvas;
}

void BuildPadIcons(Scene& scene) {
    const PadGlyphs glyphs = PadGlyphs::Make();
    const struct {
        PadAction action;
        float x;
        Rgba tint;
    } pads[] = {{PadAction::GrowHouse, layout::kHouseX, palette::kCoral},
                {PadAction::BuySheep, layout::kSheepStoreX, palette::kTeal},
                {PadAction::Collect, layout::kShavingMachineX, palette::kSkyBlue},
                {PadAction::Sell, layout::kWoolStoreX, palette::kLavender}};
    for (const auto& p : pads) BuildPadIcon(scene, glyphs, p.action, {p.x, 0.f, layout::kZoneZ}, p.tint);
}

} // namespace meadow
