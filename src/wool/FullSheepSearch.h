#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/SceneFwd.h"

namespace meadow {

class Collider;

// A shearing machine's reach: the sphere of the trigger collider on the machine's object, fixed
// where the machine stood when it woke, and the full sheep in it nearest to the machine.
class FullSheepSearch {
public:
    // At the machine's Awake; without a sphere collider the reach is 0.
    void Measure(const Component& machine);
    // The transform of the full sheep nearest to `self` among the colliders on `mask` in the
    // reach, or none; on equal distances the collider the query returns first wins. Anything
    // else on those layers is a scene fault and is passed over.
    Transform* Nearest(LayerSet mask, Vec3 self) const;

    float radius() const { return _radius; }
    Vec3 centre() const { return _centre; }

private:
    float _radius = 0.f;
    Vec3 _centre;
    // The query's answer, kept so a search every frame allocates nothing.
    mutable std::vector<Collider*> _overlaps;
};

}  // namespace meadow
