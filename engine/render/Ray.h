#pragma once
#include "engine/core/Math.h"

namespace meadow {

// A half-line from `origin` along `direction` (kept unit length by the constructor).
struct Ray {
    Vec3 origin;
    Vec3 direction{0.f, 0.f, 1.f};
    Ray() = default;
    Ray(Vec3 o, Vec3 d) : origin(o), direction(d.normalized()) {}
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

} // namespace meadow
