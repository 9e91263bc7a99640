#pragma once
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "src/player/AgentMovement.h"
#include "src/player/DesktopSteering.h"
#include "src/player/Interactable.h"
#include "src/player/Joystick.h"
#include "src/player/Shepherd.h"
#include "tests/support/TestWorld.h"

namespace meadow::test {

// What a joystick published, frame by frame.
struct DragRecord {
    enum class Kind { Start, Drag, End } kind;
    Vec2 value;
    long long frame;
};

struct DragRecorder {
    std::vector<DragRecord> records;
    void Listen(Joystick& joystick);
    std::vector<DragRecord> Of(DragRecord::Kind kind) const;
};

// A joystick on a 540 x 960 reference canvas (scale factor 2 on a 1080 x 1920 screen), with
// its ring and knob as images in a container that starts hidden.
struct JoystickRig {
    Canvas* canvas = nullptr;
    GameObject* container = nullptr;
    RectTransform* ring = nullptr;
    RectTransform* knob = nullptr;
    Joystick* joystick = nullptr;
    DragRecorder recorder;

    JoystickRig(TestWorld& world, bool dynamic, float maxLength, bool visual = true);
};

// The player's side of the meadow as the game assembles it: a 20 x 30 meadow with its
// navigation mesh, the shepherd (agent, movement, counters-free Shepherd on its own layer)
// steered by a dynamic joystick whose three events feed AgentMovement.Move, desktop steering
// beside it, and the haptic manager the zones vibrate through.
struct ShepherdScene {
    static constexpr int kShepherdLayer = 3;
    static constexpr float kMaxSpeed = 3.f;

    NavMeshAgent* agent = nullptr;
    AgentMovement* movement = nullptr;
    Shepherd* shepherd = nullptr;
    DesktopSteering* desktop = nullptr;
    JoystickRig joystick;

    explicit ShepherdScene(TestWorld& world);
    // A zone of `size` centred on `center` that admits the shepherd's layer.
    Interactable* AddZone(TestWorld& world, Vec3 center, Vec3 size);
    Vec3 position() const { return agent->transform().position(); }
};

}  // namespace meadow::test
