/*
 * Runs the inherited gravity step unchanged and merely stores the direction it is given.
 */
#include "src/misc/PlController.h"

namespace meadow {

void PlController::FixedUpdate() { RigidUpdate(); }

void PlController::ChangeDirection(Vec3 _direction) { this->_direction = _direction; }

void PlController::Movement() {}

} // namespace meadow
