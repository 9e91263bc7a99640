/*
 * Turns an image's rectangle, sprite and fill settings into triangles, and paints round white
 * sprites pixel by pixel. Populate starts from the rectangle of the last resolve, shrinks it to
 * the sprite's ratio if asked, then emits either one quad, cut short for a linear fill, or a fan
 * of triangles for a partial radial fill. UVs are measured against the uncut rectangle, so a
 * partial fill reveals part of the sprite instead of squeezing it.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/Texture2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiMeshBuilder.h"

namespace meadow {

namespace {

Vec3 At(const glm::mat4& m, Vec2 p) {
    glm::vec4 v = m * glm::vec4(p.x, p.y, 0.f, 1.f);
    return {v.x, v.y, v.z};
}

// Where a ray from the centre at `deg` (counter-clockwise from +x) leaves the rectangle.
Vec2 EdgePoint(const Rect& r, float deg) {
    float a = deg * math::kDeg2Rad;
    Vec2 d{std::cos(a), std::sin(a)};
    float hw = r.width * 0.5f, hh = r.height * 0.5f;
    // Distance along the ray to the left or right side, then to the top or bottom; the nearer one
    // is the exit. For a 200 by 100 rectangle at 0 degrees, sx is 100 and sy is 1e30, so the point
    // lies 100 right of the centre.
    float sx = std::fabs(d.x) > 1e-6f ? hw / std::fabs(d.x) : 1e30f;
    float sy = std::fabs(d.y) > 1e-6f ? hh / std::fabs(d.y) : 1e30f;
    return r.center() + d * std::min(sx, sy);
}

} // namespace

std::shared_ptr<Texture2D> Image::CircleSprite(int diameter, float thickness) {
    diameter = std::clamp(diameter, 2, 1024);
    auto tex = Texture2D::Create(diameter, diameter);
    tex->name = "ui-circle";
    tex->wrapMode = Texture2D::Wrap::Clamp;
    std::vector<Rgba> px(static_cast<std::size_t>(diameter) * static_cast<std::size_t>(diameter));
    const float r = diameter * 0.5f;
    // Negative means a full disc with no inner border; a ring thicker than the radius clamps to 0
    // and still gets the inner test.
    const float inner = thickness > 0.f ? std::max(0.f, r - thickness) : -1.f;
    for (int y = 0; y < diameter; ++y)
        for (int x = 0; x < diameter; ++x) {
            float dx = x + 0.5f - r, dy = y + 0.5f - r;
            float d = std::sqrt(dx * dx + dy * dy);
            // One pixel of soft edge on each border keeps the ring smooth when scaled.
            float a = math::Clamp01(r - d);
            if (inner >= 0.f) a = std::min(a, math::Clamp01(d - inner));
            px[static_cast<std::size_t>(y) * diameter + x] = {1.f, 1.f, 1.f, a};
        }
    tex->SetPixels(px);
    return tex;
}

void Image::Populate(UiMeshBuilder& mesh, const UiDrawContext& ctx) {
    Rect r = rectTransform().resolvedRect();
    const float fill = math::Clamp01(fillAmount);
    const Rgba c = TintedColor(ctx.alpha);
    // The size test also protects the divisions by width and height further down.
    if (fill <= 0.f || c.a <= 0.f || r.width <= 0.f || r.height <= 0.f) return;

    if (preserveAspect && sprite && sprite->width() > 0 && sprite->height() > 0) {
        float aspect = static_cast<float>(sprite->width()) / static_cast<float>(sprite->height());
        Vec2 centre = r.center();
        // A 200 by 100 rectangle with a square sprite is too wide, so it becomes 100 by 100 around
        // the same centre.
        if (r.width / r.height > aspect)
            r.width = r.height * aspect;
        else
            r.height = r.width / aspect;
        r.x = centre.x - r.width * 0.5f;
        r.y = centre.y - r.height * 0.5f;
    }
    mesh.SetSource(sprite ? UiMeshBuilder::Source::Sprite : UiMeshBuilder::Source::White, sprite.get());
    auto uvOf = [&](Vec2 p) { return Vec2{(p.x - r.x) / r.width, (p.y - r.y) / r.height}; };

    if (fill >= 1.f || fillMethod != FillMethod::Radial360) {
        Vec2 mn = r.min(), mx = r.max();
        if (fill < 1.f) {
            if (fillMethod == FillMethod::Horizontal) {
                float w = r.width * fill;
                if (fillFromEnd) mn.x = mx.x - w; else mx.x = mn.x + w;
            } else {
                float h = r.height * fill;
                if (fillFromEnd) mn.y = mx.y - h; else mx.y = mn.y + h;
            }
        }
        const Vec3 q[4] = {At(ctx.matrix, mn), At(ctx.matrix, {mn.x, mx.y}), At(ctx.matrix, mx), At(ctx.matrix, {mx.x, mn.y})};
        mesh.AddQuad(q, uvOf(mn), uvOf(mx), c);
        return;
    }

    // Radial: a fan from the centre, sweeping from the top; the corners inside the sweep
    // keep the outline rectangular.
    const float sweep = fill * 360.f;
    const float dir = fillFromEnd ? 1.f : -1.f;  // clockwise turns the angle down
    float corners[4];
    int n = 0;
    for (Vec2 corner : {Vec2{r.width, r.height}, Vec2{-r.width, r.height}, Vec2{-r.width, -r.height}, Vec2{r.width, -r.height}}) {
        float deg = std::atan2(corner.y, corner.x) * math::kRad2Deg;
        // Degrees swept from the top before this corner is reached; adding 720 keeps fmod's input
        // positive. In a square the top-right corner is at 45 degrees, which gives 45 clockwise
        // and 315 counter-clockwise.
        float travelled = std::fmod((deg - 90.f) * dir + 720.f, 360.f);
        if (travelled > 0.f && travelled < sweep) corners[n++] = travelled;
    }
    // The corners were gathered in a fixed order, not in sweep order; unsorted, the fan would
    // overlap itself.
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && corners[j - 1] > corners[j]; --j) std::swap(corners[j - 1], corners[j]);
    const Vec2 centre = r.center();
    const std::uint32_t hub = mesh.AddVertex(At(ctx.matrix, centre), uvOf(centre), c);
    auto rim = [&](float travelled) {
        Vec2 p = EdgePoint(r, 90.f + dir * travelled);
        return mesh.AddVertex(At(ctx.matrix, p), uvOf(p), c);
    };
    std::uint32_t prev = rim(0.f);
    for (int i = 0; i < n; ++i) {
        std::uint32_t next = rim(corners[i]);
        mesh.AddTriangle(hub, prev, next);
        prev = next;
    }
    mesh.AddTriangle(hub, prev, rim(sweep));
}

} // namespace meadow
