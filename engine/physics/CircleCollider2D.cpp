/*
 * Sizes a circle by the larger scale magnitude, so mirroring keeps the radius positive: 0.5 at
 * scale (-3, 2) gives 1.5.
 */
#include "engine/physics/CircleCollider2D.h"

#include <algorithm>
#include <cmath>

namespace meadow {

void CircleCollider2D::SetRadius(float radius) {
    radius = std::fabs(radius);
    if (radius == _radius) return;
    _radius = radius;
    ShapeChanged();
}

Collider2D::Shape CircleCollider2D::WorldShape(Vec2 s) const {
    Shape shape;
    shape.kind = Shape::Kind::Circle;
    shape.radius = _radius * std::max(std::fabs(s.x), std::fabs(s.y));
    return shape;
}

} // namespace meadow
