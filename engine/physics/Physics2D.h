#pragma once
#include <vector>

#include "engine/core/Math.h"

namespace meadow {

class Collider2D;

// 2D queries on the active scene, with the poses colliders have right now. Results come in
// the order the colliders were created; triggers are included.
class Physics2D {
public:
    // A rectangle of full `size`, turned by `angleDeg` about z, centred on `point`.
    static std::vector<Collider2D*> OverlapBoxAll(Vec2 point, Vec2 size, float angleDeg,
                                                  LayerSet mask = LayerSet::All());
    static std::vector<Collider2D*> OverlapCircleAll(Vec2 point, float radius, LayerSet mask = LayerSet::All());

    static Vec2 gravity();
    static void SetGravity(Vec2 g);
};

} // namespace meadow
