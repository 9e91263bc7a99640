#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace meadow {

class Animator;
class NavMeshAgent;

// Walks the character's navigation agent along a steering value (x to world x, y to world z)
// and feeds the walk animation. The agent keeps the character on the walkable ground.
class AgentMovement : public Component {
public:
    // Set by the scene
    // World units per second at full deflection.
    float _maxSpeed = 1.f;
    Ref<Animator> _targetAnimator;

    void Awake() override;

    // Called once a frame by whatever steers (the joystick's events, the keyboard). Speed
    // grows with the square of the deflection, and a zero value keeps the facing.
    void Move(Vec2 direction);

private:
    Ref<NavMeshAgent> _thisAgent;
    int _speedParameterHash = 0;
};

}  // namespace meadow
