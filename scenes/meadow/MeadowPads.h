#pragma once
#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace meadow {

class Canvas;
class Scene;
class Texture2D;

// What stepping on a pad does, drawn flat on the pad so a player reads it at a glance.
enum class PadAction { GrowHouse, BuySheep, Collect, Sell };

// White shapes on a clear ground, tinted by the image that shows them.
struct PadGlyphs {
    std::shared_ptr<Texture2D> arrow;  // points right
    std::shared_ptr<Texture2D> arrowUp;
    std::shared_ptr<Texture2D> arrowDown;
    std::shared_ptr<Texture2D> house;
    static PadGlyphs Make();
};

// The word a pad carries under its picture.
std::string PadWord(PadAction action);

// The picture and word of `action`, lying on the pad centred at `centre` (on the ground), in
// the pad's `tint`; returns its canvas.
Canvas* BuildPadIcon(Scene& scene, const PadGlyphs& glyphs, PadAction action, Vec3 centre, Rgba tint);

// The pads of the house, the sheep store, the shaving machine and the wool store.
void BuildPadIcons(Scene& scene);

} // namespace meadow
