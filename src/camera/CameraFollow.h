#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace meadow {

class Transform;

// Trails `target` at `offset`, covering a fixed fraction of the remaining distance per second,
// and eases the rotation towards `targetRotation`, or back to the camera's own starting
// rotation when there is none. Runs after all per-frame work, so the target has already moved.
class CameraFollow : public Component {
public:
    // Set by the scene
    Ref<Transform> target;
    Ref<Transform> targetRotation;
    float followSpeed = 0.f;
    float rotationSpeed = 0.f;
    // From the target's position to the wanted camera position, in world axes.
    Vec3 offset;

    void Awake() override;
    void LateUpdate() override;

    Quat defaultRotation() const { return _defaultRotation; }

private:
    Quat _defaultRotation;
    Vec3 _targetPosition;
};

}  // namespace meadow
