/*
 * Lays out a UI element's rectangle and keeps its Transform in step. Queries such as rect() and
 * the setters of an awake element go through Refresh, which settles the parents first and then
 * hands the parent's rectangle to Resolve. Resolve compares the Transform's local position with
 * the one it last wrote; a difference means something else moved the element, so the anchored
 * position is recomputed from it. Rectangle, anchored position and written position are mutable
 * because const queries update them.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"

namespace meadow {

namespace {
Vec2 Mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
} // namespace

RectTransform& RectTransform::Of(GameObject& object) {
    if (RectTransform* rt = object.GetComponent<RectTransform>()) return *rt;
    return *object.AddComponent<RectTransform>();
}

void RectTransform::Awake() {
    Vec3 lp = transform().localPosition();
    // Recorded as already written, so the first resolve does not take the starting place for an
    // outside move; _derive alone decides whether it is kept.
    _written = {lp.x, lp.y};
    // Placed before it became a UI element: keep that place.
    if (!_anchoredSet && (lp.x != 0.f || lp.y != 0.f)) _derive = true;
}

Vec2 RectTransform::anchoredPosition() const {
    if (awake()) Refresh();
    return _anchored;
}

void RectTransform::SetAnchorMin(Vec2 v) { SetAnchors(v, _anchorMax); }
void RectTransform::SetAnchorMax(Vec2 v) { SetAnchors(_anchorMin, v); }

void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
    if (awake()) Refresh();  // settle anchoredPosition under the old anchors first
    _anchorMin = min;
    _anchorMax = max;
    if (awake()) Refresh();
}

void RectTransform::SetPivot(Vec2 v) {
    // An outside move has to be absorbed while the old pivot still defines the reference point;
    // the second resolve then places the element with the new one.
    if (awake()) Refresh();
    _pivot = v;
    if (awake()) Refresh();
}

void RectTransform::SetSizeDelta(Vec2 v) {
    if (awake()) Refresh();
    _sizeDelta = v;
    if (awake()) Refresh();
}

void RectTransform::SetAnchoredPosition(Vec2 v) {
    // Without this resolve, a pending outside move would be noticed after the assignment and
    // overwrite v.
    if (awake()) Refresh();
    _anchored = v;
    _anchoredSet = true;
    _derive = false;
    if (awake()) Refresh();
}

void RectTransform::SetSize(Vec2 size) {
    bool has = false;
    // Before Awake, or without a parent rectangle, the span is zero and sizeDelta becomes the
    // whole size. With anchors 0 and 1 in a parent 300 wide, asking for 260 gives -40.
    Rect parent = awake() ? ParentRect(has) : Rect{};
    Vec2 spanned = Mul(_anchorMax - _anchorMin, parent.size());
    SetSizeDelta(size - spanned);
}

void RectTransform::Stretch(float inset) {
    SetAnchors({0.f, 0.f}, {1.f, 1.f});
    SetPivot({0.5f, 0.5f});
    SetSizeDelta({-2.f * inset, -2.f * inset});
    SetAnchoredPosition({0.f, 0.f});
}

Rect RectTransform::rect() const {
    if (awake()) Refresh();
    return _rect;
}

Rect RectTransform::ParentRect(bool& has) const {
    has = false;
    Transform* p = transform().parent();
    if (!p) return {};
    RectTransform* prt = p->gameObject().GetComponent<RectTransform>();
    if (!prt) return {};
    // Recurses through the ancestors, so the outermost rectangle is settled first; the chain ends
    // at a parent without a RectTransform.
    prt->Refresh();
    has = true;
    return prt->_rect;
}

void RectTransform::Refresh() const {
    bool has = false;
    Rect parent = ParentRect(has);
    Resolve(has ? &parent : nullptr);
}

// The point anchoredPosition is measured from: the pivot's fraction of the span between the
// anchors. In a parent from -100 to 100 with anchors 0 and 1 and pivot 0.25, x is -50.
Vec2 RectTransform::AnchorReference(const Rect& parent) const {
    Vec2 aMin = parent.min() + Mul(parent.size(), _anchorMin);
    Vec2 aMax = parent.min() + Mul(parent.size(), _anchorMax);
    return aMin + Mul(aMax - aMin, _pivot);
}

void RectTransform::Resolve(const Rect* parentRect) const {
    Transform& t = transform();
    if (_ownCanvas && !parentRect && _ownCanvas->enabled() && _ownCanvas->isRootCanvas()) {
        if (_ownCanvas->renderMode == Canvas::RenderMode::ScreenSpaceOverlay) {
            // The canvas covers the screen; its units are pixels over the scale factor.
            const float s = _ownCanvas->scaleFactor();
            const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
            Vec2 size{w / s, h / s};
            _rect = {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
            Vec3 centre{w * 0.5f, h * 0.5f, 0.f};
            if (t.position() != centre) t.SetPosition(centre);
            if (t.rotation() != Quat::identity()) t.SetRotation(Quat::identity());
            Vec3 scale{s, s, 1.f};
            if (t.localScale() != scale) t.SetLocalScale(scale);
            Vec3 lp = t.localPosition();
            _written = {lp.x, lp.y};
            _anchored = {};
        } else {
            // Any other root canvas keeps the place its Transform has, and sizeDelta is its full
            // size.
            _rect = {-_pivot.x * _sizeDelta.x, -_pivot.y * _sizeDelta.y, _sizeDelta.x, _sizeDelta.y};
            Vec3 lp = t.localPosition();
            _written = {lp.x, lp.y};
            _anchored = {lp.x, lp.y};
        }
        _derive = false;
        return;
    }

    const Rect parent = parentRect ? *parentRect : Rect{};
    const Vec2 ref = AnchorReference(parent);
    const Vec3 lp = t.localPosition();
    // Someone moved the Transform itself: that is the new place.
    if (_derive || lp.x != _written.x || lp.y != _written.y) _anchored = Vec2{lp.x, lp.y} - ref;
    _derive = false;
    const Vec2 want = ref + _anchored;
    if (want.x != lp.x || want.y != lp.y) t.SetLocalPosition({want.x, want.y, lp.z});
    // Remembering the value just set lets the next resolve tell its own write from an outside
    // move. With ref -50 and anchored 20 this is -30; if the Transform is then moved to 0,
    // anchored becomes 50.
    _written = want;

    const Vec2 size = Mul(_anchorMax - _anchorMin, parent.size()) + _sizeDelta;
    // Local coordinates start at the pivot: 100 wide with pivot 0.25 runs from -25 to 75.
    _rect = {-_pivot.x * size.x, -_pivot.y * size.y, size.x, size.y};
}

std::array<Vec3, 4> RectTransform::worldCorners() const {
    Rect r = rect();
    const glm::mat4& m = transform().localToWorldMatrix();
    auto at = [&](float x, float y) {
        glm::vec4 p = m * glm::vec4(x, y, 0.f, 1.f);
        return Vec3{p.x, p.y, p.z};
    };
    return {at(r.x, r.y), at(r.x, r.y + r.height), at(r.x + r.width, r.y + r.height), at(r.x + r.width, r.y)};
}

Rect RectTransform::screenRect() const {
    auto c = worldCorners();
    Vec2 mn{c[0].x, c[0].y}, mx = mn;
    for (const Vec3& p : c) {
        mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
        mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
    }
    return Rect::FromMinMax(mn, mx);
}

Canvas* RectTransform::canvas() const {
    Canvas* found = nullptr;
    for (Transform* t = &transform(); t; t = t->parent())
        if (Canvas* c = t->gameObject().GetComponent<Canvas>(); c && c->enabled()) found = c;
    // The climb does not stop at a match, so the last one found is the outermost.
    return found;
}

} // namespace meadow
