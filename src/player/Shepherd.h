#pragma once
#include "engine/scene/Ref.h"
#include "src/game/LoadTargets.h"
#include "src/player/Interactor.h"

namespace meadow {

class GameObject;
class NumberDisplay;

// The player character as the rest of the game sees it: what the zones react to, the owner
// of the coin, wool and sheep counters, and the bucket that shows wool is being carried.
class Shepherd : public Interactor, public HerdOwner {
public:
    // Set by the scene
    Ref<NumberDisplay> coinDisplay;
    Ref<NumberDisplay> woolDisplay;
    Ref<NumberDisplay> sheepDisplay;
    Ref<GameObject> _woolBucket;

    void Start() override;

    // Signed; a take larger than the wool carried is refused by the counter.
    void AddWool(int amount);
    void AddCoins(int amount);
    void UpdateWoolBucketVisuals();

    NumberDisplay* SheepCounter() const override { return sheepDisplay.get(); }
};

}  // namespace meadow
