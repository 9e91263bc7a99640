/*
 * Turns a steering vector into facing, animation speed and a step of the navigation agent.
 */
#include "src/player/AgentMovement.h"

#include "engine/nav/NavMeshAgent.h"
#include "engine/render/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

namespace meadow {

void AgentMovement::Awake() {
    _thisAgent = GetComponent<NavMeshAgent>();
    _speedParameterHash = Animator::StringToHash("speed");
}

void AgentMovement::Move(Vec2 direction) {
    const float m = direction.magnitude();
    // Set before the zero check, so that letting go brings the animation's speed back to 0.
    if (Animator* animator = _targetAnimator.get()) animator->SetFloat(_speedParameterHash, m);
    const Vec3 v{direction.x, 0.f, direction.y};
    if (v.sqrMagnitude() == 0.f) return;
    transform().SetForward(v);
    // v already has length m, so multiplying by m squares it: a deflection of 0.5 moves at a
    // quarter of _maxSpeed.
    if (NavMeshAgent* agent = _thisAgent.get()) agent->Move(v * Time::deltaTime() * (m * _maxSpeed));
}

}  // namespace meadow
