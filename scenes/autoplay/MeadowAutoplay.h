#pragma once
#include <memory>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace meadow {

class Button;
class House;
class Interactable;
class ScriptedInput;
class ShavingMachine;
class SheepStore;
class Shepherd;
class UpgradeableObject;
class WoolStore;

// A built-in player. It looks at the game (where the shepherd, the herd and the grass are,
// what the counters, the machine and the prices say) and plays only through the touch screen:
// a finger held on the screen and pushed the way to go, and taps on the buttons, fed to the
// engine's input exactly as a real finger's events. It never changes the game's state itself.
// It leads the herd over standing grass, brings full sheep to the sucker, empties the shaving
// machine, sells the wool, buys sheep and upgrades whenever the coins cover the cheapest of
// them, and flips the vibration switch once.
class MeadowAutoplay : public Component {
public:
    MeadowAutoplay();
    ~MeadowAutoplay() override;

    void Start() override;
    void Update() override;

    enum class Task { Begin, Graze, Deliver, Collect, Sell, Buy };
    Task task() const { return _task; }

private:
    enum class Item { None, Sheep, House, ShavingMachine };

    void Decide();
    // Steering: the finger goes down at the middle of the screen and is pushed toward `dir`.
    void Steer(Vec2 dir);
    void Lift();
    // Down on the next free frame and up again over 0.1 s later, as a finger taps.
    void Tap(Vec2 screenPoint);
    // Walks to `target`; true once there (the finger is lifted then).
    bool WalkTo(Vec3 target, float near);
    void Graze();
    void Deliver();
    void AtZone(const Interactable* zone, Button* button);

    Vec3 Shepherd() const;
    int Coins() const;
    int Carried() const;
    int PriceOf(Item item) const;
    Item Cheapest(int& price) const;
    bool AnyFullSheep() const;
    float HerdLag() const;
    Vec3 DeliverPoint() const;

    std::unique_ptr<ScriptedInput> _script;
    Task _task = Task::Begin;
    bool _down = false;
    int _busyUntil = 0;  // script frame before which nothing new is played
    int _taskFrames = 0;
    int _zoneFrames = 0;
    int _deliverCooldown = 0;
    int _waitFrames = 0;
    int _waitedFrames = 0;
    bool _vibrationDone = false;
    Vec2 _heading{0.f, -1.f};
    Vec3 _grazeTarget;
    bool _hasGrazeTarget = false;
    int _grazeFrames = 0;

    Ref<meadow::Shepherd> _shepherd;
    Ref<ShavingMachine> _machine;
    Ref<WoolStore> _woolStore;
    Ref<SheepStore> _sheepStore;
    Ref<House> _house;
    Ref<UpgradeableObject> _houseUpgrade;
    Ref<UpgradeableObject> _machineUpgrade;
    Ref<Button> _sellButton;
    Ref<Button> _buySheepButton;
    Ref<Button> _houseButton;
    Ref<Button> _machineButton;
    Ref<Button> _vibrationButton;
};

}  // namespace meadow
