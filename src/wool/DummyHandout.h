#pragma once
#include <limits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Transform.h"
#include "src/feedback/PoolManager.h"
#include "src/herd/Sheep.h"
#include "src/wool/DummySheep.h"
#include "src/wool/ShavingMachine.h"
#include "src/core/SoundCue.h"

namespace meadow {

class Prefab;

// What the two shearing machines share: finding a full sheep, handing out the dummy that carries
// it, and shearing one that no dummy can carry.

// The transform of the full sheep nearest to `self` among the colliders in the sphere, or none;
// on equal distances the collider the query returns first wins. `overlaps` is the caller's list,
// kept so a search every frame allocates nothing.
inline Transform* FindNearestFullSheep(Vec3 centre, float radius, LayerSet mask, Vec3 self,
                                       std::vector<Collider*>& overlaps) {
    Transform* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    Physics::OverlapSphere(centre, radius, mask, QueryTriggers::Collide, overlaps);
    for (Collider* c : overlaps) {
        // Anything else on the sheep layers is a scene fault; it is passed over.
        Sheep* sheep = c->GetComponent<Sheep>();
        if (!sheep || !sheep->isFull()) continue;
        const float d = (c->transform().position() - self).sqrMagnitude();
        if (d < bestDistance) {
            best = &c->transform();
            bestDistance = d;
        }
    }
    return best;
}

// Where a carried sheep's dummy starts: a little above the sheep, along its own up.
inline Vec3 DummyStartFor(const Transform& sheep) { return sheep.position() + sheep.up() * 0.361f; }

// A dummy from the pool at the scene root, or none when there is no pool or template, or the
// template makes something that is not a dummy (that copy goes straight back).
inline DummySheep* TakeDummySheep(const Prefab* dummyTemplate, Vec3 position, Quat rotation) {
    PoolManager* pool = dummyTemplate ? PoolManager::instance() : nullptr;
    if (!pool) return nullptr;
    PoolObject* copy = pool->Instantiate(dummyTemplate, position, rotation, nullptr);
    auto* dummy = dynamic_cast<DummySheep*>(copy);
    if (copy && !dummy) copy->DestroyPoolObject();
    return dummy;
}

// A hidden sheep with no dummy to carry it would stay hidden for good: its wool goes to the
// machine and it comes back shorn where it stood.
inline void ShearInPlace(ShavingMachine& machine, Sheep& sheep) {
    const Vec3 at = sheep.transform().position();
    const Quat rotation = sheep.transform().rotation();
    machine.AddWool(Random::Range(3.f, 6.f));
    SoundCues::Raise(SoundCue::Shears, at);
    sheep.Show(at, rotation, false);
}

}  // namespace meadow
