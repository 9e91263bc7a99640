/*
 * Applies one random factor to all three axes, replacing the earlier local scale.
 */
#include "src/misc/RandomScale.h"

#include "engine/core/Random.h"
#include "engine/scene/Transform.h"

namespace meadow {

void RandomScale::Start() { transform().SetLocalScale(Vec3::one() * Random::Range(0.7f, 1.2f)); }

} // namespace meadow
