#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace meadow {

class AgentMovement;
class Joystick;

// Steering for players at a desktop: WASD, the arrow keys and a gamepad's left stick give the
// same kind of value as the joystick in dynamic mode, a unit direction or zero when nothing is
// held, fed to the movement once a frame. While the pointer is working the joystick (pressed,
// held or just released) the joystick alone steers.
class DesktopSteering : public Component {
public:
    // Set by the scene
    Ref<AgentMovement> movement;
    // The joystick that takes precedence; without one the pointer is not looked at.
    Ref<Joystick> joystick;

    void Update() override;

    // This frame's keys as a unit direction, or the stick's when no key steers, or zero.
    static Vec2 ReadDirection();
};

}  // namespace meadow
