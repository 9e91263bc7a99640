#pragma once
#include <glm/mat4x4.hpp>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace meadow {

class GlyphAtlas;
class RectTransform;
class UiMeshBuilder;

// What a graphic needs to emit its triangles.
struct UiDrawContext {
    glm::mat4 matrix{1.f};       // element local space to the layer's space
    float alpha = 1.f;           // the canvas groups above, multiplied
    float pixelsPerUnit = 1.f;   // screen pixels per local unit, for crisp text
    bool snapToPixels = false;   // an unrotated element on a screen overlay
    bool inWorld = false;        // on a canvas placed in the world, seen through the camera
    GlyphAtlas* atlas = nullptr;
};

// Base of everything a canvas draws. Drawn in hierarchy order (later on top); when
// `raycastTarget` is set it also catches the pointer over its rectangle, even where it is
// fully transparent.
class Graphic : public Component {
public:
    // Set by the scene
    Rgba color = Rgba::white();
    bool raycastTarget = true;

    float alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }

    RectTransform& rectTransform();

    // The colour drawn: `color` times the tint of a button that uses this graphic, with
    // the alpha of the canvas groups above multiplied in.
    Rgba drawColor() const;
    Rgba tint() const { return _tint; }

    void Awake() override;

    // Engine side.
    void SetTint(Rgba tint) { _tint = tint; }
    virtual void Populate(UiMeshBuilder& mesh, const UiDrawContext& context) = 0;
    // Brings what the graphic derives from its rectangle (a text's layout) up to date.
    virtual void Prepare() {}

protected:
    Rgba TintedColor(float groupAlpha) const;

private:
    Ref<RectTransform> _rect;
    Rgba _tint = Rgba::white();
};

} // namespace meadow
