#pragma once
#include "engine/core/Math.h"

namespace meadow {

// What the ground test of a planet body found: where the ray met the surface, and how far
// the body's bottom point is from the planet's centre.
struct HitInfo {
    Vec3 hitPoint;
    float hitDistance = 0.f;

    HitInfo(Vec3 point, float distance) : hitPoint(point), hitDistance(distance) {}
};

} // namespace meadow
