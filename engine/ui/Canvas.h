#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace meadow {

class RectTransform;

// The root of a UI tree. A screen-overlay canvas covers the screen, is drawn over the 3D
// scene and is scaled by its scale factor, so a layout made for the reference resolution
// keeps its proportions on any screen; the world position (x, y, 0) of anything on it is
// the screen pixel (x, y). A world-space canvas is a flat panel placed by its Transform
// (units are world units times its scale) that turns to face the camera by default.
// A canvas inside another canvas is drawn as part of the outer one.
class Canvas : public Component {
public:
    enum class RenderMode : std::uint8_t { ScreenSpaceOverlay, WorldSpace };
    enum class ScaleMode : std::uint8_t { ConstantPixelSize, ScaleWithScreenSize };

    // Set by the scene
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    // Higher draws later (on top) and takes the pointer first.
    int sortingOrder = 0;
    ScaleMode scaleMode = ScaleMode::ConstantPixelSize;
    float constantScaleFactor = 1.f;
    Vec2 referenceResolution{800.f, 600.f};
    // 0 scales with the width, 1 with the height, in between blends them.
    float matchWidthOrHeight = 0.f;
    // World space: turned every frame to the camera's rotation.
    bool faceCamera = true;
    // World space: drawn over the 3D scene instead of hidden behind nearer geometry (labels
    // that must stay readable); still placed and sized by the camera, and under the overlays.
    bool drawOverScene = false;

    // Pixels per canvas unit on the current screen (1 for world-space canvases).
    float scaleFactor() const;
    // Blends the width and height ratios in log space, so 0.5 between a 2x and a 0.5x
    // ratio gives 1.
    static float ScaleFactorFor(Vec2 screen, Vec2 reference, float matchWidthOrHeight);
    bool isRootCanvas() const;
    RectTransform& rectTransform();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Ref<RectTransform> _rect;
    bool _registered = false;
};

} // namespace meadow
