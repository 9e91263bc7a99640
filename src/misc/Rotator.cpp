/*
 * Scales the turn by frame time, so the rate does not depend on the frame rate.
 */
#include "src/misc/Rotator.h"

#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

namespace meadow {

void Rotator::Update() { transform().Rotate(_axis, _speed * Time::deltaTime(), /*local*/ true); }

} // namespace meadow
