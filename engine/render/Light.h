#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace meadow {

// The sun: a directional light shining along its object's forward axis. The first active
// light of a scene lights it; others are ignored.
class Light : public Component {
public:
    // Set by the scene
    Rgba color = Rgba::white();
    float intensity = 1.f;
    // A shadow map drawn by every material whose "ShadowCaster" pass is on.
    bool shadows = false;
    float shadowStrength = 1.f;
    // How far from the camera shadows reach, in world units.
    float shadowDistance = 40.f;
    // Depth bias against self-shadowing, in shadow map depth units.
    float shadowBias = 0.002f;
    int shadowResolution = 1024;

    // Direction the light travels in.
    Vec3 direction() const;

    void OnEnable() override;
    void OnDisable() override;
};

} // namespace meadow
