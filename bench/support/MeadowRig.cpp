/*
 * Builds the whole meadow scene on a headless platform and steps it frame by frame, so that
 * benches can measure a running game. The constructor puts the requested house level and herd size
 * in a temporary save, builds the scene over it and runs the first second of play. After that each
 * Frame() moves the walker, steps the loop and presents. The remaining methods look up live
 * objects on each call and keep no copies.
 */
#include "engine/scene/GameObject.h"
#include "support/MeadowRig.h"

#include <epoxy/gl.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/app/Services.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/render/GraphicsBuffer.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/save/SaveStore.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "scenes/meadow/MeadowScene.h"
#include "scenes/tuning/MeadowTuning.h"
#include "src/game/GameManager.h"
#include "src/game/UIManager.h"
#include "src/game/UpgradeableObject.h"
#include "src/grass/GrassField.h"
#include "src/grass/GrassRenderer.h"
#include "src/herd/SheepManager.h"
#include "src/land/House.h"
#include "src/player/AgentMovement.h"
#include "support/BenchScene.h"

namespace meadow::bench {

namespace {
std::string MakeSaveDir() {
    // mkdtemp fills in the X's in place, so this must be a writable array. On failure the empty
    // string makes the constructor use an in-memory store.
    char pattern[] = "/tmp/meadow-bench-XXXXXX";
    return mkdtemp(pattern) ? std::string(pattern) : std::string();
}
} // namespace

MeadowRig::MeadowRig(int houseLevel, int sheep, bool draw) : drawing(draw) {
    // MEADOW_BENCH_RENDERER=gles runs the rig on the gles backend.
    RenderBackend backend = RenderBackend::GL;
    if (const char* r = std::getenv("MEADOW_BENCH_RENDERER"); r && !GraphicsDevice::ParseBackend(r, backend))
        std::fprintf(stderr, "MEADOW_BENCH_RENDERER: '%s' is neither gl nor gles; running gl\n", r);
    platform = HeadlessPlatform(!draw, backend);
    // No scene exists after this return, so Frame(), house() and grass() need a non-null platform.
    if (!platform) return;
    // A save file as the game keeps one, so the frames count what its writes cost.
    saveDir = MakeSaveDir();
    save = saveDir.empty() ? SaveStore::InMemory() : SaveStore::Open(saveDir + "/meadow.db");
    // Stored before the scene is built, so that anything loading in the first frames finds these
    // values.
    save->SetInt("house_level", houseLevel);
    save->SetInt("sheep", sheep);
    Services::SetSave(save.get());
    Input::Reset();
    // The lambda captures this, so the rig must stay at one address while the loop can run.
    loop.pollInput = [this] {
        Input::BeginFrame();
        platform->PumpEvents();
    };
    scene = FreshScene("meadow");
    BuildMeadowScene(*scene, MeadowTuning::Current());
    loop.SetScene(scene.get());
    for (int i = 0; i < 60; ++i) Frame();  // the load behind its fades
    if (UIManager* ui = UIManager::instance(); ui && ui->mainMenu) ui->mainMenu->Hide();
    if (GameManager* game = GameManager::instance()) walker = game->shepherd.component()->GetComponent<AgentMovement>();
}

MeadowRig::~MeadowRig() {
    // The loop lets go of the scene before it is destroyed, and the save outlives the scene but is
    // closed before its directory is deleted.
    loop.SetScene(nullptr);
    scene.reset();
    Scene::SetActive(nullptr);
    Services::SetSave(nullptr);
    save.reset();
    std::error_code ec;
    if (!saveDir.empty()) std::filesystem::remove_all(saveDir, ec);
}

void MeadowRig::Frame() {
    if (walker && walking) {
        // A full circle takes about 628 frames (2 pi / 0.01), roughly 10.5 seconds of game time.
        angle += 0.01f;
        walker->Move({std::cos(angle) * 0.6f, std::sin(angle) * 0.6f});
    }
    loop.Frame(1.f / 60.f);
    // Waits for the GPU, so a drawn frame's time includes its rendering.
    if (drawing) glFinish();
    platform->Present();
}

int MeadowRig::Herd() const {
    SheepManager* herd = SheepManager::instance();
    return herd ? herd->SheepCount() : 0;
}

House* MeadowRig::house() const {
    auto all = scene->FindObjectsOfType<House>(true);
    return all.empty() ? nullptr : all.front();
}

// Gives -1 when there is no house or it has no upgradeable part.
int MeadowRig::HouseLevel() const {
    House* h = house();
    return h && h->_upgradeable ? h->_upgradeable->level() : -1;
}

GrassField* MeadowRig::field() const { return GrassField::instance(); }

GrassRenderer* MeadowRig::grass() const {
    auto all = scene->FindObjectsOfType<GrassRenderer>();
    return all.empty() ? nullptr : all.front();
}

long long MeadowRig::GrassTriangles() const {
    long long n = 0;
    // Sums over every renderer found, while grass() returns just the first; one without a draw
    // buffer adds nothing.
    for (GrassRenderer* g : scene->FindObjectsOfType<GrassRenderer>())
        if (g->drawBuffer()) n += static_cast<long long>(g->drawBuffer()->GetCounterValue());
    return n;
}

} // namespace meadow::bench
