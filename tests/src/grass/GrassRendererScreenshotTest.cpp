#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screenshot.h"
#include "src/grass/Cell.h"
#include "src/grass/GeometryGrassPainter.h"
#include "src/grass/GrassComputeRenderer.h"
#include "tests/src/grass/GrassRendererTestKit.h"

namespace meadow {
namespace {

constexpr Rgba kGround{0.45f, 0.32f, 0.18f, 1.f};  // bare earth, far from any blade colour

// A phone-shaped view of a 20 by 20 meadow over brown ground, lit by a sun, from behind and
// above the near edge as the game's follow camera sees it, with one grazed cell.
struct MeadowShot : test::GpuMeadow {
    std::shared_ptr<Cell> grazed;

    explicit MeadowShot(RenderBackend backend) : GpuMeadow(540, 960, 2.f, backend) {
        RenderSystem& render = world.scene().GetSystem<RenderSystem>();
        const Rgba sky{0.62f, 0.8f, 0.95f, 1.f};
        render.settings.fog = true;
        render.settings.fogColor = sky;
        render.settings.fogStartDistance = 30.f;
        render.settings.fogEndDistance = 70.f;
        render.settings.ambientLight = Rgba(0.42f, 0.45f, 0.5f);
        camera->backgroundColor = sky;
        camera->fieldOfView = 60.f;
        LookFrom({0.f, 24.f, 12.f}, {0.f, 0.f, -10.f});

        GameObject* sun = world.Create("Sun");
        sun->transform().SetEulerAngles({50.f, -35.f, 0.f});
        sun->AddComponent<Light>([](Light& l) {
            l.color = Rgba(1.f, 0.96f, 0.88f);
            l.intensity = 0.85f;
        });
        MeshBuilder ground;
        ground.AddBox({0.f, -0.05f, -5.f}, {60.f, 0.1f, 60.f}, kGround);
        GameObject* g = world.Create("Ground");
        g->AddComponent<MeshFilter>([&](MeshFilter& f) { f.sharedMesh = ground.Build("Ground"); });
        g->AddComponent<MeshRenderer>([](MeshRenderer& r) { r.sharedMaterials = {Material::Create("Lit")}; });

        field->_grassRegenerationTime = 1000.f;
        field->ModifySize({20.f, 20.f});
        grazed = grids->grid()->GetCell({3.f, 0.f, -9.f});
        if (grazed) grazed->Disable();
        world.Step(2);
    }

    // Where the camera sees a ground point.
    bool OnScreen(Vec3 world) const {
        const Vec3 s = camera->WorldToScreenPoint(world);
        return s.z > 0.f && s.x >= 0.f && s.y >= 0.f && s.x < static_cast<float>(gl.width()) && s.y < static_cast<float>(gl.height());
    }
    test::GlTestContext::Pixel PixelAt(Vec3 world) const {
        const Vec3 s = camera->WorldToScreenPoint(world);
        return gl.At(static_cast<int>(s.x), static_cast<int>(s.y));
    }
};

bool Green(const test::GlTestContext::Pixel& p) { return p.g > p.r + 12 && p.g > p.b + 12; }
bool Earth(const test::GlTestContext::Pixel& p) { return p.r > p.g + 10 && p.g > p.b + 5; }

// Both backends draw the same blades: the kernel's on gl, the instanced vertex shader's on gles.
class GrassRendererScreenshotTest : public test::OnEachBackend {
protected:
    // Written beside the other shots when MEADOW_SHOT_DIR is set, named after the backend.
    static void Keep(const char* name) {
        if (const char* dir = std::getenv("MEADOW_SHOT_DIR")) {
            const std::string file = std::string(name) + "_" + GraphicsDevice::BackendName(GetParam()) + ".png";
            EXPECT_TRUE(Screenshot::Capture((std::filesystem::path(dir) / file).string()));
        }
    }
};

TEST_P(GrassRendererScreenshotTest, TheMeadowIsGreenOverTheFieldAndAGrazedCellShowsTheGround) {
    MeadowShot m(GetParam());
    ASSERT_TRUE(m.gl.ok()) << m.gl.why();
    ASSERT_TRUE(m.grazed);
    ASSERT_TRUE(m.renderer->initialized());
    Keep("grass_meadow");

    // Sample the field between its points, away from the grazed cell: most of it is blades.
    int samples = 0, green = 0;
    for (float x = -9.25f; x <= 9.25f; x += 1.5f)
        for (float z = -0.75f; z >= -19.25f; z -= 1.5f) {
            if (std::abs(x - m.grazed->center.x) < 1.5f && std::abs(z - m.grazed->center.z) < 1.5f) continue;
            if (!m.OnScreen({x, 0.f, z})) continue;
            ++samples;
            green += Green(m.PixelAt({x, 0.f, z}));
        }
    EXPECT_GE(samples, 150) << "the field fills the view";
    EXPECT_GE(green, samples * 4 / 5) << green << " of " << samples;

    // The middle of the grazed cell is bare earth; beside the field it is too, so the ground
    // really is the colour looked for.
    EXPECT_TRUE(Earth(m.PixelAt(m.grazed->center + Vec3(0.f, 0.f, 0.2f))));
    EXPECT_TRUE(Earth(m.PixelAt({0.f, 0.f, 3.f})));
    EXPECT_TRUE(Green(m.PixelAt(m.grazed->center + Vec3(-4.f, 0.f, 0.f))));
}

// The painted clumps of the shipped file along the meadow's front, without the meadow.
TEST_P(GrassRendererScreenshotTest, ThePaintedClumpsStandWhereTheyWerePainted) {
    MeadowShot m(GetParam());
    ASSERT_TRUE(m.gl.ok()) << m.gl.why();
    m.renderer->SetEnabled(false);
    m.LookFrom({0.f, 16.f, 22.f}, {0.f, 0.f, 3.f});
    GameObject* object = m.world.Create("Painted Grass");
    auto* painter = object->AddComponent<GeometryGrassPainter>([](GeometryGrassPainter& p) { p.dataFile = "grass/painted.json"; });
    auto* painted = object->AddComponent<GrassComputeRenderer>([](GrassComputeRenderer& r) {
        r.computeShader = ComputeShader::Find("PaintedGrass");
        r.material = Material::Create("PaintedGrass");
    });
    ASSERT_TRUE(painted->initialized());
    m.world.Step(2);
    Keep("grass_painted");

    // Most painted roots in view are hidden under their blades.
    int seen = 0, covered = 0;
    for (std::size_t i = 0; i < painter->positions.size(); i += 7) {
        const Vec3 p = painter->positions[i];
        if (!m.OnScreen(p)) continue;
        ++seen;
        covered += !Earth(m.PixelAt(p));
    }
    EXPECT_GE(seen, 30);
    EXPECT_GE(covered, seen * 7 / 10) << covered << " of " << seen;
    EXPECT_TRUE(Earth(m.PixelAt({0.f, 0.f, 9.f}))) << "no grass was painted this far forward";
}

MEADOW_ON_EACH_BACKEND(GrassRendererScreenshotTest);

} // namespace
} // namespace meadow
