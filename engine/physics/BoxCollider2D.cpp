/*
 * Holds a rectangle's full lengths and derives its scaled half size on demand.
 */
#include "engine/physics/BoxCollider2D.h"

#include <cmath>

namespace meadow {

void BoxCollider2D::SetSize(Vec2 size) {
    size = Vec2(std::fabs(size.x), std::fabs(size.y));
    // Compared after fabs, so setting -1 over 1 returns before ShapeChanged.
    if (size.x == _size.x && size.y == _size.y) return;
    _size = size;
    ShapeChanged();
}

Collider2D::Shape BoxCollider2D::WorldShape(Vec2 s) const {
    Shape shape;
    shape.kind = Shape::Kind::Box;
    shape.halfSize = Vec2(std::fabs(s.x) * _size.x * 0.5f, std::fabs(s.y) * _size.y * 0.5f);
    return shape;
}

} // namespace meadow
