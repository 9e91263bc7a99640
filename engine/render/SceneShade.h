#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace meadow {

// Dims the drawn scene with a colour while active: the world behind a menu. It is laid over
// the scene as its last draw, before the UI, at the scene's own resolution, so a lower tier
// shades fewer pixels. Several active shades lie one over the other.
class SceneShade : public Component {
public:
    // Set by the scene; its alpha is how much of the colour covers the scene.
    Rgba color{0.f, 0.f, 0.f, 0.25f};

    void OnEnable() override;
    void OnDisable() override;
};

} // namespace meadow
