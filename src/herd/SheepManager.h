#pragma once
#include <climits>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/scene/Ref.h"
#include "src/core/Singleton.h"
#include "src/game/LoadTargets.h"

namespace meadow {

class Prefab;
class Sheep;
class Transform;

// Makes every sheep of the game, as children of its own object, and prices the next one. The
// load places the saved herd at once; a sheep bought in the store is thrown in as a shorn
// dummy and appears, hungry, where the dummy lands. After each call the herd size is written
// to the shepherd's sheep counter, which is how the herd outlives a restart.
class SheepManager : public Singleton<SheepManager>, public HerdSpawner {
public:
    // Set by the scene
    const Prefab* _sheepTemplate = nullptr;
    const Prefab* _dummySheepTemplate = nullptr;
    Ref<Transform> _sheepDefaultInterestTarget;
    int _sheepInitCost = 3;
    float _sheepCostUpdeatePercent = 0.5f;
    // The largest herd: AddSheep makes no sheep past it, and the sheep store sells none.
    int _maxSheep = INT_MAX;

    GameEvent onSheepAdd;  // once for every sheep made

    // Every sheep made, in order; hidden sheep stay listed and the list never shrinks.
    std::vector<Ref<Sheep>>& sheep() { return _sheep; }
    const std::vector<Ref<Sheep>>& sheep() const { return _sheep; }

    void AddSheep(int quantity, Vec3 position, Vec3 forward, bool spawnDummy) override;
    int SheepCount() const override { return static_cast<int>(_sheep.size()); }
    // The price of the next sheep.
    int SheepCostCount() const;

private:
    void ThrowIn(Sheep& s, Vec3 position, Vec3 forward);

    std::vector<Ref<Sheep>> _sheep;
};

}  // namespace meadow
