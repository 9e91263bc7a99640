#pragma once
#include <limits>
#include <string>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace meadow {

class CanvasGroup;
class NumberDisplay;
class Text;

// A building's saved level with a linear upgrade price, shown on the building's own UI and
// dimmed while the coins fall short. The building listens to onUpgrade and applies the level.
class UpgradeableObject : public Component {
public:
    // Set by the scene
    int _minUpgradeCost = 0;
    int _upgradeCostFactor = 0;
    Ref<CanvasGroup> _canvasGroup;  // may be absent: no dimming then
    Ref<Text> _costText;
    Ref<NumberDisplay> _cashSource;
    Ref<Text> _levelTxt;
    std::string _saveName;
    // The highest level there is: upgrades stop there, and a higher saved level is played as
    // this one, said once, and left in the save until the level next changes.
    int _maxLevel = std::numeric_limits<int>::max();

    // While set, TryUpgrade does nothing at all (the house sets it while the land grows).
    bool forceNoUpgrade = false;
    // Raised after a successful upgrade, once coins, level, price and labels are all new.
    GameEvent onUpgrade;

    int currentUpgradeCost() const { return _currentUpgradeCost; }
    // Reading loads first; writing only sets the level (no save, no price, no labels).
    int level();
    void level(int v) { _level = v; }

    void Load();
    void Save();
    // An object not loaded yet takes the given level rather than reading its key.
    void SetLevel(int level);
    void UpdateUI();
    // Also dims and locks the UI, or brightens and unlocks it, to match.
    bool CanUpgrade();
    void TryUpgrade();

    bool isLoaded() const { return _isLoaded; }

    void Awake() override;
    void OnEnable() override;
    void Start() override;

    // min + level * factor, worked out in 64 bits and held between 0 and the largest 32-bit
    // value, so no tuning or saved level can wrap it into a gift of coins.
    static int PriceAt(int minCost, int factor, int level);

private:
    bool _isLoaded = false;
    bool _aboveCeiling = false;
    int _level = 0;
    int _currentUpgradeCost = 0;
};

} // namespace meadow
