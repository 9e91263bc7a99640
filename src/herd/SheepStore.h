#pragma once
#include "engine/scene/Ref.h"
#include "src/player/Interactable.h"

namespace meadow {

class CanvasGroup;
class NumberDisplay;
class Text;
class Transform;

// Where the player buys sheep. Walking in refreshes the price and the buy panel; the buy
// button pays from the coin counter and has the herd throw a new sheep in from the spawn
// point. The price follows the herd's size.
class SheepStore : public Interactable {
public:
    // Set by the scene
    int _sheepCost = 0;             // shown until the first entry or purchase
    Ref<CanvasGroup> _canvasGroup;  // may be absent
    Ref<NumberDisplay> _cashSource;
    Ref<Text> _costText;
    Ref<Transform> _sheepSpawnPoint;  // where the throw starts, and its direction

    void Start() override;
    void ActorEnter(Interactor* actor) override;
    // Whether the coins cover the price; dims and locks the buy panel when they do not.
    bool CanBuy();
    void OnSheepBuyButton();

    int sheepCost() const { return _sheepCost; }

private:
    void ShowCost();
    void RefreshCost();
};

}  // namespace meadow
