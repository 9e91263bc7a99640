#pragma once
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/tween/Tween.h"

namespace meadow {

class Image;
class NumberDisplay;
class SheepManager;
class Transform;
class UpgradeableObject;
struct MeadowMenus;

// A ring round the coin counter's icon that fills as the coins near the cheapest thing on
// offer (the next sheep, the next level of the house or of the shaving machine), and beats,
// full, once it can be bought. Prices are read from the stores every frame, so it follows a
// purchase, a price rise and a level that has reached its top.
class PurchaseRing : public Component {
public:
    // Set by the scene
    Ref<NumberDisplay> coins;
    Ref<Image> fill;
    Ref<Transform> beat;  // what beats while the purchase is affordable
    Ref<SheepManager> herd;
    std::vector<Ref<UpgradeableObject>> upgrades;
    // The ring catches up with the coins at this share of the way a second.
    float catchUp = 6.f;

    // The lowest price on offer; false when nothing is for sale.
    bool CheapestPrice(int& price) const;
    // How far `coins` go towards `price`, from 0 to 1 (a free purchase is already there).
    static float Fraction(int coins, int price);
    // What the ring fills towards now (0 with nothing on offer).
    float fraction() const { return _target; }
    bool affordable() const { return _affordable; }
    bool beating() const { return _beat.active(); }

    void Start() override;
    void Update() override;

private:
    void Measure();
    float _target = 0.f;
    float _shown = 0.f;
    bool _affordable = false;
    Tween _beat;
};

// Puts the ring on the coin counter and ties it to the stores and upgrades already built.
PurchaseRing* BuildPurchaseRing(MeadowMenus& menus);

} // namespace meadow
