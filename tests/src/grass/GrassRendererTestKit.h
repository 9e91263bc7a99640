#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "engine/render/Camera.h"
#include "engine/render/ComputeShader.h"
#include "engine/render/GraphicsBuffer.h"
#include "engine/render/Material.h"
#include "engine/render/PropertyId.h"
#include "engine/scene/GameObject.h"
#include "src/grass/GrassField.h"
#include "src/grass/GrassRenderer.h"
#include "src/grass/GridManager.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/TestWorld.h"

namespace meadow::test {

// The meadow's grass on a real (offscreen) GL context: a grid manager, a main camera, and the
// grass field at the origin with its renderer wired to the game's blade kernel and material.
struct GpuMeadow {
    GlTestContext gl;  // before the world, whose log capture it would cut off
    TestWorld world;
    GridManager* grids = nullptr;
    Camera* camera = nullptr;
    GameObject* fieldObject = nullptr;
    GrassField* field = nullptr;
    GrassRenderer* renderer = nullptr;

    explicit GpuMeadow(int width = 160, int height = 240, float cellSize = 1.f, RenderBackend backend = RenderBackend::GL)
        : gl(width, height, backend) {
        grids = world.Create("Grid")->AddComponent<GridManager>([&](GridManager& g) { g._cellSize = cellSize; });
        GameObject* cam = world.Create("Main Camera");
        cam->tag = "MainCamera";
        camera = cam->AddComponent<Camera>([](Camera& c) { c.farClipPlane = 200.f; });
        fieldObject = world.Create("Grass");
        field = fieldObject->AddComponent<GrassField>();
        renderer = fieldObject->AddComponent<GrassRenderer>([](GrassRenderer& r) {
            r._computeShader = ComputeShader::Find("GrassBlades");
            r._material = Material::Create("GrassBlades");
        });
        field->Init();
    }

    void LookFrom(Vec3 position, Vec3 target) {
        camera->transform().SetPosition(position);
        camera->transform().LookAt(target);
    }

    std::array<std::int32_t, 4> Args() const {
        std::array<std::int32_t, 4> a{};
        renderer->argsBuffer()->GetData(a.data(), sizeof(a));
        return a;
    }
    std::uint32_t Triangles() const { return renderer->drawBuffer()->GetCounterValue(); }

    // A value the renderer sent to its kernel copy.
    const PropertyBlock::Value* Sent(const char* name) const {
        return renderer->computeShader()->values().Find(PropertyId::Of(name));
    }
};

} // namespace meadow::test
