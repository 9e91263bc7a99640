/*
 * Keeps a box's full lengths non-negative and turns them into scaled half extents.
 */
#include "engine/physics/BoxCollider.h"

#include <cmath>

namespace meadow {

void BoxCollider::SetSize(Vec3 size) {
    size = Vec3(std::fabs(size.x), std::fabs(size.y), std::fabs(size.z));
    if (Vec3::Distance(size, _size) == 0.f) return;
    _size = size;
    ShapeChanged();
}

Collider::Shape BoxCollider::WorldShape(Vec3 s) const {
    Shape shape;
    shape.kind = Shape::Kind::Box;
    // A mirrored scale counts by its size: length 2 at scale -3 gives 3.
    shape.halfExtents = Vec3(std::fabs(s.x) * _size.x, std::fabs(s.y) * _size.y, std::fabs(s.z) * _size.z) * 0.5f;
    return shape;
}

} // namespace meadow
