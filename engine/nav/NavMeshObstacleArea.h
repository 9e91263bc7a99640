#pragma once
#include <array>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace meadow {

// A box agents cannot walk into: the house, a machine, a trough. It is carved out of the
// walkable mesh (and the mesh keeps the agent radius away from it) the next time a
// NavMeshSurface builds; moving or removing it changes nothing until then. Only active and
// enabled areas count. A box lower than the agent's climb still blocks, so a flat area
// (a pond) can be marked too.
class NavMeshObstacleArea : public Component {
public:
    // Set by the scene
    // The box in the object's local space, before its scale and rotation.
    Vec3 center{0.f, 0.f, 0.f};
    Vec3 size{1.f, 1.f, 1.f};

    // The box's corners in world space (bit 0 of the index picks +x, bit 1 +y, bit 2 +z).
    std::array<Vec3, 8> WorldCorners() const;
    Aabb worldBounds() const;
};

} // namespace meadow
