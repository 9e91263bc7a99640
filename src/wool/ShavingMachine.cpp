#include "src/wool/ShavingMachine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "src/core/Extensions.h"
#include "src/game/GameStats.h"
#include "src/game/NumberDisplay.h"
#include "src/game/UpgradeableObject.h"
#include "src/player/Shepherd.h"
#include "src/wool/RewardFlight.h"

namespace meadow {

int ShavingMachine::CapacityAt(int minCapacity, int factor, int level) {
    const std::int64_t capacity = static_cast<std::int64_t>(minCapacity) + static_cast<std::int64_t>(level) * factor;
    return static_cast<int>(std::clamp<std::int64_t>(capacity, 0, std::numeric_limits<int>::max()));
}

void ShavingMachine::Awake() {
    if (_upgradeable) {
        _listening = _upgradeable;
        Ref<ShavingMachine> self(this);
        _listener = _upgradeable->onUpgrade.AddListener([self] {
            if (self) self->OnUpgrade();
        });
    }
    OnUpgrade();
    UpdateWoolStack();
    UpdateUI();
}

void ShavingMachine::OnDestroy() {
    if (_listening) _listening->onUpgrade.RemoveListener(_listener);
}

void ShavingMachine::OnUpgrade() {
    const int level = _upgradeable ? _upgradeable->level() : 0;
    _woolCapacity = CapacityAt(_minWoolCapacity, _woolCapacityFactor, level);
    if (_nextUpgradePreview)
        _nextUpgradePreview->SetText("CAPACITY : " + std::to_string(_woolCapacity) + "<color=#00ff00ff> (+" +
                                     std::to_string(_woolCapacityFactor) + ") </color>");
    UpdateUI();
    UpdateWoolStack();
}

void ShavingMachine::UpdateUI() {
    if (_woolDisplayText)
        _woolDisplayText->SetText(std::to_string(_currentWool) + " / " + std::to_string(_woolCapacity));
    if (_fullUpText) _fullUpText->SetActive(_isFull);
}

void ShavingMachine::UpdateWoolStack() {
    if (!_woolStack) return;
    // A machine without capacity (a faulty scene) shows its stack by the full flag alone
    // rather than dividing by zero.
    const float fill = _woolCapacity > 0 ? static_cast<float>(_currentWool) / static_cast<float>(_woolCapacity)
                                         : (_isFull ? 1.f : 0.f);
    const float y = Extensions::Remap(fill, 0.f, 1.f, 0.f, _maxY);
    const Vec3 s = _woolStack->localScale();
    _woolStack->SetLocalScale({s.x, y, s.z});
}

void ShavingMachine::AddWool(float amount) {
    if (std::isnan(amount)) return;
    // The sheep is shorn whether or not the machine has room for its wool.
    GameStats::SheepShorn();
    if (_isFull) return;
    const float capacity = static_cast<float>(_woolCapacity);
    const float v = std::clamp(static_cast<float>(_currentWool) + amount, 0.f, capacity);
    // A capacity near the top of the int range rounds up as a float; it is still the capacity.
    const int whole = v >= capacity ? _woolCapacity : static_cast<int>(v);
    _isFull = whole == _woolCapacity;
    _currentWool = whole;
    UpdateWoolStack();
    UpdateUI();
}

void ShavingMachine::ActorEnter(Interactor* interactor) {
    Interactable::ActorEnter(interactor);
    if (_currentWool < 1) return;
    // Only a shepherd can carry wool away; anything else that counts as an interactor leaves
    // the stack where it is.
    auto* shepherd = dynamic_cast<Shepherd*>(currentInteractor());
    if (!shepherd) return;
    // A wool counter that cannot take the whole amount would refuse it, and the stack would be
    // emptied into nothing: keep it for later instead.
    NumberDisplay* carried = shepherd->woolDisplay.get();
    if (!carried || carried->value() > std::numeric_limits<int>::max() - _currentWool) return;

    shepherd->AddWool(_currentWool);
    GameStats::WoolCollected(_currentWool);
    ShowReward(*this, _currentWool, shepherd->transform(), _woolStack, FeedbackType::Wool);
    _currentWool = 0;
    _isFull = false;
    UpdateUI();
    UpdateWoolStack();
}

}  // namespace meadow
