/*
 * Connects a 2D collider to its scene's Box2D world. Enabling registers it, and disabling or
 * destruction removes it. In between, setters drop unchanged values and report the rest through
 * ShapeChanged, which does nothing without an entry, so a value set earlier is just stored.
 */
#include "engine/physics/Collider2D.h"

#include "engine/physics/Box2DWorld.h"
#include "engine/physics/Physics2DWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace meadow {

Collider2D::~Collider2D() {
    if (_entry && _world) _world->box2d().RemoveCollider(*this, /*endTriggers*/ false);
}

void Collider2D::OnEnable() {
    _world = &scene().GetSystem<Physics2DWorld>();
    _world->box2d().AddCollider(*this);
}

void Collider2D::OnDisable() {
    if (_world) _world->box2d().RemoveCollider(*this);
}

void Collider2D::SetOffset(Vec2 offset) {
    if (offset.x == _offset.x && offset.y == _offset.y) return;
    _offset = offset;
    ShapeChanged();
}

void Collider2D::SetTrigger(bool trigger) {
    if (trigger == _isTrigger) return;
    _isTrigger = trigger;
    ShapeChanged();
}

void Collider2D::ShapeChanged() {
    if (_entry && _world) _world->box2d().ColliderChanged(*this);
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
    // Null covers both a collider that is not registered and one whose entry has no body.
    if (!_entry || !_entry->body) return nullptr;
    return _entry->body->rb;
}

} // namespace meadow
