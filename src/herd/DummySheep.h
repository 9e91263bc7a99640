#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Ref.h"
#include "src/feedback/PoolObject.h"

namespace meadow {

class GameObject;
class Prefab;
class Rigidbody;
class Sheep;
class Transform;

// Stands in for a hidden sheep while it is carried, tumbled or thrown: a body with a woolly
// and a shorn model and no will of its own. Its first touch of the ground puts the real sheep
// back there, upright and facing the dummy's heading, and sends the dummy back to the pool.
class DummySheep : public PoolObject {
public:
    // Set by the scene
    Ref<GameObject> _wool;
    Ref<GameObject> _noWool;
    Ref<Rigidbody> thisRigidbody;

    // Thrown and tumbling dummies are given spins of up to 15 rad/s; the body's cap sits above.
    static constexpr float kMaxSpin = 20.f;

    void Awake() override;
    void Init(Sheep* sourceSheep, bool startFull);
    void Shave();
    void Reuse(Vec3 position, Quat rotation) override;
    void OnCollisionEnter(const Collision& collision) override;

    Sheep* sourceSheep() const;
    bool startFull() const { return _startFull; }

private:
    int _groundLayer = -1;
    int _dummySheepLayer = -1;
    Ref<Sheep> _sourceSheep;
    bool _startFull = false;
};

// Where a carried or thrown sheep's dummy starts: a little above the sheep, along its own up,
// where the dummy body's centre sits.
Vec3 DummyStartFor(const Transform& sheep);
// A dummy from the pool at the scene root, or none when there is no pool or template, or the
// template makes something that is not a dummy (that copy goes straight back).
DummySheep* TakeDummySheep(const Prefab* dummyTemplate, Vec3 position, Quat rotation);

}  // namespace meadow
