#pragma once
#include <functional>
#include <vector>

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
//   far past anything the player walks to;
// - the points of `keepBelow` (the tops of signs a player reads) stay under the screen's
//   clear part: while one in sight is above the height `clearTop` gives (a share of the
//   screen's height from its foot: the HUD hangs above it), the view tilts up about its own
//   right axis, by at most `maxTilt` degrees, until none is; the tilt eases there at
//   `tiltSpeed` of the way a second. It is laid over the pose the follow camera eases and
//   taken off again before the next frame's easing, so it never adds up.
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
    std::vector<Vec3> keepBelow;
    std::function<float()> clearTop;
    float maxTilt = 12.f;
    float tiltSpeed = 10.f;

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

    // Degrees to tilt a view at `position` and `rotation` up so that every point of
    // `points` within its width is at or below `top` (a share of the height from the foot);
    // 0 when none is above.
    static float TiltToClear(Vec3 position, Quat rotation, float fieldOfView, float aspect,
                             const std::vector<Vec3>& points, float top);
    float tilt() const { return _tilt; }

    void Update() override;
    void LateUpdate() override;

private:
    float Tilt(const Camera& cam, Quat rotation) const;
    Quat _untilted;
    Quat _tilted;
    float _tilt = 0.f;
    bool _applied = false;
};

}  // namespace meadow
