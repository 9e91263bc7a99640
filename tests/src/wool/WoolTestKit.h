#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Prefab.h"
#include "tests/support/PhysicsTestKit.h"
#include "tests/support/TestWorld.h"

namespace meadow {
class Button;
class CanvasGroup;
class DummySheep;
class FeedbackManager;
class ParticleSystem;
class PoolManager;
class Sheep;
class SheepSucker;
class SheepWasher;
struct SheepData;
class NumberDisplay;
class Shepherd;
class ShavingMachine;
class Text;
class Transform;
class UpgradeableObject;
class WoolStore;
}  // namespace meadow

namespace meadow::test {

constexpr int kShepherdLayer = 3;
constexpr int kSheepLayer = 6;

// The reward effects as the meadow has them, with the game time at which every flying icon
// of each kind was made.
struct RewardRig {
    std::vector<float> woolIcons, coinIcons, sheepIcons;
    GameObject* labels = nullptr;
    Prefab floatingText;
    Prefab woolIcon, coinIcon, sheepIcon;
    FeedbackManager* feedback = nullptr;

    explicit RewardRig(TestWorld& w);
    RewardRig(const RewardRig&) = delete;
    RewardRig& operator=(const RewardRig&) = delete;

    // The texts of the floating numbers alive now, oldest first.
    std::vector<std::string> FloatingTexts() const;
    // Where the newest floating number is.
    Vec3 LastFloatingTextPosition() const;
};

// The shepherd as the zones see him: a small trigger on his own layer carrying the Shepherd
// with its three saved counters, and the point on him the icons fly to.
struct ShepherdRig {
    GameObject* body = nullptr;
    Shepherd* shepherd = nullptr;
    NumberDisplay* coins = nullptr;
    NumberDisplay* wool = nullptr;
    NumberDisplay* sheep = nullptr;
    Transform* iconTarget = nullptr;

    ShepherdRig(TestWorld& w, Vec3 at, int coins = 0, int wool = 0);
    void MoveTo(Vec3 at);
};

// A shaving machine with its upgrade, labels, stack model and full marker, its zone a 3 x 2 x 3
// box around `at`.
struct MachineRig {
    ShavingMachine* machine = nullptr;
    UpgradeableObject* upgrade = nullptr;
    Text* preview = nullptr;
    Text* display = nullptr;
    Transform* stack = nullptr;
    GameObject* fullMarker = nullptr;

    MachineRig(TestWorld& w, Vec3 at, int minCapacity, int factor, NumberDisplay* cash,
               const std::string& saveName = "shaving_machine_level");
    float stackHeight() const;
};

// A wool store whose sell button sits inside its canvas group, its zone a 3 x 2 x 3 box.
struct StoreRig {
    WoolStore* store = nullptr;
    Text* woolText = nullptr;
    Text* coinText = nullptr;
    CanvasGroup* group = nullptr;
    Button* sell = nullptr;
    Transform* goldStack = nullptr;

    StoreRig(TestWorld& w, Vec3 at, float woolCost);
};

// What the shearing machines work with: the dummy layers, the pool, haptics, a ground box on
// "Ground" whose top is at height 0, sheep that carry a small trigger on their own layer (the
// herd's template with the collider the machines look for), the dummy and the washer's
// bursts.
struct ShearingRig {
    TestWorld& w;
    DummyLayers layers;
    std::shared_ptr<SheepData> data;
    Prefab sheepPrefab;
    Prefab dummyPrefab;
    Prefab burstPrefab;
    Prefab waterPrefab;
    PoolManager* pool = nullptr;
    GameObject* ground = nullptr;

    explicit ShearingRig(TestWorld& world);
    ShearingRig(const ShearingRig&) = delete;
    ShearingRig& operator=(const ShearingRig&) = delete;

    // A sheep of the template standing at `at`, full or hungry.
    Sheep* AddSheep(Vec3 at, bool full);
    // The dummy now standing in for `s`, if any.
    DummySheep* DummyOf(const Sheep* s) const;
    // Dummies handed out and not yet given back.
    int DummiesInUse() const;
};

// A sucker at `at` with a reach sphere of `radius`; its tube pivot 3 above it, the throat at
// the pivot, a glass tank (floor and four walls) at +4 on x with its spawn point inside, the
// outlet above the tank throwing along +x, the default look target at -z.
struct SuckerRig {
    SheepSucker* sucker = nullptr;
    Transform* pivot = nullptr;
    Transform* throat = nullptr;
    Transform* tankSpawn = nullptr;
    Transform* outlet = nullptr;
    Transform* defaultLook = nullptr;
    ParticleSystem* particles = nullptr;
    int sucks = 0;  // onSheepSuck raised

    SuckerRig(TestWorld& w, ShearingRig& rig, ShavingMachine* machine, Vec3 at = {}, float radius = 8.f,
              float rotationSpeed = 4.f);
};

// A washer at `at` with a reach sphere of `radius`: start point 2 along +x and 1 up, turned
// 90 degrees, shaving point 2 further, end point 2 further again throwing along +x.
struct WasherRig {
    SheepWasher* washer = nullptr;
    Transform* startPoint = nullptr;
    Transform* shavePoint = nullptr;
    Transform* endPoint = nullptr;
    Transform* woolPlace = nullptr;
    Transform* waterPlace = nullptr;

    WasherRig(TestWorld& w, ShearingRig& rig, ShavingMachine* machine, float shaveRate, Vec3 at = {},
              float radius = 8.f);
};

}  // namespace meadow::test
