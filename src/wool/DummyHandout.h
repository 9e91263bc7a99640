#pragma once
#include <limits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Transform.h"
#include "src/herd/DummySheep.h"
#include "src/herd/Sheep.h"
#include "src/wool/ShavingMachine.h"
#include "src/core/SoundCue.h"

namespace meadow {

// What the two shearing machines share besides the dummy (src/herd/DummySheep.h): finding a full
// sheep, and shearing one that no dummy can carry.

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
