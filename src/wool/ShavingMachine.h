#pragma once
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "src/feedback/FeedbackType.h"
#include "src/player/Interactable.h"

namespace meadow {

class GameObject;
class Text;
class Transform;
class UpgradeableObject;

// Where the shearing machines put the wool they take off. It holds whole units up to a
// capacity that grows with its level, shows the amount as a number and as the height of a
// wool stack, and once an addition fills it exactly it is full: it refuses wool, and the
// machines feeding it pause, until the shepherd walks in and takes everything. The amount is
// not saved; every run starts empty.
class ShavingMachine : public Interactable {
public:
    // Set by the scene
    int _minWoolCapacity = 0;
    int _woolCapacityFactor = 0;
    Ref<Text> _nextUpgradePreview;
    Ref<Transform> _woolStack;  // its local y scale shows the fill; the icons fly from it
    Ref<Text> _woolDisplayText;
    float _maxY = 4.f;
    Ref<GameObject> _fullUpText;
    Ref<UpgradeableObject> _upgradeable;

    // Each addition loses its fraction; nothing is taken while full.
    void AddWool(float amount);
    void OnUpgrade();
    void ActorEnter(Interactor* interactor) override;

    int currentWool() const { return _currentWool; }
    bool isFull() const { return _isFull; }
    int woolCapacity() const { return _woolCapacity; }

    // min + level * factor, worked out in 64 bits and held between 0 and the largest 32-bit
    // value, so a saved level can never wrap the capacity round to a negative one.
    static int CapacityAt(int minCapacity, int factor, int level);

    void Awake() override;
    void OnDestroy() override;

private:
    void UpdateWoolStack();
    void UpdateUI();

    int _woolCapacity = 0;
    int _currentWool = 0;
    bool _isFull = false;
    Ref<UpgradeableObject> _listening;
    int _listener = 0;
};

}  // namespace meadow
