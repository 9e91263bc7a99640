#pragma once
#include <glm/mat4x4.hpp>

#include "engine/core/Math.h"
#include "engine/render/Ray.h"
#include "engine/scene/Component.h"

namespace meadow {

// A perspective view from its object's pose: it looks along the object's forward axis with
// its up axis up the screen. Screen points are in pixels from the bottom-left corner of the
// drawable; their z is the distance in front of the camera, in world units.
class Camera : public Component {
public:
    enum class ClearFlags { SolidColor, DepthOnly, Nothing };

    // Set by the scene
    float fieldOfView = 60.f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;
    Rgba backgroundColor{0.19f, 0.30f, 0.47f, 1.f};
    ClearFlags clearFlags = ClearFlags::SolidColor;
    LayerSet cullingMask = LayerSet::All();
    // Cameras draw in ascending depth.
    float depth = 0.f;

    // The active scene's camera tagged "MainCamera", else its first active camera; null when
    // there is none.
    static Camera* main();

    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;
    glm::mat4 projectionMatrix() const;
    // World to view space, with the view looking down view-space -z as GL expects.
    glm::mat4 worldToCameraMatrix() const;

    // The ray from the near plane through the screen point (z is ignored).
    Ray ScreenPointToRay(Vec3 screenPoint) const;
    Ray ScreenPointToRay(Vec2 screenPoint) const { return ScreenPointToRay(Vec3(screenPoint.x, screenPoint.y, 0.f)); }
    Vec3 WorldToScreenPoint(Vec3 worldPoint) const;
    // The world point at the screen point, screenPoint.z units in front of the camera.
    Vec3 ScreenToWorldPoint(Vec3 screenPoint) const;
    // Viewport coordinates run from (0, 0) at the bottom-left to (1, 1) at the top-right.
    Vec3 WorldToViewportPoint(Vec3 worldPoint) const;
    Ray ViewportPointToRay(Vec3 viewportPoint) const;

    void OnEnable() override;
    void OnDisable() override;
};

} // namespace meadow
