/*
 * Puts a "Run" object into the meadow whose component writes the game's figures into the run
 * report as JSON. Start notes the opening coins and wool in a function-local static, which
 * outlives the component, and registers Write with the report; OnDestroy takes it out again. Write
 * looks the game's parts up afresh in the scene each time and adds the running tally from
 * GameStats. A part that isn't found leaves a default value, so the report keeps the same keys.
 */
#include "scenes/meadow/MeadowRun.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "engine/app/RunReport.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "scenes/autoplay/MeadowAutoplay.h"
#include "src/game/GameStats.h"
#include "src/game/NumberDisplay.h"
#include "src/game/UIManager.h"
#include "src/game/UpgradeableObject.h"
#include "src/grass/GrassField.h"
#include "src/grass/Grid.h"
#include "src/grass/GridManager.h"
#include "src/herd/SheepManager.h"
#include "src/land/House.h"
#include "src/misc/HapticManager.h"
#include "src/player/Shepherd.h"
#include "src/wool/ShavingMachine.h"

namespace meadow {

namespace {

// What the counters held when the run's first meadow was built, so the books can be checked:
// coins = starting coins + earned - spent.
struct Start {
    // Set together with the first values and not cleared afterwards, so a meadow built later in
    // the same process leaves them as they are.
    bool taken = false;
    int coins = 0;
    int wool = 0;
};
Start& RunStart() {
    static Start s;
    return s;
}

// Inactive ones too: the shepherd waits switched off until the load is done.
template <class T>
T* Any(Scene& scene) {
    // With several of a kind the first one found is used; with none the result is null, which the
    // callers test for.
    const std::vector<T*> all = scene.FindObjectsOfType<T>(true);
    return all.empty() ? nullptr : all.front();
}

int ValueOf(const Ref<NumberDisplay>& n) { return n ? n.get()->value() : 0; }

// A moment that has not come is written as null, so it can't be read as one that came at second 0.
nlohmann::json OrNull(const std::optional<double>& v) { return v ? nlohmann::json(*v) : nlohmann::json(nullptr); }

// Writes the game's figures into the run report at quit.
class MeadowReport : public Component {
public:
    void Start() override {
        Shepherd* s = Any<Shepherd>(scene());
        // Without a shepherd nothing is noted and `taken` stays false, which leaves the noting to
        // a later meadow.
        if (!RunStart().taken && s) {
            RunStart() = {true, ValueOf(s->coinDisplay), ValueOf(s->woolDisplay)};
        }
        // The callback holds a plain `this`, so the handle is kept for OnDestroy to remove it
        // before the component is gone.
        _handle = RunReport::Add([this](nlohmann::json& j) { Write(j); });
    }
    void OnDestroy() override {
        if (_handle) RunReport::Remove(_handle);
    }

private:
    void Write(nlohmann::json& j) const {
        Scene& s = scene();
        Shepherd* shepherd = Any<Shepherd>(s);
        House* house = Any<House>(s);
        ShavingMachine* machine = Any<ShavingMachine>(s);
        GrassField* field = Any<GrassField>(s);
        GridManager* grid = Any<GridManager>(s);
        SheepManager* herd = Any<SheepManager>(s);
        HapticManager* haptics = Any<HapticManager>(s);

        j["coins"] = shepherd ? ValueOf(shepherd->coinDisplay) : 0;
        j["wool"] = shepherd ? ValueOf(shepherd->woolDisplay) : 0;
        j["sheep"] = shepherd ? ValueOf(shepherd->sheepDisplay) : 0;
        // The manager's own count, next to the number the sheep counter shows; the two come from
        // different places and can differ.
        j["herd"] = herd ? herd->SheepCount() : 0;
        j["houseLevel"] = house && house->_upgradeable ? house->_upgradeable->level() : 0;
        j["shavingLevel"] = machine && machine->_upgradeable ? machine->_upgradeable->level() : 0;
        const Vec2 land = house ? house->landSize() : Vec2{};
        j["landSize"] = {land.x, land.y};
        j["grassPoints"] = field ? field->vertexCount() : 0;
        // Empty entries in the grid's list are passed over, so this can be less than the length of
        // the list.
        int cells = 0;
        if (grid && grid->grid())
            for (const auto& c : grid->grid()->cells) cells += c ? 1 : 0;
        j["gridCells"] = cells;
        j["machineWool"] = machine ? machine->currentWool() : 0;
        j["machineCapacity"] = machine ? machine->woolCapacity() : 0;
        j["vibrationOn"] = haptics ? haptics->isOn() : true;
        // Which screen the player is on: the title, the day, or the end card.
        UIManager* ui = Any<UIManager>(s);
        const auto shown = [](const Ref<DisplayBase>& d) { return d && d.get()->gameObject().activeInHierarchy(); };
        // The end card is tested first and wins if both panels are showing; with no UIManager the
        // answer is "playing".
        j["gameState"] = ui && shown(ui->endGameMenu) ? "ended" : ui && shown(ui->mainMenu) ? "title" : "playing";
        // Where the shepherd stands: a replay that strays by a step shows here long before it
        // shows in a counter.
        const Vec3 at = shepherd ? shepherd->transform().position() : Vec3{};
        j["shepherdAt"] = {at.x, at.z};

        const GameStats::Tally& t = GameStats::current();
        j["sheepShorn"] = t.sheepShorn;
        j["woolCollected"] = t.woolCollected;
        j["woolSold"] = t.woolSold;
        j["coinsEarned"] = t.coinsEarned;
        j["coinsSpent"] = t.coinsSpent;
        j["sheepBought"] = t.sheepBought;
        j["upgrades"] = t.upgrades;
        j["firstShearSeconds"] = OrNull(t.firstShearSeconds);
        j["firstUpgradeSeconds"] = OrNull(t.firstUpgradeSeconds);
        j["firstPurchaseSeconds"] = OrNull(t.firstPurchaseSeconds);
        j["startingCoins"] = RunStart().coins;
        j["startingWool"] = RunStart().wool;
    }

    int _handle = 0;
};

}  // namespace

void AddMeadowRunParts(Scene& scene, bool autoplay) {
    GameObject* run = scene.CreateObject("Run");
    run->AddComponent<MeadowReport>();
    if (autoplay) run->AddComponent<MeadowAutoplay>();
}

}  // namespace meadow
