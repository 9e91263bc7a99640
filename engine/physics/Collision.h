#pragma once
#include "engine/core/Math.h"

namespace meadow {

class Collider;
class GameObject;
class Rigidbody;

// What a component learns in OnCollisionEnter: the other side of a new contact pair.
// Everything is about the other collider; `normal` points from it towards the receiver.
struct Collision {
    Collider* collider = nullptr;      // the other collider
    GameObject* gameObject = nullptr;  // the object that carries the other collider
    Rigidbody* rigidbody = nullptr;    // the body the other collider belongs to, or null
    Collider* thisCollider = nullptr;  // the receiver's own collider in this pair
    Vec3 point;                        // a contact point in world space (the deepest one)
    Vec3 normal;                       // unit, from the other collider towards the receiver
    // Velocity of the other body minus the receiver's, as they were just before the step
    // in which they met (the solver has already separated them when the hook runs).
    Vec3 relativeVelocity;
};

} // namespace meadow
