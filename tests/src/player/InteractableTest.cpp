/*
 * Checks which interactor a zone takes as its current one and which events and vibrations follow.
 * The fixture places trigger boxes with a RecordingZone and tiny bodies with or without an
 * Interactor, moves them by setting positions, and steps the world so that the zone looks again.
 * The zone writes its events into a list, which Take hands over and empties, so each check sees
 * only what happened since the last one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/time/Time.h"
#include "src/misc/HapticManager.h"
#include "src/player/Interactable.h"
#include "src/player/Interactor.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

constexpr int kShepherdLayer = 3;
constexpr int kOtherLayer = 4;

// Writes down what the zone saw, and what was already true when its extension ran.
class RecordingZone : public Interactable {
public:
    std::vector<std::string> seen;
    // Starts at -1, a value no count can give, so a test can tell that ActorEnter never ran.
    int softBeforeExtension = -1;
    Interactor* currentInExtension = nullptr;
    test::TestWorld* world = nullptr;

    void ActorEnter(Interactor* actor) override {
        // The base class runs first; the two values recorded afterwards show what an extension can
        // rely on at that point.
        Interactable::ActorEnter(actor);
        currentInExtension = _currentInteractor.get();
        softBeforeExtension = Softs();
    }
    int Softs() const {
        int n = 0;
        // The comparison yields 0 or 1, so the sum is the number of soft impacts played in the
        // whole world so far.
        for (HapticKind k : world->haptics().played) n += k == HapticKind::SoftImpact;
        return n;
    }
};

class InteractableTest : public ::testing::Test {
protected:
    test::TestWorld world;
    RecordingZone* zone = nullptr;

    void SetUp() override {
        world.Create("Haptics")->AddComponent<HapticManager>();
        // The standard zone reaches 2 units from the origin along x and z and is not turned.
        zone = MakeZone({0, 0, 0}, {4, 2, 4}, 0.f);
    }

    RecordingZone* MakeZone(Vec3 at, Vec3 size, float yaw) {
        GameObject* go = world.Create("zone");
        go->transform().SetPosition(at);
        go->transform().SetEulerAngles({0, yaw, 0});
        // The box is made before the zone because the zone's setup stores a pointer to it.
        auto* box = go->AddComponent<BoxCollider>([&](BoxCollider& b) {
            b.SetSize(size);
            b.SetTrigger(true);
        });
        return go->AddComponent<RecordingZone>([&](RecordingZone& z) {
            z._collider = box;
            z._mask = LayerSet::Of(kShepherdLayer);
            z.world = &world;
            // Capturing z by reference binds to the component itself, not to the lambda's
            // parameter, so the listeners stay valid after the setup returns. They live in the
            // zone's own events and go away with it.
            z.onActorEnter.AddListener([&z] { z.seen.push_back("enter"); });
            z.onActorStay.AddListener([&z] { z.seen.push_back("stay"); });
            z.onActorExit.AddListener([&z] { z.seen.push_back("exit"); });
        });
    }

    GameObject* Body(const char* name, Vec3 at, bool interactor = true, int layer = kShepherdLayer) {
        GameObject* go = world.Create(name);
        go->SetLayer(layer);
        go->transform().SetPosition(at);
        go->AddComponent<SphereCollider>([](SphereCollider& s) {
            // The body is almost a point, so its position alone decides whether it is in the zone,
            // and as a trigger it does not push other bodies.
            s.SetRadius(0.01f);
            s.SetTrigger(true);
        });
        if (interactor) go->AddComponent<Interactor>();
        return go;
    }

    std::vector<std::string> Take(RecordingZone* z) { return std::exchange(z->seen, {}); }
};

using Seen = std::vector<std::string>;

TEST_F(InteractableTest, WalkInStandWalkOut) {
    GameObject* shepherd = Body("shepherd", {10, 0, 0});
    world.Step(2);
    EXPECT_EQ(Take(zone), Seen{});

    shepherd->transform().SetPosition({1, 0, 0});
    world.Step();
    EXPECT_EQ(Take(zone), Seen{"enter"}) << "the entry frame raises only the enter";
    EXPECT_EQ(zone->currentInteractor(), shepherd->GetComponent<Interactor>());
    EXPECT_EQ(zone->Softs(), 1);
    // The base step ran first: vibration and the new current interactor were in place.
    EXPECT_EQ(zone->softBeforeExtension, 1);
    EXPECT_EQ(zone->currentInExtension, shepherd->GetComponent<Interactor>());

    world.Step(3);
    EXPECT_EQ(Take(zone), (Seen{"stay", "stay", "stay"}));
    EXPECT_EQ(zone->Softs(), 1);

    shepherd->transform().SetPosition({-10, 0, 0});
    // Three steps, but one exit: once the zone is empty, the later frames raise nothing. The exit
    // brings the second vibration.
    world.Step(3);
    EXPECT_EQ(Take(zone), Seen{"exit"});
    EXPECT_EQ(zone->currentInteractor(), nullptr);
    EXPECT_EQ(zone->Softs(), 2);
    for (HapticKind k : world.haptics().played) EXPECT_EQ(k, HapticKind::SoftImpact);
}

TEST_F(InteractableTest, TheNearerInteractorIsCurrentAndASwitchRaisesNoExit) {
    // Both bodies are inside from the start, at distances 0.5 and 1.5, yet only the nearer one
    // raises an enter.
    GameObject* a = Body("a", {0.5f, 0, 0});
    GameObject* b = Body("b", {0, 0, 1.5f});
    world.Step();
    EXPECT_EQ(Take(zone), Seen{"enter"});
    EXPECT_EQ(zone->currentInteractor(), a->GetComponent<Interactor>());

    // At 0.2 from the centre b is now nearer than a at 0.5. The switch is an enter for b, and the
    // second step is already a stay.
    b->transform().SetPosition({0, 0, 0.2f});
    world.Step(2);
    EXPECT_EQ(Take(zone), (Seen{"enter", "stay"}));
    EXPECT_EQ(zone->currentInteractor(), b->GetComponent<Interactor>());
    EXPECT_EQ(zone->Softs(), 2) << "one per enter, none for the switch away from the first";

    // At exactly the same distance the one the query returns first (the first made) wins.
    b->transform().SetPosition({-0.5f, 0, 0});
    world.Step();
    EXPECT_EQ(Take(zone), Seen{"enter"});
    EXPECT_EQ(zone->currentInteractor(), a->GetComponent<Interactor>());
}

TEST_F(InteractableTest, ADestroyedCurrentInteractorLeavesWithoutAnExit) {
    GameObject* a = Body("a", {0.5f, 0, 0});
    world.Step();
    EXPECT_EQ(Take(zone), Seen{"enter"});
    world.scene().Destroy(a);
    world.Step(3);
    // Destroy takes effect at the end of the frame, so the first step still finds the body. No
    // exit also means no second vibration, as the next check shows.
    EXPECT_EQ(Take(zone), Seen{"stay"}) << "still there in the frame it is destroyed, then gone without an exit";
    EXPECT_EQ(zone->Softs(), 1);

    // A new body shows that the zone is ready again and did not hold on to the one that is gone.
    GameObject* b = Body("b", {-0.5f, 0, 0});
    world.Step(2);
    EXPECT_EQ(Take(zone), (Seen{"enter", "stay"}));
    EXPECT_EQ(zone->currentInteractor(), b->GetComponent<Interactor>());
}

TEST_F(InteractableTest, OnlyInteractorsOnTheMaskedLayersCount) {
    // Both bodies stand inside the zone, and each lacks one condition: the first has no
    // Interactor, the second is on a layer outside the mask.
    Body("crate on the shepherd's layer", {0, 0, 0}, false);
    Body("interactor on another layer", {0.2f, 0, 0}, true, kOtherLayer);
    world.Step(3);
    EXPECT_EQ(Take(zone), Seen{});
    EXPECT_TRUE(world.haptics().played.empty());
    // A body without an Interactor nearer the centre does not hide one that has it.
    GameObject* shepherd = Body("shepherd", {1.5f, 0, 0});
    world.Step();
    EXPECT_EQ(Take(zone), Seen{"enter"});
    EXPECT_EQ(zone->currentInteractor(), shepherd->GetComponent<Interactor>());
}

// A zone turned 45 degrees queries its world bounds turned once more: half extents
// (a + b) / sqrt(2) on both ground axes around the zone's own axes. That reaches past the
// sides of the box and falls short of the ends of a long one.
TEST_F(InteractableTest, ATurnedZoneQueriesItsBoundsTurnedAgain) {
    world.scene().DestroyImmediate(&zone->gameObject());
    // With half sides 2 and 0.5, the world bounds of the box at 45 degrees reach 2.5 / 1.414 =
    // 1.77 each way.
    RecordingZone* turned = MakeZone({20, 0, 0}, {4, 2, 1}, 45.f);  // a = 2, b = 0.5
    const float reach = (2.f + 0.5f) / std::sqrt(2.f);              // 1.77
    struct Case {
        const char* name;
        Vec2 local;  // along the zone's own x and z
        bool found;
    };
    // Across the box, z = 1.5 lies outside its half side of 0.5 but within 1.77, so it is found.
    // Along the box, x = 1.9 lies inside its half side of 2 but beyond 1.77, so it is missed.
    const std::vector<Case> cases = {
        {"centre", {0, 0}, true},
        {"beside the box, inside the query", {0, 1.5f}, true},
        {"just inside the query's side", {0, reach - 0.05f}, true},
        {"just past the query's side", {0, reach + 0.05f}, false},
        {"inside the box near its end, past the query", {1.9f, 0}, false},
        {"inside the box within the query", {1.6f, 0.4f}, true},
    };
    const Transform& frame = turned->transform();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TransformPoint turns the zone's own axes into world positions, so the table does not
        // depend on where the zone stands or how it is turned.
        GameObject* probe = Body("probe", frame.TransformPoint({c.local.x, 0, c.local.y}));
        world.Step();
        EXPECT_EQ(turned->currentInteractor() != nullptr, c.found);
        world.scene().DestroyImmediate(probe);
        // After the probe is removed, one more step lets the zone notice that it is empty, and
        // Take clears the list, so the next case starts without a current interactor.
        world.Step();
        Take(turned);
    }
}

}  // namespace
}  // namespace meadow
