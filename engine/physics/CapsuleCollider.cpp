/*
 * Holds a capsule's size parameters and turns them into a world-space shape, with setters that
 * report only real changes through ShapeChanged, so repeating a value triggers no rebuild.
 */
#include "engine/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"

namespace meadow {

void CapsuleCollider::SetRadius(float radius) {
    radius = std::fabs(radius);
    if (radius == _radius) return;
    _radius = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    height = std::fabs(height);
    if (height == _height) return;
    _height = height;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int direction) {
    if (direction < 0 || direction > 2) {
        Log::Diag("CapsuleCollider.direction must be 0 (x), 1 (y) or 2 (z), not " + std::to_string(direction));
        return;
    }
    if (direction == _direction) return;
    _direction = direction;
    ShapeChanged();
}

Collider::Shape CapsuleCollider::WorldShape(Vec3 s) const {
    const Vec3 a(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z));
    const float along = a[_direction];
    // The modulo picks the two axes other than _direction; for y (1) they are 2 and 0.
    const float across = std::max(a[(_direction + 1) % 3], a[(_direction + 2) % 3]);
    Shape shape;
    shape.kind = Shape::Kind::Capsule;
    shape.direction = _direction;
    shape.radius = _radius * across;
    // At least one diameter: radius 0.5 and height 2 along y at scale (3, 1, 1) give radius 1.5
    // and height 3, a sphere.
    shape.height = std::max(_height * along, 2.f * shape.radius);
    return shape;
}

} // namespace meadow
