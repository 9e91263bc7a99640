#include "scenes/SceneCatalog.h"

#include "engine/app/SceneRegistry.h"
#include "scenes/DemoScene.h"

namespace meadow {

void RegisterScenes() {
    // Build index 0 starts first. Until the meadow exists, the engine demo stands in.
    SceneRegistry::Register(0, "Demo", [](Scene& scene) { BuildDemoScene(scene); });
}

} // namespace meadow
