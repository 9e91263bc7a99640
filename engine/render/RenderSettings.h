#pragma once
#include "engine/core/Math.h"

namespace meadow {

// The scene's lighting and fog, read by every draw of the frame.
struct RenderSettings {
    // Linear fog: full colour up to fogStartDistance from the camera, full fog from
    // fogEndDistance on.
    bool fog = false;
    Rgba fogColor{0.5f, 0.5f, 0.5f, 1.f};
    float fogStartDistance = 0.f;
    float fogEndDistance = 300.f;
    // Light that reaches every surface whatever its facing.
    Rgba ambientLight{0.2f, 0.2f, 0.2f, 1.f};
};

} // namespace meadow
