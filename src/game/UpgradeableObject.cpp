/*
 * Sells levels of an upgrade for coins and saves the level reached. The price is never saved: Load
 * and SetLevel each work it out from the level. Refreshing the labels also rechecks the coins,
 * which sets how the button looks and whether it takes input.
 */
#include "src/game/UpgradeableObject.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/app/Services.h"
#include "engine/core/Log.h"
#include "engine/save/SaveStore.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "src/game/GameStats.h"
#include "src/game/NumberDisplay.h"

namespace meadow {

namespace {
constexpr float kUnaffordableAlpha = 0.8f;
}

int UpgradeableObject::PriceAt(int minCost, int factor, int level) {
    // With a minimum of 100 and a factor of 50, level 2 costs 200. The 64-bit sum lets the clamp
    // catch a price beyond int.
    const std::int64_t price = static_cast<std::int64_t>(minCost) + static_cast<std::int64_t>(level) * factor;
    return static_cast<int>(std::clamp<std::int64_t>(price, 0, std::numeric_limits<int>::max()));
}

void UpgradeableObject::Awake() {
    if (!_isLoaded) Load();
}

void UpgradeableObject::OnEnable() { CanUpgrade(); }

void UpgradeableObject::Start() { CanUpgrade(); }

int UpgradeableObject::level() {
    if (!_isLoaded) Load();
    return _level;
}

void UpgradeableObject::Load() {
    // Marked first, since Save, UpdateUI and CanUpgrade all load when this is unset.
    _isLoaded = true;
    _level = Services::save().GetInt(_saveName, 0);
    if (_level < 0) {
        Log::Diag("save key \"" + _saveName + "\" holds the upgrade level " + std::to_string(_level) +
                  ", below 0; starting from level 0");
        // Unlike a level above the maximum, this correction is written to the save by the call
        // below.
        _level = 0;
    }
    if (_level > _maxLevel) {
        Log::Diag("save key \"" + _saveName + "\" holds the upgrade level " + std::to_string(_level) +
                  ", more than the game holds; playing with " + std::to_string(_maxLevel) +
                  " (the saved value stays until it changes)");
        _level = _maxLevel;
        _aboveCeiling = true;
    }
    _currentUpgradeCost = PriceAt(_minUpgradeCost, _upgradeCostFactor, _level);
    Save();
    UpdateUI();
}

void UpgradeableObject::Save() {
    if (!_isLoaded) Load();
    if (_aboveCeiling) return;
    Services::save().SetInt(_saveName, _level);
}

void UpgradeableObject::SetLevel(int level) {
    _isLoaded = true;
    // Setting the capped level again leaves the larger saved one untouched.
    if (_aboveCeiling && level == _level) {
        UpdateUI();
        return;
    }
    _aboveCeiling = false;
    _level = level;
    _currentUpgradeCost = PriceAt(_minUpgradeCost, _upgradeCostFactor, level);
    Services::save().SetInt(_saveName, _level);
    UpdateUI();
}

void UpgradeableObject::UpdateUI() {
    if (!_isLoaded) Load();
    // Levels count from 0 but are shown from 1, so level 0 reads "LEVEL 1".
    if (_levelTxt) _levelTxt->SetText("LEVEL " + std::to_string(static_cast<std::int64_t>(_level) + 1));
    if (_costText) _costText->SetText(std::to_string(_currentUpgradeCost));
    CanUpgrade();
}

bool UpgradeableObject::CanUpgrade() {
    // An unloaded object would otherwise weigh the coins against a price of 0.
    if (!_isLoaded) Load();
    // Without a cash source nothing is affordable, so TryUpgrade can use the pointer once this has
    // passed.
    const bool affordable = _cashSource && _cashSource->value() >= _currentUpgradeCost;
    if (_canvasGroup) {
        _canvasGroup->alpha = affordable ? 1.f : kUnaffordableAlpha;
        _canvasGroup->interactable = affordable;
        _canvasGroup->blocksRaycasts = affordable;
    }
    return affordable;
}

void UpgradeableObject::TryUpgrade() {
    if (forceNoUpgrade) return;
    if (!CanUpgrade()) return;
    const int next = level();
    if (next >= _maxLevel) return;
    // Payment and tally come before SetLevel, which replaces the cost with the next level's price.
    // At 100 plus 50 a level, going from level 0 to 1 takes 100, and the cost then becomes 150.
    _cashSource->Add(-_currentUpgradeCost);
    GameStats::Upgraded(_currentUpgradeCost);
    SetLevel(next + 1);
    CanUpgrade();
    // Raised last, so listeners find the new level and price already in place.
    onUpgrade.Invoke();
}

} // namespace meadow
