#include "scenes/SceneCatalog.h"

#include "engine/app/SceneRegistry.h"
#include "scenes/DemoScene.h"
#include "scenes/PlanetScene.h"
#include "scenes/PrototypeScene.h"

namespace meadow {

void RegisterScenes() {
    // Build index 0 starts first. Until the meadow exists, the engine demo stands in.
    SceneRegistry::Register(0, "Demo", [](Scene& scene) { BuildDemoScene(scene); });
    // Side scenes, started by name; indices 0 and 1 stay for the meadow and the demo.
    SceneRegistry::Register(2, "planet", [](Scene& scene) { BuildPlanetScene(scene); });
    SceneRegistry::Register(3, "prototype", [](Scene& scene) { BuildPrototypeScene(scene); });
}

} // namespace meadow
