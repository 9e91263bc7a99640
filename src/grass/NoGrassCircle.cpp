/*
 * Compares squared distances, which avoids a square root; until Awake has run, the radius counts
 * as 1.
 */
#include "src/grass/NoGrassCircle.h"

#include "engine/scene/Transform.h"

namespace meadow {

void NoGrassCircle::Awake() { _sqrRadius = _radius * _radius; }

bool NoGrassCircle::InCircle(Vec3 position) const {
    const Vec3 c = transform().position();
    const float dx = position.x - c.x, dz = position.z - c.z;
    return dx * dx + dz * dz < _sqrRadius;
}

}  // namespace meadow
