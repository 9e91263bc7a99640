/*
 * Reads keys or gamepad once a frame and passes the direction on, unless an active joystick is
 * being worked by the pointer. Zero is passed on as well, which lets the walk animation stop.
 */
#include "src/player/DesktopSteering.h"

#include "engine/input/Input.h"
#include "src/player/AgentMovement.h"
#include "src/player/Joystick.h"

namespace meadow {
namespace {
float Axis(KeyCode negativeA, KeyCode negativeB, KeyCode positiveA, KeyCode positiveB) {
    float v = 0.f;
    // Opposite keys cancel to 0, while two keys for the same side still give 1.
    if (Input::GetKey(positiveA) || Input::GetKey(positiveB)) v += 1.f;
    if (Input::GetKey(negativeA) || Input::GetKey(negativeB)) v -= 1.f;
    return v;
}

// The release frame counts too, so the keys do not overwrite the joystick's end value in that
// frame.
bool PointerSteers() { return Input::GetPointerDown() || Input::GetPointer() || Input::GetPointerUp(); }
}  // namespace

Vec2 DesktopSteering::ReadDirection() {
    const Vec2 keys{Axis(KeyCode::A, KeyCode::LeftArrow, KeyCode::D, KeyCode::RightArrow),
                    Axis(KeyCode::S, KeyCode::DownArrow, KeyCode::W, KeyCode::UpArrow)};
    // W and D give (1, 1), normalized to about (0.71, 0.71), so diagonals are no faster. Keys that
    // cancel out leave the choice to a connected gamepad.
    if (keys != Vec2{} || !Input::gamepadConnected()) return keys.normalized();
    return Input::gamepadLeftStick().normalized();
}

void DesktopSteering::Update() {
    AgentMovement* target = movement.get();
    if (!target) return;
    if (const Joystick* j = joystick.get(); j && j->isActiveAndEnabled() && PointerSteers()) return;
    target->Move(ReadDirection());
}

}  // namespace meadow
