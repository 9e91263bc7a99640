#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace meadow {

class GameObject;
class House;
class SheepStore;
class ShavingMachine;
class SheepSucker;
class Shepherd;
class WoolStore;

// Shows a first-time player the loop with an arrow on the grass beside the shepherd that
// points to the next useful place: standing grass for the herd, then the sucker, the shaving
// machine to collect, the wool store to sell, and a store to spend at. Each step ends the
// first time the player does it and the arrow goes for good after the first purchase or
// upgrade; a save that has already bought or upgraded something shows no arrow at all.
class MeadowGuide : public Component {
public:
    enum class Step { Graze, Sucker, Collect, Sell, Spend, Done };

    // Set by the scene
    Ref<Shepherd> shepherd;
    Ref<GameObject> arrow;
    Ref<SheepSucker> sucker;
    Ref<ShavingMachine> machine;
    Ref<WoolStore> woolStore;
    Ref<SheepStore> sheepStore;
    Ref<House> house;
    int startingSheep = 0;
    // The arrow stands this far from the shepherd and hides within `near` of the place.
    float reach = 1.8f;
    float near = 2.2f;

    Step step() const { return _step; }
    // Where the arrow points now, if anywhere.
    bool target(Vec3& out) const;

    void Start() override;
    void Update() override;

private:
    void Advance();
    bool ScreenIsUp() const;
    bool GrassTarget(Vec3 from, Vec3& out) const;
    Step _step = Step::Graze;
    Vec3 _grass;
    bool _hasGrass = false;
    float _clock = 0.f;
};

}  // namespace meadow
