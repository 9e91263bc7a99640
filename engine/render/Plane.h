#pragma once
#include <cmath>

#include "engine/core/Math.h"
#include "engine/render/Ray.h"

namespace meadow {

// The points p with Dot(normal, p) + distance == 0.
struct Plane {
    Vec3 normal{0.f, 1.f, 0.f};
    float distance = 0.f;
    Plane() = default;
    Plane(Vec3 inNormal, Vec3 inPoint) : normal(inNormal.normalized()), distance(-Vec3::Dot(normal, inPoint)) {}
    Plane(Vec3 inNormal, float d) : normal(inNormal.normalized()), distance(d) {}

    float GetDistanceToPoint(Vec3 p) const { return Vec3::Dot(normal, p) + distance; }
    bool GetSide(Vec3 p) const { return GetDistanceToPoint(p) > 0.f; }

    // True when the ray meets the plane in front of its origin; `enter` is the distance along
    // the ray. A ray parallel to the plane gives false and 0; one pointing away gives false
    // and the (negative) distance behind the origin.
    bool Raycast(const Ray& ray, float& enter) const {
        const float vdot = Vec3::Dot(ray.direction, normal);
        const float ndot = -Vec3::Dot(ray.origin, normal) - distance;
        if (std::fabs(vdot) < 1e-6f) {
            enter = 0.f;
            return false;
        }
        enter = ndot / vdot;
        return enter > 0.f;
    }
};

} // namespace meadow
