#pragma once
#include "engine/scene/Component.h"

namespace meadow {

// Marks an object whose position an editor would draw; it does nothing while the game runs.
class GizmoVisualizer : public Component {};

} // namespace meadow
