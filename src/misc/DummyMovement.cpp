/*
 * Steers a body towards the shepherd by overwriting its velocity on each physics step; without a
 * body or a shepherd it does nothing.
 */
#include "src/misc/DummyMovement.h"

#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace meadow {

void DummyMovement::Awake() { rb = GetComponent<Rigidbody2D>(); }

void DummyMovement::FixedUpdate() {
    if (!rb || !shepard) return;
    const Vec3 dir = (shepard->position() - transform().position()).normalized();
    rb->SetVelocity(Vec2(dir.x, dir.y) * force);
}

} // namespace meadow
