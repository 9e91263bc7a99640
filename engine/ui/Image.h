#pragma once
#include <memory>

#include "engine/ui/Graphic.h"

namespace meadow {

class Texture2D;

// A filled rectangle: a solid colour, or a texture tinted by the colour. `fillAmount`
// below 1 shows only part of it, cut horizontally, vertically or as a clockwise sweep
// around the centre (progress bars, cooldown rings).
class Image : public Graphic {
public:
    enum class FillMethod : std::uint8_t { Horizontal, Vertical, Radial360 };

    // Set by the scene
    std::shared_ptr<Texture2D> sprite;
    float fillAmount = 1.f;
    FillMethod fillMethod = FillMethod::Horizontal;
    // Horizontal: from the left (false) or the right (true); vertical: from the bottom or
    // the top; radial: clockwise from the top, or counter-clockwise.
    bool fillFromEnd = false;
    // Keeps the sprite's width to height ratio inside the rectangle.
    bool preserveAspect = false;

    // A round white sprite, for joystick rings and dots (`thickness` 0 gives a full disc).
    static std::shared_ptr<Texture2D> CircleSprite(int diameter, float thickness = 0.f);

    void Populate(UiMeshBuilder& mesh, const UiDrawContext& context) override;
};

} // namespace meadow
