/*
 * Reads the start point when the tween begins, then writes a straight line plus hop height for
 * each eased progress value.
 */
#include "engine/tween/JumpNode.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace meadow {

JumpNode::JumpNode(std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 end, float power, int jumps)
    : _getter(std::move(getter)), _setter(std::move(setter)), _end(end), _power(power), _jumps(std::max(jumps, 1)) {}

void JumpNode::OnBegin() {
    _start = _getter ? _getter() : Vec3{};
    if (relative) _end = _start + _end;
}

void JumpNode::Apply(float e) {
    if (!_setter) return;
    // The ends skip the arithmetic and snapping, so the exact points are written.
    if (e == 0.f || e == 1.f) {
        _setter(e == 0.f ? _start : _end);
        return;
    }
    Vec3 p = _start + (_end - _start) * e;
    // Phase inside the current hop, 0 at take-off and 1 at landing.
    float phase = e * static_cast<float>(_jumps);
    float k = phase - std::floor(phase);
    // Peaks at _power when k is 0.5: with two jumps, e = 0.25 is the top of the first.
    p.y += _power * 4.f * k * (1.f - k);
    if (snapping) p = {std::round(p.x), std::round(p.y), std::round(p.z)};
    _setter(p);
}

} // namespace meadow
