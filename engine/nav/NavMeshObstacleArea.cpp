/*
 * Carries a local box through the object's transform corner by corner; the bounds wrap those
 * corners, so they outgrow a rotated box.
 */
#include "engine/nav/NavMeshObstacleArea.h"

#include "engine/scene/Transform.h"

namespace meadow {

std::array<Vec3, 8> NavMeshObstacleArea::WorldCorners() const {
    std::array<Vec3, 8> out;
    const Vec3 half = size * 0.5f;
    for (int i = 0; i < 8; ++i) {
        Vec3 local{center.x + (i & 1 ? half.x : -half.x), center.y + (i & 2 ? half.y : -half.y),
                   center.z + (i & 4 ? half.z : -half.z)};
        out[static_cast<std::size_t>(i)] = transform().TransformPoint(local);
    }
    return out;
}

Aabb NavMeshObstacleArea::worldBounds() const {
    auto c = WorldCorners();
    // Seeding with a corner keeps the world origin out of the bounds.
    Aabb b(c[0], Vec3{});
    for (const Vec3& p : c) b.Encapsulate(p);
    return b;
}

} // namespace meadow
