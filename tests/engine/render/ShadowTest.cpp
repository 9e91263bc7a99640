#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Quality.h"
#include "engine/render/RenderSystem.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// The callback moves m out through a reference to this function's parameter, so it must run once
// and before Solid returns.
GameObject* Solid(test::TestWorld& w, const char* name, const MeshBuilder& shape, std::shared_ptr<Material> m) {
    GameObject* go = w.Create(name);
    go->AddComponent<MeshFilter>([&](MeshFilter& f) { f.sharedMesh = shape.Build(name); });
    go->AddComponent<MeshRenderer>([&](MeshRenderer& r) { r.sharedMaterials = {std::move(m)}; });
    return go;
}

// A board hangs above the ground in slanting sunlight: the ground in its shadow is darker
// than the open ground only while the board's material casts.
class ShadowGpu : public test::OnEachBackend {};

TEST_P(ShadowGpu, TheSunsShadowMapIsDrawnByMaterialsWhoseShadowCasterPassIsOn) {
    test::GlTestContext gl(160, 240, GetParam());
    ASSERT_TRUE(gl.ok()) << gl.why();
    test::TestWorld world;
    RenderSystem& render = world.scene().GetSystem<RenderSystem>();
    render.settings.ambientLight = Rgba(0.2f, 0.2f, 0.2f);

    GameObject* camGo = world.Create("Camera");
    camGo->transform().SetPosition({0.f, 12.f, 0.f});
    camGo->transform().SetEulerAngles({90.f, 0.f, 0.f});
    camGo->AddComponent<Camera>([](Camera& c) { c.backgroundColor = Rgba::black(); });
    GameObject* sunGo = world.Create("Sun");
    sunGo->transform().SetEulerAngles({90.f, 0.f, 0.f});
    sunGo->AddComponent<Light>([](Light& l) {
        l.shadows = true;
        l.shadowStrength = 1.f;
    });

    auto groundMat = Material::Create("Lit");
    auto boardMat = Material::Create("Lit");
    ASSERT_TRUE(groundMat->shader());
    MeshBuilder ground, board;
    ground.AddBox({0.f, -0.1f, 0.f}, {20.f, 0.2f, 20.f}, Rgba::white());
    board.AddBox({0.f, 0.f, 0.f}, {1.f, 0.1f, 1.f}, Rgba::white());
    Solid(world, "Ground", ground, groundMat);
    GameObject* boardGo = Solid(world, "Board", board, boardMat);
    boardGo->transform().SetPosition({2.f, 2.f, 0.f});
    // The sun slants so that, seen from above, the shadow falls clear of the board itself.
    sunGo->transform().SetEulerAngles({45.f, 90.f, 0.f});

    // Where the light through the board's centre meets the ground.
    const Vec3 toGround = sunGo->transform().forward();
    const Vec3 shadowSpot = Vec3(2.f, 2.f, 0.f) + toGround * (2.f / -toGround.y);
    auto sample = [&](Vec3 p) {
        const Vec3 s = camGo->GetComponent<Camera>()->WorldToScreenPoint(p);
        return gl.At(static_cast<int>(s.x), static_cast<int>(s.y));
    };
    const Vec3 openSpot{-3.f, 0.f, 2.f};

    world.Step(1);
    EXPECT_GT(render.lastFrame().shadowDrawCalls, 0);
    const auto lit = sample(openSpot), shaded = sample(shadowSpot);
    EXPECT_GT(lit.r, 150);
    EXPECT_LT(shaded.r + 40, lit.r) << "shadow " << int(shaded.r) << " vs open ground " << int(lit.r);

    // The low tier's cheaper variant (one lookup a pixel) compiles on each backend and
    // still darkens the same spot.
    Quality::SetMode(Quality::Mode::Low);
    world.Step(1);
    Quality::SetMode(Quality::Mode::High);
    const auto litLow = sample(openSpot), shadedLow = sample(shadowSpot);
    EXPECT_GT(litLow.r, 150);
    EXPECT_LT(shadedLow.r + 40, litLow.r) << "low tier: shadow " << int(shadedLow.r) << " vs open ground " << int(litLow.r);
    world.Step(1);

    // At the low tier what moves casts no shadow (what keeps still does, as above); at the
    // high tier it does.
    Quality::SetMode(Quality::Mode::Low);
    for (int i = 1; i <= 3; ++i) {
        boardGo->transform().SetPosition({2.f, 2.f, 0.001f * static_cast<float>(i)});
        world.Step(1);
    }
    const auto movingLow = sample(shadowSpot);
    Quality::SetMode(Quality::Mode::High);
    boardGo->transform().SetPosition({2.f, 2.f, 0.f});
    world.Step(1);
    const auto movingHigh = sample(shadowSpot);
    EXPECT_NEAR(movingLow.r, litLow.r, 3) << "low tier: a moving board's shadow";
    EXPECT_LT(movingHigh.r + 40, lit.r) << "high tier: a moving board's shadow " << int(movingHigh.r);

    // A receiver that takes no shadow is drawn without the lookups and stays lit.
    MeshRenderer* groundRenderer = world.scene().Find("Ground")->GetComponent<MeshRenderer>();
    groundRenderer->receiveShadows = false;
    world.Step(1);
    EXPECT_NEAR(sample(shadowSpot).r, lit.r, 3) << "ground that receives no shadow";
    groundRenderer->receiveShadows = true;
    world.Step(1);
    EXPECT_LT(sample(shadowSpot).r + 40, lit.r);

    boardMat->SetShaderPassEnabled("ShadowCaster", false);
    world.Step(1);
    const auto unshaded = sample(shadowSpot);
    EXPECT_NEAR(unshaded.r, lit.r, 3);
    EXPECT_TRUE(world.log().diag().empty()) << world.log().diag().front().text;
}

