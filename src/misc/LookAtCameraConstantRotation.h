#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace meadow {

// Holds its object at the main camera's rotation as it was when the component started,
// whatever the parent or the camera do afterwards (labels and icons that face the view).
class LookAtCameraConstantRotation : public Component {
public:
    void Start() override;
    void Update() override;

private:
    Quat _cameraRotation;
};

} // namespace meadow
