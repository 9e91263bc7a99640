/*
 * Ties a 3D collider's lifetime and property changes to its scene's Bullet world. Enabling finds
 * the PhysicsWorld and registers the collider, and disabling or destruction takes it out again. A
 * set _entry marks a registered collider: without one, setters only store their value and bounds()
 * is empty.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/BulletWorld.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace meadow {

Collider::~Collider() {
    if (_entry && _world) _world->bullet().RemoveCollider(*this);
}

void Collider::OnEnable() {
    _world = &scene().GetSystem<PhysicsWorld>();
    _world->bullet().AddCollider(*this);
}

void Collider::OnDisable() {
    if (_world) _world->bullet().RemoveCollider(*this);
}

void Collider::SetCenter(Vec3 c) {
    if (Vec3::Distance(c, _center) == 0.f) return;
    _center = c;
    ShapeChanged();
}

void Collider::SetTrigger(bool trigger) {
    if (trigger == _isTrigger) return;
    _isTrigger = trigger;
    ShapeChanged();
}

void Collider::ShapeChanged() {
    if (_entry && _world) _world->bullet().ColliderChanged(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    if (!_entry || !_entry->body) return nullptr;
    return _entry->body->rb;
}

Aabb Collider::bounds() const {
    const Transform& t = transform();
    if (!_entry) return Aabb(t.position(), Vec3{});
    const Vec3 scale = t.lossyScale();
    const Quat rot = t.rotation();
    const Shape s = WorldShape(scale);
    // The offset is scaled before it is rotated and keeps the scale's sign, so a mirrored object
    // mirrors its centre too.
    const Vec3 centre = t.position() + rot * Vec3::Scale(_center, scale);
    const glm::mat3 m = glm::mat3_cast(glm::quat(rot));
    Vec3 extents;
    switch (s.kind) {
        case Shape::Kind::Box:
            // Sums how far each rotated box axis reaches along world axis i: half extents (2, 1,
            // 1) turned 90 degrees about z give (1, 2, 1).
            for (int i = 0; i < 3; ++i)
                extents[i] = std::fabs(m[0][i]) * s.halfExtents.x + std::fabs(m[1][i]) * s.halfExtents.y +
                             std::fabs(m[2][i]) * s.halfExtents.z;
            break;
        case Shape::Kind::Sphere:
            extents = Vec3(s.radius, s.radius, s.radius);
            break;
        case Shape::Kind::Capsule: {
            // Half the distance between the cap centres: height 2 and radius 0.5 give 0.5, so an
            // upright capsule reaches 1 up and down.
            const float half = std::max(0.5f * s.height - s.radius, 0.f);
            const glm::vec3 axis = m[s.direction];
            for (int i = 0; i < 3; ++i) extents[i] = std::fabs(axis[i]) * half + s.radius;
            break;
        }
    }
    return Aabb(centre, extents);
}

} // namespace meadow
