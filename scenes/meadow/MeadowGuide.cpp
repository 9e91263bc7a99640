#include "scenes/meadow/MeadowGuide.h"

#include <cmath>
#include <limits>

#include "engine/core/PortableMath.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "src/core/DisplayBase.h"
#include "src/game/GameStats.h"
#include "src/game/NumberDisplay.h"
#include "src/game/UIManager.h"
#include "src/game/UpgradeableObject.h"
#include "src/grass/Cell.h"
#include "src/grass/Grid.h"
#include "src/grass/GridManager.h"
#include "src/herd/Sheep.h"
#include "src/herd/SheepManager.h"
#include "src/herd/SheepStore.h"
#include "src/land/House.h"
#include "src/player/Shepherd.h"
#include "src/wool/ShavingMachine.h"
#include "src/wool/SheepSucker.h"
#include "src/wool/WoolStore.h"

namespace meadow {

namespace {
Vec2 Flat(Vec3 v) { return {v.x, v.z}; }
int LevelOf(const Ref<UpgradeableObject>& u) { return u ? u.get()->level() : 0; }
// Grass this near the buildings' row is left alone: the herd would wander onto the pads.
constexpr float kGrassEdgeZ = -4.5f;
}  // namespace

void MeadowGuide::Start() {
    // Someone who has bought or upgraded before knows the way.
    const bool upgraded = (house && LevelOf(house->_upgradeable) > 0) || (machine && LevelOf(machine->_upgradeable) > 0);
    NumberDisplay* herd = shepherd ? shepherd->sheepDisplay.get() : nullptr;
    if (upgraded || (herd && herd->value() > startingSheep)) _step = Step::Done;
}

void MeadowGuide::Advance() {
    const GameStats::Tally& t = GameStats::current();
    if (t.sheepBought + t.upgrades > 0) _step = Step::Done;
    // Steps done out of order count too: the arrow shows the first one not yet done.
    while (_step != Step::Done) {
        bool done = false;
        switch (_step) {
            case Step::Graze: {
                // A full sheep means the herd has eaten enough: time to bring it in.
                done = t.sheepShorn > 0;
                if (SheepManager* herd = scene().FindFirstObjectOfType<SheepManager>())
                    for (const Ref<Sheep>& s : herd->sheep())
                        done = done || (s && s->gameObject().activeInHierarchy() && s->isFull());
                break;
            }
            case Step::Sucker: done = t.sheepShorn > 0; break;
            case Step::Collect: done = t.woolCollected > 0; break;
            case Step::Sell: done = t.woolSold > 0; break;
            case Step::Spend:
            case Step::Done: break;
        }
        if (!done) break;
        _step = static_cast<Step>(static_cast<int>(_step) + 1);
    }
}

bool MeadowGuide::GrassTarget(Vec3 from, Vec3& out) const {
    GridManager* grid = scene().FindFirstObjectOfType<GridManager>();
    const Grid* g = grid ? grid->grid() : nullptr;
    if (!g) return false;
    float best = std::numeric_limits<float>::max();
    for (const auto& cell : g->cells) {
        if (!cell || !cell->enabled || cell->grassIndices.empty() || cell->center.z > kGrassEdgeZ) continue;
        const float d = (Flat(cell->center) - Flat(from)).magnitude();
        if (d < 4.f || d >= best) continue;
        best = d;
        out = cell->center;
    }
    return best < std::numeric_limits<float>::max();
}

bool MeadowGuide::target(Vec3& out) const {
    switch (_step) {
        case Step::Graze:
            if (!_hasGrass) return false;
            out = _grass;
            return true;
        case Step::Sucker:
            if (!sucker) return false;
            // In front of it, inside the meadow, where the herd behind him comes within reach.
            out = sucker->transform().position() + Vec3(0.f, 0.f, -6.f);
            return true;
        case Step::Collect:
            if (!machine) return false;
            out = machine->transform().position();
            return true;
        case Step::Sell:
            if (!woolStore) return false;
            out = woolStore->transform().position();
            return true;
        case Step::Spend: {
            // Whichever is cheaper now: a sheep or the machine's upgrade.
            SheepManager* herd = scene().FindFirstObjectOfType<SheepManager>();
            const int sheep = sheepStore && herd ? herd->SheepCostCount() : std::numeric_limits<int>::max();
            const int upgrade = machine && machine->_upgradeable ? machine->_upgradeable->currentUpgradeCost()
                                                                 : std::numeric_limits<int>::max();
            if (upgrade <= sheep && machine) {
                out = machine->transform().position();
                return true;
            }
            if (!sheepStore) return false;
            out = sheepStore->transform().position();
            return true;
        }
        case Step::Done: break;
    }
    return false;
}

bool MeadowGuide::ScreenIsUp() const {
    UIManager* ui = UIManager::instance();
    if (!ui) return false;
    for (const Ref<DisplayBase>& m : {ui->mainMenu, ui->endGameMenu})
        if (m && m->gameObject().activeSelf()) return true;
    return false;
}

void MeadowGuide::Update() {
    GameObject* a = arrow.get();
    if (!a) return;
    Advance();
    Shepherd* him = shepherd.get();
    const bool playing = him && him->gameObject().activeInHierarchy() && !ScreenIsUp();
    if (playing && _step == Step::Graze) {
        // A fresh patch once he has reached the last one or the herd has eaten it.
        const Vec3 at = him->transform().position();
        bool stale = !_hasGrass || (Flat(_grass) - Flat(at)).magnitude() < near;
        if (!stale)
            if (GridManager* grid = scene().FindFirstObjectOfType<GridManager>())
                if (const Grid* g = grid->grid())
                    if (const auto& cell = g->GetCell(_grass); cell && !cell->enabled) stale = true;
        if (stale) _hasGrass = GrassTarget(at, _grass);
    }
    Vec3 to;
    const bool show = playing && _step != Step::Done && target(to) &&
                      (Flat(to) - Flat(him->transform().position())).magnitude() > near;
    if (a->activeSelf() != show) a->SetActive(show);
    if (!show) return;
    const Vec3 at = him->transform().position();
    const Vec2 dir = (Flat(to) - Flat(at)).normalized();
    // It bobs along its own direction, so the eye catches it.
    _clock += Time::deltaTime();
    const float bob = 0.25f * portable::Sin(_clock * 6.f);
    const Vec3 ground(dir.x, 0.f, dir.y);
    // Above the blades, so the grass never hides it.
    a->transform().SetPositionAndRotation(at + ground * (reach + bob) + Vec3(0.f, 0.6f, 0.f),
                                          Quat::LookRotation(ground, Vec3::up()));
}

}  // namespace meadow
