#include <gtest/gtest.h>

#include <cstdlib>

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

struct Rig {
    test::GlTestContext gl;
    test::TestWorld world;
    RenderSystem* render = nullptr;

    Rig() {
        if (!gl.ok()) return;
        render = &world.scene().GetSystem<RenderSystem>();
        GameObject* cam = world.Create("Camera");
        cam->transform().SetPosition({0.f, 0.f, -10.f});
        cam->AddComponent<Camera>([](Camera& c) { c.backgroundColor = Rgba::black(); });
        GameObject* sun = world.Create("Sun");
        sun->transform().SetEulerAngles({30.f, 40.f, 0.f});
        sun->AddComponent<Light>();
    }
    GameObject* Add(const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Material>& m, Vec3 at, Vec3 scale,
                    Vec3 euler) {
        GameObject* go = world.Create("Model");
        go->transform().SetPosition(at);
        go->transform().SetLocalScale(scale);
        go->transform().SetEulerAngles(euler);
        go->AddComponent<MeshFilter>([&](MeshFilter& f) { f.sharedMesh = mesh; });
        go->AddComponent<MeshRenderer>([&](MeshRenderer& r) { r.sharedMaterials = {m}; });
        return go;
    }
    // Draws a frame with instancing on or off; returns the picture.
    std::vector<test::GlTestContext::Pixel> Draw(bool instancing) {
        render->instancing = instancing;
        world.Step(1);
        return gl.ReadAll();
    }
};

int MaxDifference(const std::vector<test::GlTestContext::Pixel>& a, const std::vector<test::GlTestContext::Pixel>& b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        worst = std::max({worst, std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b)});
    return a.size() == b.size() ? worst : 255;
}

int Lit(const std::vector<test::GlTestContext::Pixel>& p) {
    int n = 0;
    for (const auto& q : p) n += q.r + q.g + q.b > 30;
    return n;
}

// Copies of one mesh, turned and scaled unevenly so that the per-copy normal matrix shows in
// the shading, look the same drawn one by one and as instanced draws; copies are only merged
// while mesh, material and submesh agree.
TEST(Instancing, RunsOfOneMeshAndMaterialDrawAsOneDrawAndLookTheSame) {
    Rig rig;
    ASSERT_TRUE(rig.gl.ok()) << rig.gl.why();
    MeshBuilder ball, box;
    ball.AddSphere(Vec3::zero(), 0.5f, Rgba(0.9f, 0.8f, 0.3f), 12, 8);
    box.AddBox(Vec3::zero(), {0.8f, 0.8f, 0.8f}, Rgba(0.3f, 0.7f, 0.9f));
    const auto ballMesh = ball.Build("Ball"), boxMesh = box.Build("Box");
    auto a = Material::Create("Lit"), b = Material::Create("Lit");
    ASSERT_TRUE(a->shader());
    const struct {
        const std::shared_ptr<Mesh>* mesh;
        const std::shared_ptr<Material>* material;
        Vec3 at, scale, euler;
    } models[] = {
        {&ballMesh, &a, {-2.f, 2.f, 0.f}, {1.f, 1.f, 1.f}, {0.f, 0.f, 0.f}},
        {&ballMesh, &a, {0.f, 2.f, 0.f}, {2.f, 0.6f, 1.f}, {0.f, 30.f, 20.f}},
        {&ballMesh, &a, {2.f, 2.f, 0.f}, {0.7f, 1.5f, 0.7f}, {40.f, 0.f, 0.f}},
        {&boxMesh, &a, {-2.f, -1.f, 0.f}, {1.f, 1.f, 1.f}, {10.f, 45.f, 0.f}},
        {&boxMesh, &a, {0.f, -1.f, 0.f}, {1.5f, 0.5f, 1.f}, {0.f, 20.f, 60.f}},
        {&ballMesh, &b, {2.f, -1.f, 0.f}, {1.f, 1.f, 1.f}, {0.f, 0.f, 0.f}},  // same mesh, other material
        {&ballMesh, &b, {0.f, -3.f, 0.f}, {1.f, 1.f, 1.f}, {0.f, 0.f, 0.f}},
    };
    for (const auto& m : models) rig.Add(*m.mesh, *m.material, m.at, m.scale, m.euler);

    const auto single = rig.Draw(false);
    EXPECT_EQ(rig.render->lastFrame().drawCalls, 7);
    EXPECT_EQ(rig.render->lastFrame().instancedDraws, 0);
    const long long triangles = rig.render->lastFrame().triangles;
    EXPECT_EQ(triangles, 5 * ballMesh->TriangleCount(0) + 2 * boxMesh->TriangleCount(0));

    const auto instanced = rig.Draw(true);
    EXPECT_EQ(rig.render->lastFrame().drawCalls, 3);  // balls in a, boxes in a, balls in b
    EXPECT_EQ(rig.render->lastFrame().instancedDraws, 3);
    EXPECT_EQ(rig.render->lastFrame().triangles, triangles);
    EXPECT_GT(Lit(instanced), static_cast<int>(instanced.size() / 20));  // the models are drawn at all
    EXPECT_LE(MaxDifference(single, instanced), 2);
    EXPECT_TRUE(rig.world.log().diag().empty()) << rig.world.log().diag().front().text;
}

