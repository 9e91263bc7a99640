#pragma once
// What the benches that draw set up alike: a headless window, a fresh scene whose clock and
// random numbers start where every run starts, and the meadow's grass.
#include <memory>

#include "engine/app/Platform.h"
#include "engine/core/Random.h"
#include "engine/render/ComputeShader.h"
#include "engine/render/Material.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "src/grass/GrassField.h"
#include "src/grass/GrassRenderer.h"
#include "src/grass/GridManager.h"

namespace meadow::bench {

// A headless 540x960 window without vsync on `backend`, or with `nullDevice` one that draws
// nothing; null when no context could be had (the bench then skips).
inline std::unique_ptr<Platform> HeadlessPlatform(bool nullDevice = false,
                                                  RenderBackend backend = RenderBackend::GL) {
    PlatformOptions o;
    o.width = 540;
    o.height = 960;
    o.headless = true;
    o.nullDevice = nullDevice;
    o.vsync = false;
    o.renderer = backend;
    return Platform::Create(o);
}

// A new active scene, the clock reset to 60 Hz fixed steps and the random numbers seeded, so
// that runs repeat.
inline std::unique_ptr<Scene> FreshScene(const char* name) {
    Time::Reset();
    Time::SetFixedFrameTime(1.f / 60.f);
    Random::Seed(7);
    auto scene = std::make_unique<Scene>(name);
    Scene::SetActive(scene.get());
    return scene;
}

// The meadow's grass over a square field of `side` centred on the origin: the cell grid, the
// field and the kernel that grows its blades.
struct Grass {
    GrassField* field = nullptr;
    GrassRenderer* renderer = nullptr;
};
inline Grass AddGrass(Scene& scene, float side, int segmentsPerBlade = 5) {
    scene.CreateObject("Grid")->AddComponent<GridManager>();
    GameObject* grass = scene.CreateObject("Grass");
    Grass g;
    g.field = grass->AddComponent<GrassField>();
    g.renderer = grass->AddComponent<GrassRenderer>([&](GrassRenderer& r) {
        r._computeShader = ComputeShader::Find("GrassBlades");
        r._material = Material::Create("GrassBlades");
        r.segmentsPerBlade = segmentsPerBlade;
    });
    g.field->Init();
    g.field->ModifySize({side, side});
    return g;
}

}  // namespace meadow::bench
