#include "src/camera/CameraFollow.h"

#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

namespace meadow {

void CameraFollow::Awake() { _defaultRotation = transform().rotation(); }

void CameraFollow::LateUpdate() {
    Transform& self = transform();
    if (Transform* followed = target.get()) {
        _targetPosition = followed->position() + offset;
        const float t = math::Clamp01(followSpeed * Time::deltaTime());
        // A full step lands on the target itself; current + (target - current) * 1 can miss
        // it by a rounding step.
        self.SetPosition(t >= 1.f ? _targetPosition : self.position() + (_targetPosition - self.position()) * t);
    }
    const Transform* turned = targetRotation.get();
    const Quat wanted = turned ? turned->rotation() : _defaultRotation;
    self.SetRotation(Quat::Lerp(self.rotation(), wanted, rotationSpeed * Time::deltaTime()));
}

}  // namespace meadow
