#pragma once
#include <cmath>
#include <functional>
#include <utility>

#include "engine/core/Math.h"
#include "engine/tween/TweenNode.h"

namespace meadow {

namespace tween_math {
inline float Mix(float a, float b, float e) { return a + (b - a) * e; }
inline Vec3 Mix(Vec3 a, Vec3 b, float e) { return a + (b - a) * e; }
inline Rgba Mix(Rgba a, Rgba b, float e) { return a + (b - a) * e; }
inline Quat Mix(Quat a, Quat b, float e) { return Quat::SlerpUnclamped(a, b, e); }

inline float Offset(float start, float by) { return start + by; }
inline Vec3 Offset(Vec3 start, Vec3 by) { return start + by; }
inline Rgba Offset(Rgba start, Rgba by) { return start + by; }
// A relative rotation turns further about the start's own axes.
inline Quat Offset(Quat start, Quat by) { return start * by; }

inline float Snap(float v) { return std::round(v); }
inline Vec3 Snap(Vec3 v) { return {std::round(v.x), std::round(v.y), std::round(v.z)}; }
inline Rgba Snap(Rgba v) { return v; }  // colour channels live in 0..1
inline Quat Snap(Quat v) { return v; }
} // namespace tween_math

// A value of type T animated from its start (read when the tween starts) to an end value
// through a getter and a setter.
template <class T>
class ValueNode : public TweenNode {
public:
    ValueNode(std::function<T()> getter, std::function<void(T)> setter, T end)
        : _getter(std::move(getter)), _setter(std::move(setter)), _end(end) {}

    // Computes the end from the start value when the tween starts (a look-at needs the
    // position at that moment).
    std::function<T(T start)> endFromStart;

    T start() const { return _start; }
    T end() const { return _end; }

protected:
    void OnBegin() override {
        _start = _getter ? _getter() : T{};
        if (endFromStart) _end = endFromStart(_start);
        else if (relative) _end = tween_math::Offset(_start, _end);
    }
    void Apply(float e) override {
        if (!_setter) return;
        // The ends are set exactly, not as the sum the blend would give.
        T v = e == 0.f ? _start : (e == 1.f ? _end : tween_math::Mix(_start, _end, e));
        if (snapping) v = tween_math::Snap(v);
        _setter(v);
    }

private:
    std::function<T()> _getter;
    std::function<void(T)> _setter;
    T _end;
    T _start{};
};

} // namespace meadow
