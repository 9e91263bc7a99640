/*
 * Passes wool and coin amounts to their counters and sets the bucket's visibility from the wool
 * counter at start and after each AddWool.
 */
#include "src/player/Shepherd.h"

#include "engine/scene/GameObject.h"
#include "src/game/NumberDisplay.h"

namespace meadow {

void Shepherd::Start() { UpdateWoolBucketVisuals(); }

void Shepherd::AddWool(int amount) {
    if (NumberDisplay* wool = woolDisplay.get()) wool->Add(amount);
    // Reads the counter again, so a refused take leaves the bucket showing.
    UpdateWoolBucketVisuals();
}

void Shepherd::AddCoins(int amount) {
    if (NumberDisplay* coins = coinDisplay.get()) coins->Add(amount);
}

void Shepherd::UpdateWoolBucketVisuals() {
    GameObject* bucket = _woolBucket.get();
    NumberDisplay* wool = woolDisplay.get();
    if (bucket && wool) bucket->SetActive(wool->value() > 0);
}

}  // namespace meadow
