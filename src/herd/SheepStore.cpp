/*
 * Sells sheep for coins at the price cached in _sheepCost, which the label shows, CanBuy compares
 * with the balance and a purchase charges. Entering the zone and buying both end in the same
 * order: read the price from the herd, write it to the label, then set the panel from the balance.
 */
#include "src/herd/SheepStore.h"

#include <string>

#include "engine/scene/Transform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "src/feedback/FeedbackManager.h"
#include "src/game/GameStats.h"
#include "src/game/NumberDisplay.h"
#include "src/herd/SheepManager.h"

namespace meadow {

namespace {
constexpr float kDimmedAlpha = 0.8f;
}  // namespace

// Runs once every object of the scene is awake, so the herd manager can be found. The label
// keeps the scene's number until the first entry or purchase.
void SheepStore::Start() {
    ShowCost();
    RefreshCost();
}

void SheepStore::ActorEnter(Interactor* actor) {
    Interactable::ActorEnter(actor);
    RefreshCost();
    ShowCost();
    CanBuy();
}

bool SheepStore::CanBuy() {
    // Without a coin counter nothing can be bought, and the panel keeps the look it had.
    if (!_cashSource) return false;
    const bool affordable = _cashSource->value() >= _sheepCost;
    if (!_canvasGroup) return affordable;
    _canvasGroup->alpha = affordable ? 1.f : kDimmedAlpha;
    _canvasGroup->interactable = affordable;
    return affordable;
}

void SheepStore::OnSheepBuyButton() {
    if (!CanBuy()) return;
    SheepManager* herd = SheepManager::instance();
    if (!herd || !_sheepSpawnPoint || herd->SheepCount() >= herd->_maxSheep) return;
    // The refusals all come before this payment, and CanBuy has already shown that the counter
    // exists. AddSheep changes the herd size, so the cached price is read again afterwards.
    _cashSource->Add(-_sheepCost);
    GameStats::SheepBought(_sheepCost);
    herd->AddSheep(1, _sheepSpawnPoint->position(), _sheepSpawnPoint->forward(), true);
    if (FeedbackManager* feedback = FeedbackManager::instance())
        feedback->CreateFloatingTextFeedBack(1, &transform(), FeedbackType::Sheep);
    RefreshCost();
    ShowCost();
    CanBuy();
}

void SheepStore::ShowCost() {
    if (_costText) _costText->SetText(std::to_string(_sheepCost));
}

void SheepStore::RefreshCost() {
    if (SheepManager* herd = SheepManager::instance()) _sheepCost = herd->SheepCostCount();
}

}  // namespace meadow
