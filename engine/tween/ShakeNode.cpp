/*
 * Draws a chain of random offsets once, in the constructor, and plays it back as straight segments
 * of equal length in progress. OnBegin reads the origin to which Apply adds the interpolated
 * offset, so it has to run first. Playback draws no random numbers, so a repeated loop retraces
 * the same path.
 */
#include "engine/tween/ShakeNode.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/PortableMath.h"
#include "engine/core/Random.h"

namespace meadow {

namespace {
// `dir` turned by `degrees` towards a random direction perpendicular to it.
Vec3 TurnRandomly(Vec3 dir, float degrees) {
    Vec3 side = Vec3::ProjectOnPlane(Random::onUnitSphere(), dir).normalized();
    // A random vector along `dir` projects to nothing, leaving no side to turn towards.
    if (side.sqrMagnitude() == 0.f) return dir;
    float a = degrees * math::kDeg2Rad;
    return (dir * portable::Cos(a) + side * portable::Sin(a)).normalized();
}
} // namespace

// Rate times duration, rounded: 10 per second over 0.25 s is 2.5, so 3 shakes. A zero result still
// becomes one shake below.
ShakeNode::ShakeNode(std::function<Vec3()> getter, std::function<void(Vec3)> setter, float duration_, Vec3 strength,
                     float vibrato, float randomness, bool fadeOut)
    : ShakeNode(std::move(getter), std::move(setter), duration_, strength,
                Count{static_cast<int>(std::lround(std::max(0.f, vibrato) * std::max(0.f, duration_)))}, randomness,
                fadeOut) {}

ShakeNode::ShakeNode(std::function<Vec3()> getter, std::function<void(Vec3)> setter, float duration_, Vec3 strength,
                     Count count, float randomness, bool fadeOut)
    : _getter(std::move(getter)), _setter(std::move(setter)) {
    duration = std::max(0.f, duration_);
    ease = Ease::Linear;
    const float r = std::clamp(randomness, 0.f, 180.f);
    const int shakes = std::max(1, count.shakes);
    _offsets.reserve(static_cast<std::size_t>(shakes) + 2);
    _offsets.push_back(Vec3::zero());
    Vec3 dir = Random::onUnitSphere();
    for (int i = 0; i < shakes; ++i) {
        if (i > 0) dir = TurnRandomly(-dir, Random::Range(0.f, r));
        // Four shakes fade 1, 0.75, 0.5, 0.25; the closing zero offset finishes the decline.
        float fade = fadeOut ? 1.f - static_cast<float>(i) / static_cast<float>(shakes) : 1.f;
        _offsets.push_back(Vec3::Scale(dir * fade, strength));
    }
    _offsets.push_back(Vec3::zero());
}

void ShakeNode::OnBegin() { _origin = _getter ? _getter() : Vec3{}; }

void ShakeNode::Apply(float e) {
    if (!_setter) return;
    const int segments = static_cast<int>(_offsets.size()) - 1;
    e = std::clamp(e, 0.f, 1.f);
    // The ends set the origin itself, unrounded even when snapping.
    if (e == 0.f || e == 1.f || segments <= 0) {
        _setter(_origin);
        return;
    }
    float at = e * static_cast<float>(segments);
    // Four shakes make five segments: e = 0.5 gives at = 2.5, halfway from offset 2 to 3. The cap
    // keeps i + 1 inside the list if the product rounds up to `segments`.
    int i = std::min(static_cast<int>(at), segments - 1);
    float f = at - static_cast<float>(i);
    Vec3 offset = _offsets[static_cast<std::size_t>(i)] + (_offsets[static_cast<std::size_t>(i) + 1] - _offsets[static_cast<std::size_t>(i)]) * f;
    Vec3 p = _origin + offset;
    if (snapping) p = {std::round(p.x), std::round(p.y), std::round(p.z)};
    _setter(p);
}

} // namespace meadow
