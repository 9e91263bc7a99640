#include "src/misc/LookAtCameraConstantRotation.h"

#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace meadow {

void LookAtCameraConstantRotation::Start() {
    // Without a camera there is no view to face: the object keeps the rotation it starts with.
    Camera* camera = Camera::main();
    _cameraRotation = camera ? camera->transform().rotation() : transform().rotation();
}

void LookAtCameraConstantRotation::Update() { transform().SetRotation(_cameraRotation); }

} // namespace meadow
