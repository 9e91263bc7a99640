/*
 * Works out how many pixels one canvas unit covers and ties each canvas to its RectTransform and
 * to the UI system. The rect holds a pointer back to its canvas, set when first asked for and
 * cleared on destruction.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace meadow {

float Canvas::ScaleFactorFor(Vec2 screen, Vec2 reference, float match) {
    // The logarithms below need positive ratios, so an unset size falls back to a scale of 1.
    if (reference.x <= 0.f || reference.y <= 0.f || screen.x <= 0.f || screen.y <= 0.f) return 1.f;
    float logW = std::log2(screen.x / reference.x);
    float logH = std::log2(screen.y / reference.y);
    // A 1600x600 screen against 800x600 gives logs 1 and 0; a match of 0.5 blends them to 0.5, a
    // scale of about 1.41.
    return std::exp2(math::LerpUnclamped(logW, logH, math::Clamp01(match)));
}

float Canvas::scaleFactor() const {
    if (renderMode == RenderMode::WorldSpace) return 1.f;
    float s = scaleMode == ScaleMode::ScaleWithScreenSize
                  ? ScaleFactorFor({static_cast<float>(Screen::width()), static_cast<float>(Screen::height())},
                                   referenceResolution, matchWidthOrHeight)
                  : constantScaleFactor;
    // A zero or negative factor would fold the whole canvas into a point.
    return s > 1e-4f ? s : 1.f;
}

// Looks at ancestors only, and a disabled outer canvas does not count, so the answer can change as
// canvases are toggled.
bool Canvas::isRootCanvas() const {
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (Canvas* c = t->gameObject().GetComponent<Canvas>(); c && c->enabled()) return false;
    return true;
}

RectTransform& Canvas::rectTransform() {
    if (!_rect) {
        _rect = &RectTransform::Of(gameObject());
        _rect->_ownCanvas = this;
    }
    return *_rect;
}

// Links the rect early, so _ownCanvas is set even if nobody asks for the rect.
void Canvas::Awake() { rectTransform(); }

void Canvas::OnEnable() {
    scene().GetSystem<UiSystem>().Register(this);
    _registered = true;
}

void Canvas::OnDisable() {
    if (!_registered) return;
    _registered = false;
    if (UiSystem* ui = scene().FindSystem<UiSystem>()) ui->Unregister(this);
}

void Canvas::OnDestroy() {
    if (_rect) _rect->_ownCanvas = nullptr;
}

} // namespace meadow
