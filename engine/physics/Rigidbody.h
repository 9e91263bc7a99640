#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace meadow {

class PhysicsWorld;
namespace detail {
struct BodyEntry;
}

// How AddForce / AddTorque use their vector. Force and Acceleration act over the next
// physics step; Impulse and VelocityChange change the velocity at once.
enum class ForceMode {
    Force,           // newtons: the mass matters
    Acceleration,    // metres per second squared: the mass does not
    Impulse,         // newton-seconds: the mass matters
    VelocityChange,  // metres per second: the mass does not
};

// A rigid body simulated by the scene's PhysicsWorld. Its colliders are the solid colliders
// on its object and on children without a body of their own. A dynamic body moves by the
// simulation and writes its pose to the transform after every step; moving its transform
// from code teleports it (velocity kept). A kinematic body follows its transform (or
// MovePosition), pushes dynamic bodies and is not pushed back.
//
// Settings can be given before the body is enabled (in AddComponent's init); the body
// keeps velocity and settings while its object is inactive.
class Rigidbody : public Component {
public:
    ~Rigidbody() override;

    float mass() const { return _mass; }
    // Positive and finite; anything else is refused with a diagnostic.
    void SetMass(float mass);

    // World-space, metres per second.
    Vec3 velocity() const;
    void SetVelocity(Vec3 v);
    // World-space, radians per second.
    Vec3 angularVelocity() const;
    void SetAngularVelocity(Vec3 w);

    // Switchable at any time. Becoming dynamic starts from rest at the transform's pose;
    // becoming kinematic stops the body where it is.
    bool isKinematic() const { return _kinematic; }
    void SetKinematic(bool kinematic);

    bool useGravity() const { return _useGravity; }
    void SetUseGravity(bool use);

    // The simulation no longer turns the body; code may still set its rotation.
    bool freezeRotation() const { return _freezeRotation; }
    void SetFreezeRotation(bool freeze);

    // Slowing per second: each step the velocity is divided by (1 + drag * dt).
    float drag() const { return _drag; }
    void SetDrag(float drag);
    float angularDrag() const { return _angularDrag; }
    void SetAngularDrag(float drag);

    // Spin is capped at this many radians per second (7 by default) so a tumbling body
    // stays readable; raise it for fast spinners.
    float maxAngularVelocity() const { return _maxAngularVelocity; }
    void SetMaxAngularVelocity(float radiansPerSecond);

    // Pose of the body (its transform's pose as the simulation sees it).
    Vec3 position() const;
    Quat rotation() const;
    // The centre of mass in world space: the volume-weighted centre of its solid colliders.
    Vec3 worldCenterOfMass() const;

    // Ignored by kinematic bodies; wakes a sleeping body.
    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    // A push away from `position`, measured to the body's centre of mass: full at the
    // centre, falling linearly to zero at `radius`, nothing beyond it (a radius of 0 pushes
    // with full strength at any distance). The direction is taken from a centre lowered by
    // `upwardsModifier`, which lifts what it throws; a body exactly on that centre is
    // pushed straight up.
    void AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier = 0.f,
                           ForceMode mode = ForceMode::Force);

    // Moves the body to this pose during the next step (a kinematic body pushes what is in
    // its way); the transform follows after that step.
    void MovePosition(Vec3 position);
    void MoveRotation(Quat rotation);

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    void OnEnable() override;
    void OnDisable() override;

    // Engine side.
    detail::BodyEntry* physicsEntry() const { return _entry; }

private:
    friend class BulletWorld;
    float _mass = 1.f;
    float _drag = 0.f;
    float _angularDrag = 0.05f;
    float _maxAngularVelocity = 7.f;
    bool _kinematic = false;
    bool _useGravity = true;
    bool _freezeRotation = false;
    Vec3 _velocity;         // kept while not in a world
    Vec3 _angularVelocity;  // kept while not in a world
    PhysicsWorld* _world = nullptr;
    detail::BodyEntry* _entry = nullptr;
};

} // namespace meadow
