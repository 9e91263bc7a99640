/*
 * Measures a machine's reach once, then narrows a sphere query down to the nearest full sheep on
 * each search; until Measure has run the radius is 0.
 */
#include "src/wool/FullSheepSearch.h"

#include <limits>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "src/herd/Sheep.h"

namespace meadow {

void FullSheepSearch::Measure(const Component& machine) {
    const SphereCollider* sphere = machine.GetComponent<SphereCollider>();
    const float radius = sphere ? sphere->radius() : 0.f;
    // Half the length of the scale vector, not its largest axis: at scale (1, 1, 1) the factor is
    // about 0.866, so a collider radius of 10 reaches about 8.66.
    _radius = radius * machine.transform().lossyScale().magnitude() * 0.5f;
    _centre = machine.transform().position();
}

Transform* FullSheepSearch::Nearest(LayerSet mask, Vec3 self) const {
    Transform* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    Physics::OverlapSphere(_centre, _radius, mask, QueryTriggers::Collide, _overlaps);
    for (Collider* c : _overlaps) {
        Sheep* sheep = c->GetComponent<Sheep>();
        if (!sheep || !sheep->isFull()) continue;
        // Squared distances sort the same way and need no root.
        const float d = (c->transform().position() - self).sqrMagnitude();
        if (d < bestDistance) {
            best = &c->transform();
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace meadow
