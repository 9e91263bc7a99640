/*
 * Builds the objects the player tests share and wires them together: a recorder for joystick
 * events, a joystick on its own canvas, and a shepherd on a navigation mesh steered by that
 * joystick. Pointer input becomes joystick events, which go both to the recorder and, in the full
 * scene, to the shepherd's movement. Listeners keep plain pointers to the recorder and the
 * movement, so these have to outlive the events.
 */
#include "tests/src/player/PlayerTestKit.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/time/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiFactory.h"
#include "src/misc/HapticManager.h"
#include "tests/support/NavTestKit.h"

namespace meadow::test {

// The outer lambda makes one listener per kind, and each stamps its record with the frame in which
// the event fires. The listeners capture `this`, so the recorder must stay at its address: copying
// a rig would leave them writing to the original.
void DragRecorder::Listen(Joystick& joystick) {
    auto record = [this](DragRecord::Kind kind) {
        return [this, kind](Vec2 v) { records.push_back({kind, v, Time::frameCount()}); };
    };
    joystick.onDragStart.AddListener(record(DragRecord::Kind::Start));
    joystick.onDrag.AddListener(record(DragRecord::Kind::Drag));
    joystick.onDragEnd.AddListener(record(DragRecord::Kind::End));
}

// Returns copies in the order they were published; empty if the kind never occurred.
std::vector<DragRecord> DragRecorder::Of(DragRecord::Kind kind) const {
    std::vector<DragRecord> out;
    for (const DragRecord& r : records)
        if (r.kind == kind) out.push_back(r);
    return out;
}

JoystickRig::JoystickRig(TestWorld& world, bool dynamic, float maxLength, bool visual) {
    canvas = UiFactory::CreateCanvas(world.scene(), "Canvas");
    RectTransform* holder = UiFactory::CreateElement(canvas->transform(), "VirtualJoystick", {0, 0}, {0, 0});
    container = &holder->gameObject();
    ring = &RectTransform::Of(
        UiFactory::CreateImage(holder->transform(), "Ring", {0, 0}, {120, 120}, Rgba::white())->gameObject());
    knob = &RectTransform::Of(
        UiFactory::CreateImage(holder->transform(), "Knob", {0, 0}, {50, 50}, Rgba::white())->gameObject());
    container->SetActive(false);
    // The joystick sits on the canvas object, not inside the container it shows and hides. It
    // therefore keeps receiving input while the container is inactive.
    joystick = canvas->gameObject().AddComponent<Joystick>([&](Joystick& j) {
        j._isDinamic = dynamic;
        j._maxLength = maxLength;
        j._isVisual = visual;
        j._bigCircle = ring;
        j._smallCircle = knob;
        j._virtualJoystickContainer = container;
    });
    recorder.Listen(*joystick);
}

ShepherdScene::ShepherdScene(TestWorld& world) : joystick(world, true, 50.f) {
    world.Create("Haptics")->AddComponent<HapticManager>();
    // The mesh is built before the agent is added, so the agent has ground to stand on from the
    // start.
    AddGround(world, {0, 0, 0}, {20, 1, 30})->BuildNavMesh();
    agent = AddAgent(world, {0, 0, 0}, "Shepherd");
    GameObject& go = agent->gameObject();
    go.SetLayer(kShepherdLayer);
    go.AddComponent<CapsuleCollider>([](CapsuleCollider& c) { c.SetTrigger(true); });
    movement = go.AddComponent<AgentMovement>([](AgentMovement& m) { m._maxSpeed = kMaxSpeed; });
    shepherd = go.AddComponent<Shepherd>();
    desktop = go.AddComponent<DesktopSteering>([&](DesktopSteering& d) {
        d.movement = movement;
        d.joystick = joystick.joystick;
    });
    // Runs after `movement` is assigned, because the lambda copies that pointer. The end event is
    // connected too, so the movement hears of the release and not just of the drags.
    for (EventVector2* e : {&joystick.joystick->onDragStart, &joystick.joystick->onDrag, &joystick.joystick->onDragEnd})
        e->AddListener([m = movement](Vec2 v) { m->Move(v); });
}

Interactable* ShepherdScene::AddZone(TestWorld& world, Vec3 center, Vec3 size) {
    GameObject* go = world.Create("Zone");
    go->transform().SetPosition(center);
    // The box is made first since the Interactable needs it as its collider. As a trigger it
    // detects the shepherd without blocking the way.
    auto* box = go->AddComponent<BoxCollider>([&](BoxCollider& b) {
        b.SetSize(size);
        b.SetTrigger(true);
    });
    return go->AddComponent<Interactable>([&](Interactable& z) {
        z._collider = box;
        z._mask = LayerSet::Of(kShepherdLayer);
    });
}

}  // namespace meadow::test
