#include "src/wool/SheepSucker.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "src/herd/DummySheep.h"
#include "src/herd/Sheep.h"
#include "src/wool/DummyHandout.h"
#include "src/wool/ShavingMachine.h"
#include "src/core/SoundCue.h"

namespace meadow {

namespace {
// Squared: about 0.707 units from the throat counts as arrived.
constexpr float kArrivedSqr = 0.5f;
constexpr float kFlightSpeed = 10.f;

// Whether the dummy is still on this trip. It can be gone with its scene, or have landed early
// (a throw out of the top of the tank) and gone back to the pool, perhaps already handed to
// another trip: either way this trip must not move it again.
bool Carrying(const Ref<DummySheep>& dummy, const Ref<Sheep>& sheep) {
    return dummy && sheep && dummy->sourceSheep() == sheep.get();
}
}  // namespace

void SheepSucker::Awake() {
    _search.Measure(*this);
    if (_defaultLookTarget) _lookPosition = _defaultLookTarget->position();
    if (_tubePivot) _lerpRotation = _tubePivot->rotation();
    Look();
}

void SheepSucker::Update() {
    // Without a machine to take the wool the sucker stands as if it were full.
    if (!_shavingMachine || _shavingMachine->isFull()) return;
    _lookTarget = NearestFullSheep();
    // Aims at the position stored earlier; this frame's target is stored below. With no target the
    // old position stays, and the tube goes on turning toward it.
    Look();
    Transform* target = _lookTarget.get();
    if (!target) return;
    _lookPosition = target->position();
    if (Sheep* sheep = target->gameObject().GetComponent<Sheep>()) StartRoutine(Suck(sheep));
}

Transform* SheepSucker::NearestFullSheep() const {
    return _search.Nearest(_layerMask, transform().position());
}

void SheepSucker::Look() {
    Transform* pivot = _tubePivot.get();
    if (!pivot) return;
    const Vec3 dir = (_lookPosition - pivot->position()).normalized();
    // Aiming at the pivot itself gives no direction; the tube keeps turning the way it was.
    if (dir.sqrMagnitude() > 0.f) _lerpRotation = Quat::LookRotation(dir, Vec3::up());
    // The factor is held to 1 so a long frame stops at the goal: at speed 5, a frame of 0.02 s
    // gives 0.1, while 0.3 s would give 1.5.
    pivot->SetRotation(Quat::Lerp(pivot->rotation(), _lerpRotation, std::min(_rotationSpeed * Time::deltaTime(), 1.f)));
}

// Takes back the count of a trip that ended early. Call it once per trip and leave at once; a trip
// that reaches the outlet lowers the count itself.
void SheepSucker::Released() {
    --_dummySheepCount;
    if (_dummySheepCount == 0 && _woolParticles) _woolParticles->Stop();
}

Routine SheepSucker::Suck(Ref<Sheep> sheepRef) {
    Sheep* sheep = sheepRef.get();
    sheep->Hide();
    Ref<DummySheep> dummy =
        TakeDummySheep(_dummySheepTemplate, DummyStartFor(sheep->transform()), sheep->transform().rotation());
    if (!dummy) {
        ShearInPlace(*_shavingMachine, *sheep);
        co_return;
    }
    dummy->Init(sheep, false);
    ++_dummySheepCount;
    SoundCues::Raise(SoundCue::Suck, transform().position());
    if (_woolParticles && !_woolParticles->isPlaying()) _woolParticles->Play();

    auto throat = [this] { return _tubeThroat ? _tubeThroat->position() : transform().position(); };
    float distance = (sheep->transform().position() - throat()).sqrMagnitude();
    // One draw at a time: the compiler picks the order of the operands of *, and builds that
    // pick differently would part ways here.
    const float spinRate = Random::Range(6.f, 8.f);
    const Vec3 spin = Random::insideUnitSphere() * spinRate;
    while (distance > kArrivedSqr) {
        if (!Carrying(dummy, sheepRef)) {
            Released();
            co_return;
        }
        Transform& t = dummy->transform();
        t.Rotate(spin);
        t.SetPosition(Vec3::MoveTowards(t.position(), throat(), kFlightSpeed * Time::deltaTime()));
        distance = (t.position() - throat()).sqrMagnitude();
        co_await NextFrame();
    }

    if (!Carrying(dummy, sheepRef)) {
        Released();
        co_return;
    }
    onSheepSuck.Invoke();
    dummy->gameObject().SetActive(false);
    co_await Wait(Random::Range(0.2f, 0.3f));

    if (!Carrying(dummy, sheepRef)) {
        Released();
        co_return;
    }
    const Vec3 tank = _glassTankSpawnPoint ? _glassTankSpawnPoint->position() : throat();
    dummy->gameObject().SetActive(true);
    if (Rigidbody* body = dummy->thisRigidbody.get()) {
        body->SetKinematic(false);
        body->SetVelocity(Vec3::zero());
        body->SetAngularVelocity(Vec3::zero());
    }
    dummy->transform().SetPosition(tank);
    SoundCues::Raise(SoundCue::TankDrop, tank);
    if (Rigidbody* body = dummy->thisRigidbody.get())
        body->AddExplosionForce(Random::Range(5.f, 10.f), tank + Vec3{0.f, 0.f, -1.f}, 10.f, 1.f,
                                ForceMode::VelocityChange);
    _shavingMachine->AddWool(Random::Range(3.f, 6.f));
    co_await Wait(Random::Range(0.5f, 0.7f));

    if (!Carrying(dummy, sheepRef)) {
        Released();
        co_return;
    }
    dummy->Shave();
    co_await Wait(Random::Range(0.5f, 0.7f));

    if (!Carrying(dummy, sheepRef)) {
        Released();
        co_return;
    }
    --_dummySheepCount;
    const int onlyGround = scene().NameToLayer("OnlyGround");
    if (onlyGround >= 0) dummy->gameObject().SetLayer(onlyGround);
    Rigidbody* body = dummy->thisRigidbody.get();
    if (body) {
        body->SetVelocity(Vec3::zero());
        body->SetAngularVelocity(Vec3::zero());
    }
    const Vec3 outlet = _sheepShootOutPoint ? _sheepShootOutPoint->position() : tank;
    const Vec3 out = _sheepShootOutPoint ? _sheepShootOutPoint->forward() : Vec3::forward();
    dummy->transform().SetPosition(outlet);
    if (body) {
        body->AddForce(out * Random::Range(7.f, 9.f), ForceMode::VelocityChange);
        const float spin = Random::Range(10.f, 15.f);
        body->AddTorque(Random::insideUnitSphere() * spin, ForceMode::VelocityChange);
    }
    if (_dummySheepCount == 0 && _woolParticles) _woolParticles->Stop();
}

}  // namespace meadow
