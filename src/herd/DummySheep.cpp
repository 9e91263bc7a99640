/*
 * Carries a sheep's identity through a throw and hands it back on landing. A dummy is taken from
 * the pool, told its sheep by Init, and on its first contact with the ground layer shows that
 * sheep below itself and returns to the pool. The sheep reference doubles as the state: while it
 * is empty, collisions do nothing.
 */
#include "src/herd/DummySheep.h"

#include "engine/core/Log.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "src/feedback/PoolManager.h"
#include "src/herd/Sheep.h"
#include "src/misc/HapticManager.h"
#include "src/core/SoundCue.h"

namespace meadow {

Vec3 DummyStartFor(const Transform& sheep) { return sheep.position() + sheep.up() * 0.361f; }

DummySheep* TakeDummySheep(const Prefab* dummyTemplate, Vec3 position, Quat rotation) {
    PoolManager* pool = dummyTemplate ? PoolManager::instance() : nullptr;
    if (!pool) return nullptr;
    PoolObject* copy = pool->Instantiate(dummyTemplate, position, rotation, nullptr);
    // A null copy passes through the cast as null, so a failed Instantiate also ends in none.
    auto* dummy = dynamic_cast<DummySheep*>(copy);
    if (copy && !dummy) copy->DestroyPoolObject();
    return dummy;
}

void DummySheep::Awake() {
    _groundLayer = scene().NameToLayer("Ground");
    _dummySheepLayer = scene().NameToLayer("DummySheep");
    if (_groundLayer < 0) Log::Diag("DummySheep: the scene has no layer named \"Ground\"; dummies will never land");
    if (_dummySheepLayer < 0) Log::Diag("DummySheep: the scene has no layer named \"DummySheep\"");
    if (thisRigidbody) thisRigidbody->SetMaxAngularVelocity(kMaxSpin);
}

// Call after Reuse, which clears the sheep; the fullness is kept until landing, where Show sets
// the stomach from it.
void DummySheep::Init(Sheep* sourceSheep, bool startFull) {
    _sourceSheep = sourceSheep;
    _startFull = startFull;
}

void DummySheep::Shave() {
    SoundCues::Raise(SoundCue::Shears, transform().position());
    if (_wool) _wool->SetActive(false);
    if (_noWool) _noWool->SetActive(true);
}

void DummySheep::Reuse(Vec3 position, Quat rotation) {
    PoolObject::Reuse(position, rotation);
    if (_dummySheepLayer >= 0) gameObject().SetLayer(_dummySheepLayer);
    if (thisRigidbody) {
        // The body comes back held still, without speed or spin from its last throw.
        thisRigidbody->SetKinematic(true);
        thisRigidbody->SetVelocity(Vec3::zero());
        thisRigidbody->SetAngularVelocity(Vec3::zero());
    }
    _sourceSheep = nullptr;
    // Undoes an earlier Shave, which swapped the two models.
    if (_wool) _wool->SetActive(true);
    if (_noWool) _noWool->SetActive(false);
}

Sheep* DummySheep::sourceSheep() const { return _sourceSheep.get(); }

void DummySheep::OnCollisionEnter(const Collision& collision) {
    if (!_sourceSheep) return;
    if (!collision.gameObject || collision.gameObject->layer() != _groundLayer) return;
    const Vec3 p = transform().position();
    const float yaw = transform().rotation().eulerAngles().y;
    // The meadow's surface is at height 0; the sheep stands on it upright.
    _sourceSheep->Show({p.x, 0.f, p.z}, Quat::Euler(0.f, yaw, 0.f), _startFull);
    // Cleared before the dummy goes back, so a further contact stops at the first check and cannot
    // show the sheep twice.
    _sourceSheep = nullptr;
    SoundCues::Raise(SoundCue::Landing, p);
    if (HapticManager* haptics = HapticManager::instance()) haptics->Soft(false);
    DestroyPoolObject();
}

}  // namespace meadow
