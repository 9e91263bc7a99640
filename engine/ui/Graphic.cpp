/*
 * Works out the colour a graphic is drawn with and caches its RectTransform, which Awake looks up,
 * adding one if missing, so later calls skip the component search.
 */
#include "engine/ui/Graphic.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace meadow {

void Graphic::Awake() { rectTransform(); }

RectTransform& Graphic::rectTransform() {
    if (!_rect) _rect = &RectTransform::Of(gameObject());
    return *_rect;
}

Rgba Graphic::TintedColor(float groupAlpha) const {
    Rgba c = color * _tint;
    c.a *= groupAlpha;
    return c;
}

Rgba Graphic::drawColor() const { return TintedColor(CanvasGroup::AlphaAt(gameObject())); }

} // namespace meadow