MEADOW_ON_EACH_BACKEND(ShadowGpu);

// The map of casters that keep still is drawn once and again only when they change; a caster
// that moves is drawn every frame into the other map, so its shadow follows it all the same,
// and once it has rested a while it joins the static map again.
TEST(Shadow, TheStaticCastersMapIsRedrawnOnlyWhenTheyChange) {
    test::GlTestContext gl;
    ASSERT_TRUE(gl.ok()) << gl.why();
    test::TestWorld world;
    RenderSystem& render = world.scene().GetSystem<RenderSystem>();
    render.settings.ambientLight = Rgba(0.2f, 0.2f, 0.2f);
    GameObject* camGo = world.Create("Camera");
    camGo->transform().SetPosition({0.f, 12.f, 0.f});
    camGo->transform().SetEulerAngles({90.f, 0.f, 0.f});
    camGo->AddComponent<Camera>([](Camera& c) { c.backgroundColor = Rgba::black(); });
    GameObject* sunGo = world.Create("Sun");
    sunGo->transform().SetEulerAngles({45.f, 90.f, 0.f});
    sunGo->AddComponent<Light>([](Light& l) {
        l.shadows = true;
        l.shadowStrength = 1.f;
    });
    auto mat = Material::Create("Lit");
    MeshBuilder ground, board;
    ground.AddBox({0.f, -0.1f, 0.f}, {20.f, 0.2f, 20.f}, Rgba::white());
    board.AddBox({0.f, 0.f, 0.f}, {1.f, 0.1f, 1.f}, Rgba::white());
    Solid(world, "Ground", ground, mat);
    GameObject* boardGo = Solid(world, "Board", board, mat);
    Camera* cam = camGo->GetComponent<Camera>();
    const Vec3 toGround = sunGo->transform().forward();
    // The red of the ground where the light through a board at `at` (2 m up) meets it.
    auto groundUnder = [&](Vec3 at) {
        const Vec3 spot = at + toGround * (at.y / -toGround.y);
        const Vec3 p = cam->WorldToScreenPoint({spot.x, 0.f, spot.z});
        return static_cast<int>(gl.At(static_cast<int>(p.x), static_cast<int>(p.y)).r);
    };
    const Vec3 first{2.f, 2.f, 0.f}, second{-1.f, 2.f, 2.f};
    boardGo->transform().SetPosition(first);

    world.Step(1);
    EXPECT_EQ(render.staticShadowRedraws(), 1);
    const int lit = groundUnder(second);
    EXPECT_GT(lit, 150);
    EXPECT_LT(groundUnder(first) + 40, lit);
    world.Step(5);
    EXPECT_EQ(render.staticShadowRedraws(), 1) << "nothing changed";
    EXPECT_EQ(render.lastFrame().shadowDrawCalls, 0) << "nothing moves, so no caster is drawn again";

    // Moved, the board leaves the static map (one redraw) and is drawn every frame.
    boardGo->transform().SetPosition(second);
    world.Step(1);
    EXPECT_EQ(render.staticShadowRedraws(), 2);
    EXPECT_EQ(render.lastFrame().shadowDrawCalls, 2);  // the ground into the static map, the board
    EXPECT_LT(groundUnder(second) + 40, lit);
    EXPECT_NEAR(groundUnder(first), lit, 3);
    world.Step(10);
    EXPECT_EQ(render.staticShadowRedraws(), 2);
    EXPECT_EQ(render.lastFrame().shadowDrawCalls, 1);
    // Resting, it joins the static map again; its shadow stays where it is.
    world.Step(30);
    EXPECT_EQ(render.staticShadowRedraws(), 3);
    EXPECT_EQ(render.lastFrame().shadowDrawCalls, 0);
    EXPECT_LT(groundUnder(second) + 40, lit);
    EXPECT_NEAR(groundUnder(first), lit, 3);

    // A mesh refilled in place is a change too, and so is a caster that stops casting.
    MeshBuilder wider;
    wider.AddBox({0.f, 0.f, 0.f}, {1.5f, 0.1f, 1.5f}, Rgba::white());
    wider.Fill(*boardGo->GetComponent<MeshFilter>()->sharedMesh);
    world.Step(1);
    EXPECT_EQ(render.staticShadowRedraws(), 4);
    world.Step(40);
    const int rested = render.staticShadowRedraws();
    EXPECT_EQ(rested, 5);
    boardGo->GetComponent<MeshRenderer>()->castShadows = false;
    world.Step(1);
    EXPECT_EQ(render.staticShadowRedraws(), rested + 1);
    EXPECT_NEAR(groundUnder(second), lit, 3);
    EXPECT_TRUE(world.log().diag().empty()) << world.log().diag().front().text;
}

} // namespace
} // namespace meadow
