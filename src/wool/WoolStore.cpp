#include "src/wool/WoolStore.h"

#include <cmath>
#include <limits>
#include <string>

#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "src/game/GameStats.h"
#include "src/game/NumberDisplay.h"
#include "src/player/Shepherd.h"
#include "src/wool/RewardFlight.h"

namespace meadow {

namespace {
constexpr float kLockedAlpha = 0.7f;

int WoolOf(Shepherd& shepherd) {
    NumberDisplay* wool = shepherd.woolDisplay.get();
    return wool ? wool->value() : 0;
}
}  // namespace

int WoolStore::Price(int wool, float woolCost) {
    // Rounded to a float before the ceiling: 10 units at 1.1 are 11 coins, where a double
    // product would round up to 12.
    const float product = static_cast<float>(wool) * woolCost;
    const float rounded = std::ceil(product);
    if (!(rounded > 0.f)) return 0;  // also a NaN cost
    if (rounded >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(rounded);
}

bool WoolStore::CanSell(Shepherd& shepard) { return Price(WoolOf(shepard), _woolCost) > 0; }

void WoolStore::Lock() {
    if (!_canvasGroup) return;
    _canvasGroup->alpha = kLockedAlpha;
    _canvasGroup->interactable = false;
}

void WoolStore::ActorEnter(Interactor* actor) {
    Interactable::ActorEnter(actor);
    auto* shepherd = dynamic_cast<Shepherd*>(currentInteractor());
    // Whatever else counts as an interactor carries no wool: it is offered nothing.
    const int wool = shepherd ? WoolOf(*shepherd) : 0;
    if (_coinText) _coinText->SetText(std::to_string(Price(wool, _woolCost)));
    if (_woolText) _woolText->SetText(std::to_string(wool));
    if (shepherd && CanSell(*shepherd)) {
        if (_canvasGroup) {
            _canvasGroup->alpha = 1.f;
            _canvasGroup->interactable = true;
        }
    } else {
        Lock();
    }
}

void WoolStore::OnSellButton() {
    auto* shepherd = dynamic_cast<Shepherd*>(currentInteractor());
    if (!shepherd) return;
    const int amount = Price(WoolOf(*shepherd), _woolCost);
    // A coin counter that cannot take the price would refuse it while the wool still went:
    // the sale does not happen at all then.
    NumberDisplay* coins = shepherd->coinDisplay.get();
    if (amount > 0 && (!coins || coins->value() > std::numeric_limits<int>::max() - amount)) return;

    shepherd->AddCoins(amount);
    GameStats::WoolSold(WoolOf(*shepherd), amount);
    ShowReward(*this, amount, shepherd->transform(), _goldStack, FeedbackType::Coin);
    shepherd->AddWool(-WoolOf(*shepherd));
    if (_coinText) _coinText->SetText("0");
    if (_woolText) _woolText->SetText("0");
    Lock();
}

}  // namespace meadow
