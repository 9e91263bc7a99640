#include "src/feedback/VisualFeedbackObjects.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"

namespace meadow {

void VisualFeedbackObjects::Update() {
    if (!_move) return;
    // An icon whose target has gone has nowhere to land; it leaves instead of hanging in the air.
    if (!_target) {
        scene().Destroy(&gameObject());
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
    if (!climb && transform().position().y < goal.y) scene().Destroy(&gameObject());
}

}  // namespace meadow
