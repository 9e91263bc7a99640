/*
 * Sizes a sphere by the largest absolute scale axis, so radius 0.5 under scale (1, -3, 2) gives
 * 1.5, and skips ShapeChanged for an unchanged radius.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

namespace meadow {

void SphereCollider::SetRadius(float radius) {
    radius = std::fabs(radius);
    if (radius == _radius) return;
    _radius = radius;
    ShapeChanged();
}

Collider::Shape SphereCollider::WorldShape(Vec3 s) const {
    Shape shape;
    shape.kind = Shape::Kind::Sphere;
    shape.radius = _radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    return shape;
}

} // namespace meadow
