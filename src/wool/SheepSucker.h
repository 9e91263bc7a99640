#pragma once
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "src/wool/FullSheepSearch.h"
#include "engine/scene/Routine.h"

namespace meadow {


class DummySheep;
class ParticleSystem;
class Prefab;
class ShavingMachine;
class Sheep;
class Transform;

// A shearing machine with a swivelling suction tube. Every frame it turns the tube toward the
// nearest full sheep in reach and sucks each one it finds: the sheep hides, a dummy spins into
// the throat, drops into the glass tank with a burst while its wool goes to the shaving
// machine, is shorn there and shot out of the outlet onto the meadow, where the sheep comes
// back. Several sheep may be in transit at once; the wool emitter runs while any is. While the
// shaving machine is full the sucker neither searches nor turns.
class SheepSucker : public Component {
public:
    GameEvent onSheepSuck;  // a dummy reached the throat

    // Set by the scene
    LayerSet _layerMask;  // every collider on these layers belongs to a Sheep
    Ref<Transform> _tubePivot;
    float _rotationSpeed = 0.f;  // interpolation factor per second
    const Prefab* _dummySheepTemplate = nullptr;
    Ref<Transform> _tubeThroat;
    Ref<Transform> _glassTankSpawnPoint;
    Ref<ParticleSystem> _woolParticles;
    Ref<Transform> _sheepShootOutPoint;  // its forward is the direction of the throw
    Ref<ShavingMachine> _shavingMachine;
    Ref<Transform> _defaultLookTarget;

    void Awake() override;
    void Update() override;

    // Dummies between entering the tube and being shot out.
    int dummySheepCount() const { return _dummySheepCount; }
    Transform* lookTarget() const { return _lookTarget.get(); }
    Vec3 lookPosition() const { return _lookPosition; }
    float overlapRadius() const { return _search.radius(); }
    Vec3 overlapPosition() const { return _search.centre(); }

private:
    Transform* NearestFullSheep() const;
    void Look();
    Routine Suck(Ref<Sheep> sheep);
    void Released();

    Ref<Transform> _lookTarget;
    Quat _lerpRotation;
    Vec3 _lookPosition;
    FullSheepSearch _search;
    int _dummySheepCount = 0;
};

}  // namespace meadow
