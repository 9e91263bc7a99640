#pragma once
#include <glm/mat4x4.hpp>

#include "engine/core/Math.h"

namespace meadow {

// The camera that world-space canvases are seen through: where they are drawn, which way
// they face and how the pointer reaches them.
struct UiView {
    // World to view space, the camera looking down view space's -z (the GL convention).
    glm::mat4 view{1.f};
    glm::mat4 projection{1.f};
    // The camera's world rotation; a facing canvas copies it.
    Quat rotation;
};

} // namespace meadow