// See-through draws keep their far-to-near order: copies of one mesh are only merged while
// nothing else lies between them, so overlapping panes blend as they did one by one.
TEST(Instancing, SeeThroughCopiesMergeOnlyWhileAdjacentFarToNear) {
    Rig rig;
    ASSERT_TRUE(rig.gl.ok()) << rig.gl.why();
    MeshBuilder red, green;
    red.AddBox(Vec3::zero(), {3.f, 3.f, 0.1f}, Rgba(1.f, 0.1f, 0.1f, 0.5f));
    green.AddBox(Vec3::zero(), {3.f, 3.f, 0.1f}, Rgba(0.1f, 1.f, 0.1f, 0.5f));
    const auto redMesh = red.Build("Red"), greenMesh = green.Build("Green");
    auto glass = Material::Create("Lit");
    glass->SetTransparent(true);
    glass->SetShaderPassEnabled("ShadowCaster", false);
    // Far to near: red, red, green, red, red. Two runs of red around the green pane.
    for (float z : {4.f, 3.f, 1.f, 0.f}) rig.Add(redMesh, glass, {0.3f * z, 0.f, z}, {1.f, 1.f, 1.f}, {});
    rig.Add(greenMesh, glass, {0.6f, 0.f, 2.f}, {1.f, 1.f, 1.f}, {});

    const auto single = rig.Draw(false);
    EXPECT_EQ(rig.render->lastFrame().drawCalls, 5);
    const auto instanced = rig.Draw(true);
    EXPECT_EQ(rig.render->lastFrame().drawCalls, 3);
    EXPECT_EQ(rig.render->lastFrame().instancedDraws, 2);
    EXPECT_LE(MaxDifference(single, instanced), 2);
    EXPECT_TRUE(rig.world.log().diag().empty()) << rig.world.log().diag().front().text;
}

// A filter's coarse mesh is drawn while the object spans fewer pixels than its threshold, the
// full one otherwise, and never without a threshold.
TEST(Instancing, CoarseMeshIsDrawnWhileTheObjectIsSmallOnScreen) {
    Rig rig;
    ASSERT_TRUE(rig.gl.ok()) << rig.gl.why();
    MeshBuilder fine, coarse;
    fine.AddSphere(Vec3::zero(), 0.5f, Rgba::white(), 24, 16);
    coarse.AddSphere(Vec3::zero(), 0.5f, Rgba::white(), 6, 4);
    const auto fineMesh = fine.Build("Fine"), coarseMesh = coarse.Build("Coarse");
    auto m = Material::Create("Lit");
    GameObject* go = rig.Add(fineMesh, m, {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, {});
    auto* filter = go->GetComponent<MeshFilter>();
    filter->coarseMesh = coarseMesh;
    const struct {
        float z;          // the camera is at z = -10
        float threshold;  // pixels
        const std::shared_ptr<Mesh>* drawn;
    } cases[] = {
        {0.f, 20.f, &fineMesh},     // about 30 pixels across on a 240-pixel-tall screen
        {0.f, 60.f, &coarseMesh},
        {40.f, 20.f, &coarseMesh},  // five times as far: about 6 pixels
        {40.f, 0.f, &fineMesh},
    };
    for (const auto& c : cases) {
        go->transform().SetPosition({0.f, 0.f, c.z});
        filter->coarseBelowPixels = c.threshold;
        rig.Draw(true);
        EXPECT_EQ(rig.render->lastFrame().triangles, (*c.drawn)->TriangleCount(0))
            << "at z " << c.z << ", below " << c.threshold << " pixels";
    }
}

// Below full render scale the scene is drawn smaller and stretched onto the screen: the same
// picture, softer, with the depth the later passes test against.
TEST(RenderScale, TheLowTierDrawsTheSameSceneOverTheWholeScreen) {
    Rig rig;
    ASSERT_TRUE(rig.gl.ok()) << rig.gl.why();
    MeshBuilder box;
    box.AddBox(Vec3::zero(), {3.f, 3.f, 3.f}, Rgba(0.9f, 0.5f, 0.2f));
    rig.Add(box.Build("Box"), Material::Create("Lit"), {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, {20.f, 30.f, 0.f});
    Quality::SetMode(Quality::Mode::High);
    const auto full = rig.Draw(true);
    Quality::SetMode(Quality::Mode::Low);
    ASSERT_LT(Quality::level().renderScale, 1.f);
    const auto scaled = rig.Draw(true);
    Quality::SetMode(Quality::Mode::High);
    ASSERT_EQ(full.size(), scaled.size());
    const int a = Lit(full), b = Lit(scaled);
    EXPECT_GT(a, static_cast<int>(full.size() / 20));
    EXPECT_NEAR(b, a, a / 20);
    const auto& c1 = full[full.size() / 2 + static_cast<std::size_t>(rig.gl.width()) / 2];
    const auto& c2 = scaled[scaled.size() / 2 + static_cast<std::size_t>(rig.gl.width()) / 2];
    EXPECT_TRUE(c2.Near(c1.r, c1.g, c1.b, 6)) << int(c1.r) << "," << int(c1.g) << " against " << int(c2.r) << "," << int(c2.g);
    EXPECT_TRUE(rig.world.log().diag().empty()) << rig.world.log().diag().front().text;
}

} // namespace
} // namespace meadow
