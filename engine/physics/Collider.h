#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace meadow {

class PhysicsWorld;
class Rigidbody;
namespace detail {
struct ColliderEntry;
}

// Base of the 3D colliders. A collider joins the scene's PhysicsWorld while it is enabled
// on an active object. A solid collider belongs to the nearest enabled Rigidbody on its own
// object or an ancestor, found when either is enabled; without one it is a static collider
// that follows its transform. Triggers never push anything and raise no contact hooks, but
// queries find them. The layer is the object's layer.
class Collider : public Component {
public:
    ~Collider() override;

    // Where the physics shape sits in the collider's object, in its local (scaled) units.
    Vec3 center() const { return _center; }
    void SetCenter(Vec3 c);

    bool isTrigger() const { return _isTrigger; }
    void SetTrigger(bool trigger);

    // World-space box around the collider, from the transform as it is now; an empty box at
    // the object's position while the collider is disabled or its object inactive.
    Aabb bounds() const;

    // The body this collider belongs to, or null (static collider or trigger).
    Rigidbody* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;

    // --- Engine side -------------------------------------------------------------------
    // The physics shape in world units for a given lossy scale, in the collider's frame
    // (its centre excluded). Negative scales count by their size.
    struct Shape {
        enum class Kind { Box, Sphere, Capsule } kind = Kind::Box;
        Vec3 halfExtents;    // box
        float radius = 0.f;  // sphere, capsule
        float height = 0.f;  // capsule, whole length caps included
        int direction = 1;   // capsule axis: 0 x, 1 y, 2 z
        bool operator==(const Shape&) const = default;
    };
    virtual Shape WorldShape(Vec3 lossyScale) const = 0;
    detail::ColliderEntry* physicsEntry() const { return _entry; }

protected:
    // Size parameters changed: the shape is rebuilt before the next step or query.
    void ShapeChanged();

private:
    friend class BulletWorld;
    Vec3 _center;
    bool _isTrigger = false;
    PhysicsWorld* _world = nullptr;
    detail::ColliderEntry* _entry = nullptr;
};

} // namespace meadow
