#include "src/feedback/VisualFeedbackObjects.h"

#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

namespace meadow {

void VisualFeedbackObjects::Reuse(Vec3 position, Quat rotation) {
    PoolObject::Reuse(position, rotation);
    _up = 0.f;
    _moveUp = true;
    _move = false;
    _target = nullptr;
}

void VisualFeedbackObjects::Update() {
    if (!_move || HandedOutThisFrame()) return;
    // An icon whose target has gone has nowhere to land; it leaves instead of hanging in the air.
    if (!_target) {
        Retire();
        return;
    }
    const Vec3 p = transform().position();
    const Vec3 goal = _target->position();
    const bool climb = p.y < kClimbCeiling && _moveUp;
    if (climb) {
        _up += _upSpeed;
    } else {
        _moveUp = false;
        _up -= _upSpeed;
    }
    const Vec3 aim{goal.x, _up, goal.z};
    transform().SetPosition(Vec3::Lerp(p, aim, _moveSpeed * Time::deltaTime()));
    if (!climb && transform().position().y < goal.y) Retire();
}

}  // namespace meadow
