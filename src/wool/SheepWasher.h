#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/tween/Sequence.h"
#include "src/wool/FullSheepSearch.h"

namespace meadow {


class DummySheep;
class Prefab;
class Rigidbody;
class ShavingMachine;
class Sheep;
class Transform;

// A shearing machine that carries full sheep along a fixed path, at most one every
// `_shaveRate` seconds: a jump onto the start point, a slide to the shaving point where the
// wool bursts off, a slide to the end point and a throw onto the meadow. A dummy makes the
// trip while the sheep is hidden; the wool goes to the shaving machine at the end of the
// path. While the shaving machine is full the washer takes no sheep.
class SheepWasher : public Component {
public:
    // Set by the scene
    LayerSet _layerMask;  // every collider on these layers belongs to a Sheep
    const Prefab* _dummySheepTemplate = nullptr;
    Ref<ShavingMachine> _shavingMachine;
    Ref<Transform> _startPoint;  // also the rotation taken on the way up
    Ref<Transform> _shavePoint;
    Ref<Transform> _endPoint;                            // its forward is the direction of the throw
    const Prefab* _woolBurstParticleTemplate = nullptr;  // carries a PoolObject
    const Prefab* _waterParticleTemplate = nullptr;      // carries a PoolObject
    Ref<Transform> _waterParticlePlace;
    Ref<Transform> _woolParticlePlace;
    float _shaveRate = 0.f;  // least time between two sheep taken; also scales the last slide

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // For scene-driven triggers; the washer itself never plays it.
    void EnableWaterParticles();

    Transform* target() const { return _target.get(); }
    float overlapRadius() const { return _search.radius(); }
    Vec3 overlapPosition() const { return _search.centre(); }
    float lastTimeShaved() const { return _lastTimeShaved; }

private:
    Transform* FindNearestTarget() const;
    void Shave(Sheep& sheep);
    void EnableWoolParticles();
    void PlayBurst(const Prefab* burst, const Ref<Transform>& place, float lifetime);
    // The end of a trip: the wool goes to the machine and the dummy is thrown out.
    void ThrowOut(int slot);

    // One washed sheep's record, shared by the steps of its path; free when it has no dummy.
    struct Trip {
        Ref<DummySheep> dummy;
        Ref<Rigidbody> body;
        Sequence path;
    };
    std::vector<Trip> _trips;

    Ref<Transform> _target;
    FullSheepSearch _search;
    float _lastTimeShaved = 0.f;
};

}  // namespace meadow
