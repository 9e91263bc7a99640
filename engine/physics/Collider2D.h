#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace meadow {

class Physics2DWorld;
class Rigidbody2D;
namespace detail {
struct Collider2DEntry;
}

// Base of the 2D colliders, simulated in the x-y plane of their transforms (z is ignored,
// the rotation counts about z). Joins the scene's Physics2DWorld while enabled on an active
// object; belongs to the nearest enabled Rigidbody2D on its object or an ancestor, and is
// static without one. The layer is the object's layer.
class Collider2D : public Component {
public:
    ~Collider2D() override;

    // Local offset from the object's origin, in local (scaled) units.
    Vec2 offset() const { return _offset; }
    void SetOffset(Vec2 offset);

    // Triggers collide with nothing but are found by queries.
    bool isTrigger() const { return _isTrigger; }
    void SetTrigger(bool trigger);

    Rigidbody2D* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;

    // --- Engine side -------------------------------------------------------------------
    // The shape in world units for a given lossy scale, around the scaled offset.
    struct Shape {
        enum class Kind { Box, Circle } kind = Kind::Box;
        Vec2 halfSize;       // box
        float radius = 0.f;  // circle
        bool operator==(const Shape&) const = default;
    };
    virtual Shape WorldShape(Vec2 lossyScale) const = 0;
    detail::Collider2DEntry* physicsEntry() const { return _entry; }

protected:
    void ShapeChanged();

private:
    friend class Box2DWorld;
    Vec2 _offset;
    bool _isTrigger = false;
    Physics2DWorld* _world = nullptr;
    detail::Collider2DEntry* _entry = nullptr;
};

} // namespace meadow
