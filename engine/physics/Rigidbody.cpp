/*
 * Keeps a body's settings in its own fields and mirrors them into a Bullet body while one exists.
 * A non-null _entry marks that time: getters then read the Bullet body and setters update it,
 * while without an entry they use the stored fields or the transform. This code never assigns
 * _entry itself; BulletWorld, a friend, is called to add and remove the body. Calls that use
 * _entry also use _world unchecked, so an entry must never exist without a world.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/BulletWorld.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace meadow {

namespace {
btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

// Covers a component destroyed while its body is still in the world; the entry would otherwise
// outlive the component it belongs to.
Rigidbody::~Rigidbody() {
    if (_entry && _world) _world->bullet().RemoveBody(*this);
}

void Rigidbody::OnEnable() {
    _world = &scene().GetSystem<PhysicsWorld>();
    _world->bullet().AddBody(*this);
}

// _world stays null until the first OnEnable, hence the test. It is kept after disabling, so
// _entry, not _world, tells whether the body is live.
void Rigidbody::OnDisable() {
    if (_world) _world->bullet().RemoveBody(*this);
}

void Rigidbody::SetMass(float mass) {
    // The negated comparison also catches NaN, for which `mass <= 0` would be false; infinity
    // needs the second test.
    if (!(mass > 0.f) || !std::isfinite(mass)) {
        Log::Diag("Rigidbody.mass of '" + gameObject().name + "' must be positive, not " + std::to_string(mass));
        return;
    }
    _mass = mass;
    if (_entry) _world->bullet().MassChanged(*_entry);
}

Vec3 Rigidbody::velocity() const {
    if (!_entry) return _velocity;
    return FromBt(_entry->body->getLinearVelocity());
}

// Non-finite input is ignored silently, since one NaN in a Bullet body spreads through the
// simulation. For a kinematic body the value is stored but not passed to Bullet.
void Rigidbody::SetVelocity(Vec3 v) {
    if (!Finite(v)) return;
    _velocity = v;
    if (!_entry || _kinematic) return;
    _world->bullet().Wake(*_entry);
    _entry->body->setLinearVelocity(ToBt(v));
}

Vec3 Rigidbody::angularVelocity() const {
    if (!_entry) return _angularVelocity;
    return FromBt(_entry->body->getAngularVelocity());
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
    if (!Finite(w)) return;
    if (_freezeRotation) w = Vec3{};
    // Comparing squares avoids a square root in the common case. With the default cap of 7, a
    // request of (0, 10, 0) gives 100 > 49 and is cut to (0, 7, 0), keeping its axis.
    if (w.sqrMagnitude() > _maxAngularVelocity * _maxAngularVelocity) w = w.normalized() * _maxAngularVelocity;
    _angularVelocity = w;
    if (!_entry || _kinematic) return;
    _world->bullet().Wake(*_entry);
    _entry->body->setAngularVelocity(ToBt(w));
}

// The flag and the zeroed velocities are written before BulletWorld is called, so it sees the new
// state if it looks at this component.
void Rigidbody::SetKinematic(bool kinematic) {
    if (kinematic == _kinematic) return;
    _kinematic = kinematic;
    if (kinematic) {
        _velocity = Vec3{};
        _angularVelocity = Vec3{};
    }
    if (_entry) _world->bullet().SetKinematic(*this, kinematic);
}

void Rigidbody::SetUseGravity(bool use) {
    if (use == _useGravity) return;
    _useGravity = use;
    if (!_entry) return;
    _world->bullet().ApplySettings(*_entry);
    // Bullet does not integrate a sleeping body, so without the wake a resting body would hang in
    // place after gravity is switched on or off.
    _world->bullet().Wake(*_entry);
}

void Rigidbody::SetFreezeRotation(bool freeze) {
    if (freeze == _freezeRotation) return;
    _freezeRotation = freeze;
    if (freeze) _angularVelocity = Vec3{};
    if (_entry) _world->bullet().ApplySettings(*_entry);
}

void Rigidbody::SetDrag(float drag) {
    if (!(drag >= 0.f) || !std::isfinite(drag)) {
        Log::Diag("Rigidbody.drag of '" + gameObject().name + "' must be zero or more");
        return;
    }
    _drag = drag;
    // Bullet's damping is not set here; the entry's dampingDt is put at -1, a value no real step
    // length equals. SetAngularDrag does the same.
    if (_entry) _entry->dampingDt = -1.f;
}

void Rigidbody::SetAngularDrag(float drag) {
    if (!(drag >= 0.f) || !std::isfinite(drag)) {
        Log::Diag("Rigidbody.angularDrag of '" + gameObject().name + "' must be zero or more");
        return;
    }
    _angularDrag = drag;
    if (_entry) _entry->dampingDt = -1.f;
}

// Negative values and NaN are ignored without a message. Infinity is accepted and removes the cap,
// as no finite spin exceeds it. The present spin is left alone here; the setter and AddTorque
// apply the new limit when next called.
void Rigidbody::SetMaxAngularVelocity(float radiansPerSecond) {
    if (!(radiansPerSecond >= 0.f)) return;
    _maxAngularVelocity = radiansPerSecond;
}

Vec3 Rigidbody::position() const {
    if (!_entry) return transform().position();
    // Refresh must come before the read, so that the entry is up to date when its pose is taken.
    // TransformPose yields the object's pose, which differs from Bullet's own when the centre of
    // mass is off the object's origin.
    _world->bullet().Refresh(*_entry);
    Vec3 p;
    Quat r;
    BulletWorld::TransformPose(*_entry, p, r);
    return p;
}

Quat Rigidbody::rotation() const {
    if (!_entry) return transform().rotation();
    _world->bullet().Refresh(*_entry);
    Vec3 p;
    Quat r;
    BulletWorld::TransformPose(*_entry, p, r);
    return r;
}

Vec3 Rigidbody::worldCenterOfMass() const {
    if (!_entry) return transform().position();
    _world->bullet().Refresh(*_entry);
    // Bullet places a body's origin at its centre of mass, so no offset is added here, unlike in
    // position().
    return FromBt(_entry->body->getWorldTransform().getOrigin());
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    if (!_entry || _kinematic || !Finite(force)) return;
    // Wake comes first because Bullet's central force call does not wake a body, and a sleeping
    // one would not act on the force.
    _world->bullet().Wake(*_entry);
    btRigidBody& body = *_entry->body;
    switch (mode) {
        case ForceMode::Force:
            body.applyCentralForce(ToBt(force));
            break;
        case ForceMode::Acceleration:
            // Bullet divides force by mass, so multiplying first cancels it: mass 2 and
            // acceleration 3 give force 6, which yields 3 again.
            body.applyCentralForce(ToBt(force * _mass));
            break;
        case ForceMode::Impulse:
            // A velocity change, not a stored force: an impulse of 10 on mass 2 adds 5 metres per
            // second at once, visible to the next velocity() call.
            body.setLinearVelocity(body.getLinearVelocity() + ToBt(force / _mass));
            break;
        case ForceMode::VelocityChange:
            body.setLinearVelocity(body.getLinearVelocity() + ToBt(force));
            break;
    }
}

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
    if (!_entry || _kinematic || _freezeRotation || !Finite(torque)) return;
    _world->bullet().Wake(*_entry);
    btRigidBody& body = *_entry->body;
    const btMatrix3x3& invInertia = body.getInvInertiaTensorWorld();
    switch (mode) {
        case ForceMode::Force:
            body.applyTorque(ToBt(torque));
            break;
        case ForceMode::Acceleration: {
            // Torque that gives this angular acceleration: the world inertia times it.
            btMatrix3x3 inertia = invInertia.inverse();
            body.applyTorque(inertia * ToBt(torque));
            break;
        }
        case ForceMode::Impulse:
            body.setAngularVelocity(body.getAngularVelocity() + invInertia * ToBt(torque));
            break;
        case ForceMode::VelocityChange:
            body.setAngularVelocity(body.getAngularVelocity() + ToBt(torque));
            break;
    }
    // Impulse and VelocityChange have altered the spin by now, so it is capped here. A spin of 14
    // with a cap of 7 is scaled by 0.5. Force and Acceleration only act in the coming step, so
    // their effect is not covered by this check.
    btVector3 w = body.getAngularVelocity();
    if (w.length2() > _maxAngularVelocity * _maxAngularVelocity)
        body.setAngularVelocity(w * (_maxAngularVelocity / w.length()));
}

void Rigidbody::AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier, ForceMode mode) {
    if (!_entry || _kinematic || !std::isfinite(force) || !Finite(position)) return;
    const Vec3 target = worldCenterOfMass();
    const float distance = Vec3::Distance(target, position);
    float strength = force;
    if (radius > 0.f) {
        if (distance >= radius) return;
        // With force 100 and radius 10, a body 2.5 away gets 100 * (1 - 0.25) = 75. Distance is
        // measured to the true centre; `upwardsModifier` affects direction alone.
        strength = force * (1.f - distance / radius);
    }
    Vec3 dir = (target - (position - Vec3(0.f, upwardsModifier, 0.f))).normalized();
    if (dir.sqrMagnitude() == 0.f) dir = Vec3::up();
    AddForce(dir * strength, mode);
}

void Rigidbody::MovePosition(Vec3 position) {
    if (!_entry || !Finite(position)) {
        if (!_entry) transform().SetPosition(position);
        return;
    }
    _world->bullet().Wake(*_entry);
    // Only a request is recorded: a second call before the step replaces the first. Position and
    // rotation have separate flags, so either can be requested without the other.
    _entry->movePending = true;
    _entry->movePos = position;
}

void Rigidbody::MoveRotation(Quat rotation) {
    if (!_entry) {
        transform().SetRotation(rotation);
        return;
    }
    _world->bullet().Wake(*_entry);
    _entry->rotatePending = true;
    _entry->moveRot = rotation.normalized();
}

void Rigidbody::Sleep() {
    if (!_entry || _kinematic || _world->bullet().IsSleeping(*_entry)) return;
    btRigidBody& body = *_entry->body;
    // Velocities are cleared before the state changes, so the body does not resume its old motion
    // when it wakes.
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    if (_entry) _world->bullet().Wake(*_entry);
}

bool Rigidbody::IsSleeping() const {
    if (!_entry || _kinematic) return false;
    return _world->bullet().IsSleeping(*_entry);
}

} // namespace meadow
