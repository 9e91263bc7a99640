/*
 * Awake registers the kick by name, then sets it repeating with no initial delay. Each kick clears
 * the body's motion before adding a new push and spin, so kicks don't build up.
 */
#include "src/misc/RandomForceOvertime.h"

#include "engine/core/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace meadow {

void RandomForceOvertime::Awake() {
    _rigidbody = GetComponent<Rigidbody>();
    RegisterInvokable("ApplyRandomForce", [this] { ApplyRandomForce(); });
    Random::LooksScope looks;
    _period = Random::Range(1.f, 2.f);
    InvokeRepeating("ApplyRandomForce", 0.f, _period);
}

void RandomForceOvertime::ApplyRandomForce() {
    if (!_rigidbody) return;
    Random::LooksScope looks;
    _rigidbody->SetVelocity(Vec3::zero());
    _rigidbody->SetAngularVelocity(Vec3::zero());
    // The vector's length varies up to 1 and scales the drawn speed: length 0.5 times 6 gives 3.
    const Vec3 push = Random::insideUnitSphere();
    _rigidbody->AddForce(push * Random::Range(5.f, 7.f), ForceMode::VelocityChange);
    const Vec3 spin = Random::insideUnitSphere();
    _rigidbody->AddTorque(spin * Random::Range(8.f, 10.f), ForceMode::VelocityChange);
}

} // namespace meadow
