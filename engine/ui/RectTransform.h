#pragma once
#include <array>

#include <glm/mat4x4.hpp>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/Rect.h"

namespace meadow {

class Canvas;

// The rectangle of a UI element, placed relative to its parent's rectangle. Anchors are
// fractions of the parent rectangle (min = max pins a point; apart they stretch the
// element); the pivot is the fraction of the element's own rectangle that sits at the
// anchor point plus `anchoredPosition`; `sizeDelta` is the size beyond what the anchors
// span. Units are the canvas's units (pixels divided by its scale factor).
//
// The element's Transform is kept in step: its local position is the pivot's place in the
// parent rectangle. Moving the Transform directly (on a screen-overlay canvas, world
// position (x, y, 0) is screen pixel (x, y)) moves the element, and `anchoredPosition`
// follows.
class RectTransform : public Component {
public:
    Vec2 anchorMin() const { return _anchorMin; }
    Vec2 anchorMax() const { return _anchorMax; }
    Vec2 pivot() const { return _pivot; }
    Vec2 sizeDelta() const { return _sizeDelta; }
    Vec2 anchoredPosition() const;
    void SetAnchorMin(Vec2 v);
    void SetAnchorMax(Vec2 v);
    void SetAnchors(Vec2 min, Vec2 max);
    void SetPivot(Vec2 v);
    void SetSizeDelta(Vec2 v);
    void SetAnchoredPosition(Vec2 v);
    // Sets sizeDelta so the rectangle has this size under the current anchors.
    void SetSize(Vec2 size);
    // Fills the parent, inset by `inset` on every side.
    void Stretch(float inset = 0.f);

    // The rectangle in local units, relative to the pivot.
    Rect rect() const;
    // Corners in world space: bottom-left, top-left, top-right, bottom-right. On a screen
    // overlay canvas world space is screen pixels.
    std::array<Vec3, 4> worldCorners() const;
    // Screen-pixel bounds for elements on a screen-overlay canvas.
    Rect screenRect() const;

    // The canvas that draws this element (the outermost enabled one above), or null.
    Canvas* canvas() const;

    // Finds or adds the RectTransform of an object.
    static RectTransform& Of(GameObject& object);

    // Engine side: brings rect and Transform up to date against the parent's rectangle
    // (already resolved by the caller, or null when the parent has none).
    void Resolve(const Rect* parentRect) const;
    // Resolves the chain of parents first; for queries outside the UI system's pass.
    void Refresh() const;
    // The rectangle as of the last resolve, without resolving again.
    const Rect& resolvedRect() const { return _rect; }

    void Awake() override;

private:
    friend class Canvas;
    Rect ParentRect(bool& has) const;
    Vec2 AnchorReference(const Rect& parent) const;

    Vec2 _anchorMin{0.5f, 0.5f};
    Vec2 _anchorMax{0.5f, 0.5f};
    Vec2 _pivot{0.5f, 0.5f};
    Vec2 _sizeDelta{100.f, 100.f};
    mutable Vec2 _anchored;
    mutable Rect _rect{-50.f, -50.f, 100.f, 100.f};
    mutable Vec2 _written;   // the local position this component last gave the Transform
    // Take anchoredPosition from the Transform at the next resolve (it was placed before
    // this component knew its parent).
    mutable bool _derive = false;
    bool _anchoredSet = false;
    Canvas* _ownCanvas = nullptr;  // set while a Canvas lives on this object
};

} // namespace meadow
