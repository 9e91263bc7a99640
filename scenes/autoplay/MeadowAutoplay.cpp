#include "scenes/autoplay/MeadowAutoplay.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/input/ScriptedInput.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "src/core/DisplayBase.h"
#include "src/game/NumberDisplay.h"
#include "src/game/UIManager.h"
#include "src/game/UpgradeableObject.h"
#include "src/grass/Cell.h"
#include "src/grass/GrassField.h"
#include "src/grass/Grid.h"
#include "src/grass/GridManager.h"
#include "src/herd/Sheep.h"
#include "src/herd/SheepManager.h"
#include "src/herd/SheepStore.h"
#include "src/land/House.h"
#include "src/misc/HapticManager.h"
#include "src/player/Shepherd.h"
#include "src/wool/ShavingMachine.h"
#include "src/wool/SheepSucker.h"
#include "src/wool/WoolStore.h"

namespace meadow {

namespace {
// Where the steering finger rests: the middle of a phone-shaped screen, clear of the top bar
// and of the building panels at the foot.
constexpr float kPushPixels = 60.f;
// Grass near the buildings' zones is left alone, so grazing never wanders into a panel.
constexpr float kZoneEdgeZ = -4.5f;
constexpr int kDeliverPatience = 60 * 15;
constexpr int kDeliverCooldown = 60 * 6;
constexpr int kZonePatience = 60 * 3;
constexpr float kLagMetres = 5.f;
constexpr int kMostWaitPerTarget = 60 * 3;
constexpr float kFenceMargin = 1.2f;
// A finger rests on a button for a tenth of a second or more before it lifts.
constexpr int kTapFrames = 7;

Button* ButtonUnder(const Ref<CanvasGroup>& group) {
    return group ? group->gameObject().GetComponentInChildren<Button>(true) : nullptr;
}

Vec2 Flat(Vec3 v) { return {v.x, v.z}; }
}  // namespace

MeadowAutoplay::MeadowAutoplay() : _script(std::make_unique<ScriptedInput>()) {}
MeadowAutoplay::~MeadowAutoplay() = default;

void MeadowAutoplay::Start() {
    Scene& s = scene();
    _machine = s.FindFirstObjectOfType<ShavingMachine>();
    _woolStore = s.FindFirstObjectOfType<WoolStore>();
    _sheepStore = s.FindFirstObjectOfType<SheepStore>();
    _house = s.FindFirstObjectOfType<House>();
    if (_house) _houseUpgrade = _house->_upgradeable;
    if (_machine) _machineUpgrade = _machine->_upgradeable;
    if (_woolStore) _sellButton = ButtonUnder(_woolStore->_canvasGroup);
    if (_sheepStore) _buySheepButton = ButtonUnder(_sheepStore->_canvasGroup);
    if (_houseUpgrade) _houseButton = ButtonUnder(_houseUpgrade->_canvasGroup);
    if (_machineUpgrade) _machineButton = ButtonUnder(_machineUpgrade->_canvasGroup);
    if (auto* h = s.FindFirstObjectOfType<HapticManager>())
        if (GameObject* icon = h->_onIcon.get())
            if (Transform* parent = icon->transform().parent())
                _vibrationButton = parent->gameObject().GetComponent<Button>();
}

Vec3 MeadowAutoplay::Shepherd() const { return _shepherd ? _shepherd->transform().position() : Vec3::zero(); }

int MeadowAutoplay::Coins() const {
    NumberDisplay* c = _shepherd ? _shepherd->coinDisplay.get() : nullptr;
    return c ? c->value() : 0;
}

int MeadowAutoplay::Carried() const {
    NumberDisplay* w = _shepherd ? _shepherd->woolDisplay.get() : nullptr;
    return w ? w->value() : 0;
}

int MeadowAutoplay::PriceOf(Item item) const {
    constexpr int kNever = std::numeric_limits<int>::max();
    switch (item) {
        case Item::Sheep: {
            SheepManager* herd = scene().FindFirstObjectOfType<SheepManager>();
            return herd && _buySheepButton ? herd->SheepCostCount() : kNever;
        }
        case Item::House:
            // Upgrades wait while the land is still growing from the last one.
            return _houseUpgrade && _houseButton && !_houseUpgrade->forceNoUpgrade ? _houseUpgrade->currentUpgradeCost()
                                                                                   : kNever;
        case Item::ShavingMachine:
            return _machineUpgrade && _machineButton ? _machineUpgrade->currentUpgradeCost() : kNever;
        case Item::None:
            break;
    }
    return kNever;
}

MeadowAutoplay::Item MeadowAutoplay::Cheapest(int& price) const {
    Item best = Item::None;
    price = std::numeric_limits<int>::max();
    // On a tie the upgrades come first: they pay for everything after them.
    for (Item item : {Item::ShavingMachine, Item::House, Item::Sheep}) {
        const int p = PriceOf(item);
        if (p < price) {
            price = p;
            best = item;
        }
    }
    return best;
}

bool MeadowAutoplay::AnyFullSheep() const {
    SheepManager* herd = scene().FindFirstObjectOfType<SheepManager>();
    if (!herd) return false;
    for (const Ref<Sheep>& s : herd->sheep())
        if (s && s->gameObject().activeInHierarchy() && s->isFull()) return true;
    return false;
}

// The share of the visible sheep that are well behind where they are walking to.
float MeadowAutoplay::HerdLag() const {
    SheepManager* herd = scene().FindFirstObjectOfType<SheepManager>();
    if (!herd) return 0.f;
    int behind = 0;
    int n = 0;
    for (const Ref<Sheep>& s : herd->sheep()) {
        if (!s || !s->gameObject().activeInHierarchy()) continue;
        const Transform* target = s->interestTarget();
        if (!target) continue;
        behind += (Flat(s->transform().position()) - Flat(target->position())).magnitude() > kLagMetres ? 1 : 0;
        ++n;
    }
    return n > 0 ? static_cast<float>(behind) / static_cast<float>(n) : 0.f;
}

// A spot inside the meadow well within the sucker's reach, so the herd behind the shepherd
// stands inside it too.
Vec3 MeadowAutoplay::DeliverPoint() const {
    SheepSucker* sucker = scene().FindFirstObjectOfType<SheepSucker>();
    if (!sucker) return _machine ? _machine->transform().position() + Vec3(0.f, 0.f, -2.f) : Shepherd();
    const Vec3 at = sucker->transform().position();
    return {at.x, 0.f, std::min(at.z - 5.5f, kZoneEdgeZ + 1.f)};
}

void MeadowAutoplay::Steer(Vec2 dir) {
    const Vec2 rest{static_cast<float>(Screen::width()) * 0.5f, static_cast<float>(Screen::height()) * 0.5f};
    const int f = _script->frame();
    if (!_down) {
        _script->PointerDown(f, rest);
        _down = true;
        return;
    }
    _script->PointerMove(f, rest + dir.normalized() * kPushPixels);
}

void MeadowAutoplay::Lift() {
    if (!_down) return;
    _script->PointerUp(_script->frame());
    _down = false;
    _busyUntil = _script->frame() + 1;
}

void MeadowAutoplay::Tap(Vec2 screenPoint) {
    Lift();
    const int f = std::max(_script->frame(), _busyUntil);
    _script->PointerDown(f, screenPoint);
    _script->PointerUp(f + kTapFrames, screenPoint);
    _busyUntil = f + kTapFrames + 5;
}

bool MeadowAutoplay::WalkTo(Vec3 target, float near) {
    const Vec2 to = Flat(target) - Flat(Shepherd());
    if (to.magnitude() < near) {
        Lift();
        return true;
    }
    _heading = to.normalized();
    Steer(_heading);
    return false;
}

void MeadowAutoplay::Update() {
    if (!_shepherd) {
        if (auto* s = scene().FindFirstObjectOfType<meadow::Shepherd>()) _shepherd = s;
        if (!_shepherd) return;
    }
    // The shepherd stays off until the load behind the fade is done.
    if (!_shepherd->gameObject().activeInHierarchy()) return;
    if (_script->frame() < _busyUntil) return;

    UIManager* ui = scene().FindFirstObjectOfType<UIManager>();
    if (ui && ui->mainMenu && ui->mainMenu->gameObject().activeSelf()) {
        // The title goes at the first touch, anywhere.
        Tap({static_cast<float>(Screen::width()) * 0.5f, static_cast<float>(Screen::height()) * 0.35f});
        return;
    }
    if (ui && ui->endGameMenu && ui->endGameMenu->gameObject().activeInHierarchy()) {
        // A day that ended is played again.
        // The card's button, not the shade under it that only keeps touches off the meadow
        // (a tap on the shade is heard, so it has listeners too).
        std::vector<Button*> buttons;
        ui->endGameMenu->gameObject().GetComponentsInChildren<Button>(buttons);
        for (Button* again : buttons)
            if (again->gameObject().name != "Shade" && again->onClick.listenerCount() > 0) {
                Tap(RectTransform::Of(again->gameObject()).screenRect().center());
                break;
            }
        return;
    }
    if (!_vibrationDone && _vibrationButton && _vibrationButton->gameObject().activeInHierarchy()) {
        _vibrationDone = true;
        Tap(RectTransform::Of(_vibrationButton->gameObject()).screenRect().center());
        return;
    }
    Decide();
}

void MeadowAutoplay::Decide() {
    if (_deliverCooldown > 0) --_deliverCooldown;
    int price = 0;
    const Item cheapest = Cheapest(price);
    const int coins = Coins();
    const int carried = Carried();
    const float woolCost = _woolStore ? _woolStore->_woolCost : 0.f;
    const int machineWool = _machine ? _machine->currentWool() : 0;
    const auto worth = [&](int wool) { return static_cast<long long>(coins) + WoolStore::Price(wool, woolCost); };

    Task next = Task::Graze;
    if (cheapest != Item::None && coins >= price) {
        next = Task::Buy;
    } else if (carried > 0 && worth(carried) >= price) {
        next = Task::Sell;
    } else if (machineWool > 0 && (_machine->isFull() || worth(carried + machineWool) >= price)) {
        next = Task::Collect;
    } else if (_deliverCooldown == 0 && AnyFullSheep()) {
        next = Task::Deliver;
    }
    if (next != _task) {
        _task = next;
        _taskFrames = 0;
        _zoneFrames = 0;
        _hasGrazeTarget = false;
    }
    ++_taskFrames;

    switch (_task) {
        case Task::Begin:
        case Task::Graze:
            Graze();
            break;
        case Task::Deliver:
            Deliver();
            break;
        case Task::Collect:
            // Walking in is all it takes.
            if (_machine) WalkTo(_machine->transform().position(), 0.5f);
            break;
        case Task::Sell:
            AtZone(_woolStore.get(), _sellButton.get());
            break;
        case Task::Buy: {
            if (cheapest == Item::Sheep)
                AtZone(_sheepStore.get(), _buySheepButton.get());
            else if (cheapest == Item::House)
                AtZone(_house.get(), _houseButton.get());
            else
                AtZone(_machine.get(), _machineButton.get());
            break;
        }
    }
}

void MeadowAutoplay::AtZone(const Interactable* zone, Button* button) {
    if (!zone || !button) return;
    if (!WalkTo(zone->transform().position(), 0.5f)) return;
    // The panel shows once the zone has seen him; its button lights up when it can be used.
    if (button->gameObject().activeInHierarchy() && button->IsInteractable()) {
        Tap(RectTransform::Of(button->gameObject()).screenRect().center());
        _zoneFrames = 0;
        return;
    }
    if (++_zoneFrames > kZonePatience) {
        // Something keeps the button dark: step out and come back, which refreshes the panel.
        _zoneFrames = 0;
        Steer({0.f, -1.f});
        _busyUntil = _script->frame() + 30;
    }
}

void MeadowAutoplay::Deliver() {
    if (_taskFrames > kDeliverPatience) {
        // A full sheep that cannot be brought in (stuck behind the others) is left for later.
        _deliverCooldown = kDeliverCooldown;
        return;
    }
    WalkTo(DeliverPoint(), 0.6f);
}

void MeadowAutoplay::Graze() {
    // The herd walks slower than the shepherd: wait for it rather than lose it.
    if (_waitFrames > 0) {
        --_waitFrames;
        Lift();
        return;
    }
    // ... but not for a straggler, nor for ever.
    if (HerdLag() > 0.5f && _waitedFrames < kMostWaitPerTarget) {
        _waitFrames = 30;
        _waitedFrames += 30;
        Lift();
        return;
    }
    GridManager* grid = scene().FindFirstObjectOfType<GridManager>();
    const Grid* g = grid ? grid->grid() : nullptr;
    const Vec3 at = Shepherd();
    // Cells along the fence lie partly outside where the shepherd can walk.
    GrassField* field = scene().FindFirstObjectOfType<GrassField>();
    const Vec2 centre = field ? Flat(field->center()) : Vec2{};
    const Vec2 reach = field ? field->size() * 0.5f - Vec2{kFenceMargin, kFenceMargin} : Vec2{1e6f, 1e6f};
    auto standing = [&](const Cell& c) {
        return c.enabled && !c.grassIndices.empty() && c.center.z < kZoneEdgeZ &&
               std::abs(c.center.x - centre.x) < reach.x && std::abs(c.center.z - centre.y) < reach.y;
    };
    const bool tooLong = ++_grazeFrames > 60 * 6;
    // A target not reached in that time is somewhere he cannot get to: look the other way.
    if (tooLong && _hasGrazeTarget) _heading = -_heading;
    bool pick = !_hasGrazeTarget || tooLong || (Flat(_grazeTarget) - Flat(at)).magnitude() < 1.f;
    if (!pick && g) {
        // Re-aim once the grass ahead has been eaten.
        const auto& cell = g->GetCell(_grazeTarget);
        pick = !cell || !standing(*cell);
    }
    if (pick && g) {
        float best = std::numeric_limits<float>::max();
        for (const auto& cell : g->cells) {
            if (!cell || !standing(*cell)) continue;
            const Vec2 to = Flat(cell->center) - Flat(at);
            const float d = to.magnitude();
            if (d < 3.f) continue;
            // Near, and ahead rather than behind, so the herd sweeps on instead of turning back
            // onto what it just ate.
            const float score = d - 3.f * Vec2::Dot(to / d, _heading);
            if (score < best) {
                best = score;
                _grazeTarget = cell->center;
            }
        }
        _hasGrazeTarget = best < std::numeric_limits<float>::max();
        _grazeFrames = 0;
        _waitedFrames = 0;
    }
    if (!_hasGrazeTarget) {
        Lift();
        return;
    }
    WalkTo(_grazeTarget, 0.5f);
}

}  // namespace meadow
