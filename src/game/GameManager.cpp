/*
 * Runs the load and the switch between playing and not playing. A load goes through two callbacks:
 * LoadGame darkens the screen, CompleteLoad fills the scene, and onGameLoad fires after the screen
 * brightens. Without CameraTools both callbacks run directly, so the whole load finishes inside
 * LoadGame. The _gameOn flag guards StartGame and EndGame, so repeated calls do not raise their
 * events again.
 */
#include "src/game/GameManager.h"

#include <algorithm>

#include "engine/analytics/Analytics.h"
#include "engine/app/Services.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "src/camera/CameraTools.h"
#include "src/game/NumberDisplay.h"
#include "src/game/UIManager.h"

namespace meadow {

namespace {
constexpr int kTargetFrameRate = 60;
constexpr float kFadeDuration = 0.2f;

void ShowPanel(const Ref<DisplayBase>& panel) {
    if (panel) panel->Show();
}
void HidePanel(const Ref<DisplayBase>& panel) {
    if (panel) panel->Hide();
}
UIManager* Menus() { return UIManager::instance(); }
} // namespace

void GameManager::Awake() {
    Time::SetTargetFrameRate(kTargetFrameRate);
    Init();
}

void GameManager::Init() {
    if (UIManager* ui = Menus()) ShowPanel(ui->mainMenu);
    LoadGame();
    StartGame();
}

void GameManager::LoadGame() {
    _gameOn = false;
    // The callback may run after this manager is destroyed; the Ref then tests as none and the
    // load stops there.
    Ref<GameManager> self = this;
    auto complete = [self] {
        if (self) self->CompleteLoad();
    };
    if (CameraTools* tools = CameraTools::instance())
        tools->Sleep(kFadeDuration, 0.f, complete);
    else
        complete();  // no fade to wait for
}

void GameManager::CompleteLoad() {
    // The land is built before the shepherd becomes active on it.
    if (_house) _house->Init();
    if (shepherd) shepherd.component()->gameObject().SetActive(true);

    NumberDisplay* counter = shepherd ? shepherd->SheepCounter() : nullptr;
    const int saved = counter ? counter->value() : 0;
    if (HerdSpawner* h = herd()) {
        const Vec3 position = _sheepSpawnPoint ? _sheepSpawnPoint->position() : Vec3::zero();
        // A restart finds the herd of the earlier load still grazing: only the missing sheep come.
        const int missing = std::max(0, saved - std::max(0, h->SheepCount()));
        // With 12 saved and 5 present, 7 are added; with 3 saved and 5 present the count is
        // clamped to 0, so no sheep are removed.
        h->AddSheep(missing, position, Vec3{0.f, -1.f, 0.f}, false);
    }

    if (UIManager* ui = Menus()) ShowPanel(ui->mainMenu);
    Ref<GameManager> self = this;
    auto loaded = [self] {
        if (self) self->onGameLoad.Invoke();
    };
    if (CameraTools* tools = CameraTools::instance())
        tools->WakeUp(kFadeDuration, 0.f, loaded);
    else
        loaded();
}

void GameManager::StartGame() {
    if (_gameOn) return;
    Services::analytics().GameStarted();
    _gameOn = true;
    if (UIManager* ui = Menus()) {
        HidePanel(ui->mainMenu);
        ShowPanel(ui->inGameMenu);
    }
    onGameStart.Invoke();
}

void GameManager::EndGame(bool success) {
    (void)success;
    if (!_gameOn) return;
    _gameOn = false;
    if (UIManager* ui = Menus()) {
        HidePanel(ui->inGameMenu);
        ShowPanel(ui->endGameMenu);
    }
    onGameEnd.Invoke();
}

void GameManager::RestartGame() {
    // The menu is picked before LoadGame clears _gameOn, which tells whether the in-game or the
    // end menu is up.
    if (UIManager* ui = Menus()) HidePanel(_gameOn ? ui->inGameMenu : ui->endGameMenu);
    LoadGame();
}

void GameManager::OnApplicationQuit() {
    NumberDisplay* counter = shepherd ? shepherd->SheepCounter() : nullptr;
    // Without a shepherd or its counter there is no herd size to report, so no finish event is
    // sent.
    if (!counter) return;
    Services::analytics().GameFinished(static_cast<float>(counter->value()));
}

HerdSpawner* GameManager::herd() {
    // A destroyed herd tests as none, so the next call searches the scene again.
    if (!_herd) _herd = InterfaceRef<HerdSpawner>::FirstIn(scene());
    if (!_herd) Log::Info("_instance is null");
    return _herd.get();
}

} // namespace meadow
