#pragma once
#include <functional>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace meadow {

class Camera;
class CameraFollow;

// Fits the game camera to the screen and to the meadow, after the follow camera has moved:
// - on a screen narrower than `referenceAspect` the vertical field of view opens (up to
//   `maxFieldOfView`), so a tall phone sees as much of the meadow's width as the reference
//   screen does, and more above and below for the HUD and the panels;
// - while the camera trails its target (no rotation target, so not the house's view), it is
//   held where the middle of the left, right and bottom screen edges still look at the
//   meadow widened by `margin` metres (a meadow narrower than the view is centred). The far
//   edge is left free: the buildings stand beyond it, and the top of a tilted view reaches
//   far past anything the player walks to.
class CameraFit : public Component {
public:
    // Set by the scene
    Ref<Camera> camera;
    Ref<CameraFollow> follow;
    float fieldOfView = 50.f;
    float referenceAspect = 540.f / 960.f;
    float maxFieldOfView = 75.f;
    float margin = 1.5f;
    // The meadow on the ground: min and max corners as (world x, world z); false when there is
    // none yet.
    std::function<bool(Vec2& min, Vec2& max)> bounds;

    // The vertical field of view for a screen of `aspect` (width over height).
    static float FieldOfViewFor(float fieldOfView, float referenceAspect, float aspect, float maxFieldOfView);
    // Where, from the point the camera trails, a view ray through the middle of an edge of the
    // screen meets the ground (world x, world z); far for a ray above the horizon.
    struct Reach {
        float left = 0.f, right = 0.f, near = 0.f, far = 0.f;
    };
    static Reach GroundReach(Vec3 offset, Quat rotation, float fieldOfView, float aspect);
    // The trailed point's allowed range along one axis: [lo - reachLo, hi - reachHi], or the
    // middle of the two when the range is empty.
    static float Hold(float value, float lo, float hi, float reachLo, float reachHi);

    void LateUpdate() override;
};

}  // namespace meadow
