#include "scenes/SceneCatalog.h"

#include "engine/app/Application.h"
#include "engine/app/SceneRegistry.h"
#include "scenes/demo/DemoScene.h"
#include "scenes/meadow/MeadowRun.h"
#include "scenes/meadow/MeadowScene.h"
#include "scenes/tuning/MeadowTuning.h"
#include "scenes/planet/PlanetScene.h"
#include "scenes/prototype/PrototypeScene.h"

namespace meadow {

void RegisterScenes() {
    // Build index 0 starts first: the game, with the tuning read at start.
    SceneRegistry::Register(0, "meadow", [](Scene& scene) {
        BuildMeadowScene(scene, MeadowTuning::Current());
        const Application* app = Application::current();
        AddMeadowRunParts(scene, app && app->options().autoplay);
    });
    // The engine's demo and the side scenes, started by name.
    SceneRegistry::Register(1, "demo", [](Scene& scene) { BuildDemoScene(scene); });
    SceneRegistry::Register(2, "planet", [](Scene& scene) { BuildPlanetScene(scene); });
    SceneRegistry::Register(3, "prototype", [](Scene& scene) { BuildPrototypeScene(scene); });
}

} // namespace meadow
