#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "engine/nav/NavMeshAgent.h"
#include "engine/render/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "src/feedback/PoolManager.h"
#include "src/game/GameManager.h"
#include "src/game/NumberDisplay.h"
#include "src/grass/GridManager.h"
#include "src/herd/DummySheep.h"
#include "src/herd/Sheep.h"
#include "src/herd/SheepData.h"
#include "src/herd/SheepManager.h"
#include "src/misc/HapticManager.h"
#include "src/player/Shepherd.h"
#include "tests/src/game/GameTestKit.h"
#include "tests/support/PhysicsTestKit.h"
#include "tests/support/SheepTemplate.h"
#include "tests/support/TestWorld.h"

namespace meadow::test {

// Tuning with round numbers: a capacity of 10 is five meals.
inline std::shared_ptr<SheepData> TestSheepData() {
    auto d = std::make_shared<SheepData>();
    d->minShadowScale = 0.5f;
    d->maxShadowScale = 1.5f;
    d->minRadius = 0.3f;
    d->maxRadius = 0.6f;
    d->stomachCapacity = 10.f;
    d->minSpeed = 1.f;
    d->maxSpeed = 4.f;
    d->minAnimSpeed = 0.9f;
    d->maxAnimSpeed = 1.1f;
    return d;
}

inline Sheep* AddSheep(TestWorld& w, Vec3 at, std::shared_ptr<const SheepData> data) {
    GameObject* o = w.Create("Sheep");
    o->transform().SetPosition(at);
    BuildSheep(*o, std::move(data));
    return o->GetComponent<Sheep>();
}

// Which wool layer shows, or -1 when not exactly one does.
inline int ShownLayer(const Sheep& s) {
    int shown = -1, count = 0;
    for (std::size_t i = 0; i < s._woolLayers.size(); ++i)
        if (s._woolLayers[i]->activeSelf()) {
            shown = static_cast<int>(i);
            ++count;
        }
    return count == 1 ? shown : -1;
}

// The meadow's grid: cells of 1 unit over a field of `size` centred on the origin.
inline GridManager* AddGrid(TestWorld& w, Vec2 size = {40.f, 40.f}) {
    auto* m = w.Create("Grid")->AddComponent<GridManager>([](GridManager& g) { g._cellSize = 1.f; });
    m->CreateGrid(size, {0.f, 0.f});
    return m;
}

// A dummy as the game's template builds it: a body with a box, a woolly and a shorn model.
inline void BuildDummy(GameObject& root) {
    Scene& s = root.scene();
    auto* body = root.AddComponent<Rigidbody>();
    root.AddComponent<BoxCollider>([](BoxCollider& b) { b.SetSize({0.5f, 0.6f, 0.9f}); });
    GameObject* wool = s.CreateObject("Wool", &root.transform());
    GameObject* noWool = s.CreateObject("NoWool", &root.transform());
    noWool->SetActive(false);
    root.AddComponent<DummySheep>([&](DummySheep& d) {
        d._wool = wool;
        d._noWool = noWool;
        d.thisRigidbody = body;
    });
}

// The herd with what it works with: the pool, haptics, the shepherd's sheep counter reached
// through the game controller, the dummy layers and a ground box on "Ground" whose top is at
// height 0.
struct HerdScene {
    TestWorld& w;
    DummyLayers layers;
    std::shared_ptr<SheepData> data = TestSheepData();
    Prefab sheepPrefab{"Sheep", [this](GameObject& root) { BuildSheep(root, data); }};
    Prefab dummyPrefab{"DummySheep", [](GameObject& root) { BuildDummy(root); }};
    PoolManager* pool;
    NumberDisplay* sheepCounter;
    Shepherd* shepherd;
    GameManager* game;
    Transform* target;
    GameObject* ground;
    SheepManager* herd;

    explicit HerdScene(TestWorld& world) : w(world), layers(SetUpDummyLayers(world.scene())) {
        w.Create("Haptics")->AddComponent<HapticManager>();
        pool = w.Create("Pool")->AddComponent<PoolManager>();
        sheepCounter = MakeCounter(w, "sheep");
        shepherd = w.Create("Shepherd")->AddComponent<Shepherd>([this](Shepherd& s) { s.sheepDisplay = sheepCounter; });
        game = w.Create("Game")->AddComponent<GameManager>([this](GameManager& g) { g.shepherd = shepherd; });
        target = &w.Create("Follow")->transform();
        ground = AddBox(w.scene(), "Ground", {0.f, -0.5f, 0.f}, {60.f, 1.f, 60.f}, layers.ground);
        herd = w.Create("Herd")->AddComponent<SheepManager>([this](SheepManager& m) {
            m._sheepTemplate = &sheepPrefab;
            m._dummySheepTemplate = &dummyPrefab;
            m._sheepDefaultInterestTarget = target;
        });
    }
    HerdScene(const HerdScene&) = delete;
    HerdScene& operator=(const HerdScene&) = delete;

    // The dummy now standing in for `s`, if any.
    DummySheep* DummyOf(const Sheep* s) const {
        for (DummySheep* d : w.scene().FindObjectsOfType<DummySheep>())
            if (d->sourceSheep() == s) return d;
        return nullptr;
    }
};

// The fixture the herd's tests start from: a herd scene in a world of 0.02 s steps.
class HerdTest : public ::testing::Test {
protected:
    TestWorld w{0.02f};
    HerdScene h{w};
};

}  // namespace meadow::test
