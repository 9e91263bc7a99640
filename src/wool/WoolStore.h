#pragma once
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "src/feedback/FeedbackType.h"
#include "src/player/Interactable.h"

namespace meadow {

class CanvasGroup;
class Shepherd;
class Text;
class Transform;

// Where the shepherd sells all the wool he carries. Walking in shows the wool on offer and its
// price and unlocks the sell panel when the price is above zero; the sell button turns the
// whole load into coins. The panel is only refreshed on entry and after a sale.
class WoolStore : public Interactable {
public:
    // Set by the scene
    Ref<Text> _woolText;
    Ref<Text> _coinText;
    float _woolCost = 0.f;  // coins per unit of wool
    Ref<CanvasGroup> _canvasGroup;
    Ref<Transform> _goldStack;  // the flying coins start here

    void ActorEnter(Interactor* actor) override;
    // Bound to the sell button.
    void OnSellButton();

    // Coins for `wool` units: the product taken in single precision, then rounded up, and held
    // between 0 and the largest 32-bit value.
    static int Price(int wool, float woolCost);

private:
    bool CanSell(Shepherd& shepard);
    void Lock();
};

}  // namespace meadow
