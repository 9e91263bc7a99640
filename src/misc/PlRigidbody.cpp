/*
 * Replaces the engine's gravity with a pull towards a planet. Start prepares the body and looks up
 * the planet; each physics step then casts a ray to the centre, updates the velocity accumulated
 * in gravityForce and writes it to the body.
 */
#include "src/misc/PlRigidbody.h"

#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "src/misc/PlGravityCentre.h"

namespace meadow {

void PlRigidbody::Start() {
    _rigidbody = GetComponent<Rigidbody>();
    if (_rigidbody) {
        _rigidbody->SetUseGravity(false);
        // Gravity() sets the orientation itself, so collisions must not turn the body.
        _rigidbody->SetFreezeRotation(true);
    }
    _gravityCentre = PlGravityCentre::instance();
    if (!bottomPoint) bottomPoint = &transform();
}

void PlRigidbody::FixedUpdate() { RigidUpdate(); }

void PlRigidbody::RigidUpdate() {
    // No body to drive or no planet to fall to: the engine's own physics keeps the body.
    if (!_rigidbody || !_gravityCentre) return;
    Gravity();
    _rigidbody->SetVelocity(gravityForce);
}

void PlRigidbody::Gravity() {
    if (!_gravityCentre || !bottomPoint) return;
    const Vec3 toCentre = _gravityCentre->transform().position() - bottomPoint->position();
    const Vec3 dir = toCentre.normalized();
    const float distance = toCentre.magnitude();
    const std::optional<HitInfo> info = GetHitInfo(dir, distance);
    if (!info) {
        // With no surface on the ray the accumulated velocity is dropped: the body is stopped, and
        // a later hit builds up from zero again.
        gravityForce = Vec3::zero();
        return;
    }
    const float dt = Time::fixedDeltaTime();
    // With gravity 10, a distance of 5 and a step of 0.02 s, one step adds 10 * 5 * 0.0004 = 0.02
    // to the speed.
    gravityForce = gravityForce + dir * _gravityCentre->gravity() * info->hitDistance * dt * dt;
    transform().SetUp(-dir);
}

std::optional<HitInfo> PlRigidbody::GetHitInfo(Vec3 direction, float distanceFromPlanet) const {
    if (!_gravityCentre || !bottomPoint) return std::nullopt;
    const Vec3 from = bottomPoint->position();
    RaycastHit hit;
    if (!Physics::Raycast(from, direction, distanceFromPlanet, _gravityCentre->collisionMask(), hit))
        return std::nullopt;
    // The distance handed on runs to the planet's centre, not to the point hit.
    return HitInfo(hit.point, Vec3::Distance(from, _gravityCentre->transform().position()));
}

} // namespace meadow
