/*
 * Stores the settings of a 2D body and, while _entry is set, applies them to the Box2D body behind
 * it. Without an entry, velocities are served from the fields and poses from the transform. Angles
 * are degrees on this side and radians in Box2D, so they are converted at each crossing. Mass and
 * body type changes go through Box2DWorld, whereas drag, gravity scale and velocity are set on the
 * body directly.
 */
#include "engine/physics/Rigidbody2D.h"

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/Box2DWorld.h"
#include "engine/physics/Physics2DWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace meadow {

namespace {
bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
} // namespace

// A body still in the world is taken out here, so Box2DWorld does not keep an entry for a
// destroyed component.
Rigidbody2D::~Rigidbody2D() {
    if (_entry && _world) _world->box2d().RemoveBody(*this);
}

void Rigidbody2D::OnEnable() {
    _world = &scene().GetSystem<Physics2DWorld>();
    _world->box2d().AddBody(*this);
}

void Rigidbody2D::OnDisable() {
    if (_world) _world->box2d().RemoveBody(*this);
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
    if (type == _type) return;
    _type = type;
    if (_entry) _world->box2d().ApplySettings(*_entry);
}

// The field holds the last value stored, which the simulation soon leaves behind, so a live body
// is asked directly.
Vec2 Rigidbody2D::velocity() const {
    if (!_entry) return _velocity;
    b2Vec2 v = _entry->body->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody2D::SetVelocity(Vec2 v) {
    if (!Finite(v)) return;
    _velocity = v;
    // Box2D wakes the body itself for a non-zero velocity and ignores the call for a static one.
    if (_entry) _entry->body->SetLinearVelocity(b2Vec2(v.x, v.y));
}

float Rigidbody2D::angularVelocity() const {
    if (!_entry) return _angularVelocity;
    return _entry->body->GetAngularVelocity() * math::kRad2Deg;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    if (!std::isfinite(degreesPerSecond)) return;
    _angularVelocity = degreesPerSecond;
    // Box2D wants radians: 180 degrees per second arrives as about 3.14.
    if (_entry) _entry->body->SetAngularVelocity(degreesPerSecond * math::kDeg2Rad);
}

void Rigidbody2D::SetGravityScale(float scale) {
    if (!std::isfinite(scale)) return;
    _gravityScale = scale;
    if (!_entry) return;
    _entry->body->SetGravityScale(scale);
    // Box2D merely stores the scale, so a sleeping body would not feel the change until something
    // else woke it.
    _entry->body->SetAwake(true);
}

void Rigidbody2D::SetMass(float mass) {
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(mass > 0.f) || !std::isfinite(mass)) {
        Log::Diag("Rigidbody2D.mass of '" + gameObject().name + "' must be positive, not " + std::to_string(mass));
        return;
    }
    _mass = mass;
    if (_entry) _world->box2d().ApplyMass(*_entry);
}

void Rigidbody2D::SetDrag(float drag) {
    if (!(drag >= 0.f) || !std::isfinite(drag)) {
        Log::Diag("Rigidbody2D.drag of '" + gameObject().name + "' must be zero or more");
        return;
    }
    _drag = drag;
    if (_entry) _entry->body->SetLinearDamping(drag);
}

void Rigidbody2D::SetAngularDrag(float drag) {
    if (!(drag >= 0.f) || !std::isfinite(drag)) {
        Log::Diag("Rigidbody2D.angularDrag of '" + gameObject().name + "' must be zero or more");
        return;
    }
    _angularDrag = drag;
    if (_entry) _entry->body->SetAngularDamping(drag);
}

void Rigidbody2D::SetFreezeRotation(bool freeze) {
    _freezeRotation = freeze;
    if (_entry) _entry->body->SetFixedRotation(freeze);
}

Vec2 Rigidbody2D::position() const {
    if (!_entry) {
        // The z coordinate has no meaning in 2D and is dropped; MovePosition takes care to
        // preserve it.
        Vec3 p = transform().position();
        return {p.x, p.y};
    }
    b2Vec2 p = _entry->body->GetPosition();
    return {p.x, p.y};
}

float Rigidbody2D::rotation() const {
    if (!_entry) return Box2DWorld::AngleOf(transform().rotation()) * math::kRad2Deg;
    return _entry->body->GetAngle() * math::kRad2Deg;
}

void Rigidbody2D::AddForce(Vec2 force, ForceMode2D mode) {
    // Static and kinematic bodies are left alone. The `true` passed below wakes a sleeping body. A
    // Force acts during the next step, while an impulse of 10 on mass 2 adds 5 to the velocity at
    // once.
    if (!_entry || _type != RigidbodyType2D::Dynamic || !Finite(force)) return;
    if (mode == ForceMode2D::Force)
        _entry->body->ApplyForceToCenter(b2Vec2(force.x, force.y), true);
    else
        _entry->body->ApplyLinearImpulseToCenter(b2Vec2(force.x, force.y), true);
}

void Rigidbody2D::MovePosition(Vec2 position) {
    if (!Finite(position)) return;
    if (!_entry) {
        Vec3 p = transform().position();
        // Keeps the object's depth: from (3, 4, 7), a move to (1, 2) ends at (1, 2, 7).
        transform().SetPosition(Vec3(position.x, position.y, p.z));
        return;
    }
    _entry->movePending = true;
    _entry->movePos = position;
}

// A body outside the world counts as not sleeping.
bool Rigidbody2D::IsSleeping() const { return _entry && !_entry->body->IsAwake(); }

void Rigidbody2D::WakeUp() {
    if (_entry) _entry->body->SetAwake(true);
}

} // namespace meadow
