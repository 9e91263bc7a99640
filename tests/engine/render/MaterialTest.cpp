/*
 * Checks what a material owns and what it shares, first on plain values and then on rendered
 * pixels. The copy test needs no graphics context: it sets values on both materials and reads them
 * back. The tests on MaterialGpu take a backend as their parameter and open a GlTestContext with
 * it before they load any material. In the drawing test, changes made on materials reach the
 * screen at the next world.Step, and gl.At then reads single pixels to show which submesh was
 * affected.
 */
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/GraphicsBuffer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

TEST(Material, ACopyKeepsItsOwnValuesAndPassesAndSharesTexturesAndBuffers) {
    test::TestWorld world;  // no GL: values live on the CPU all the same
    Material original(nullptr);
    original.SetColor("_TopColor", Rgba(0.f, 1.f, 0.f));
    original.SetFloat("_AmbientStrength", 0.1f);
    original.SetTextureOffset("_MainTex", {0.f, 0.25f});
    auto tex = Texture2D::Create(2, 2);
    auto buf = GraphicsBuffer::Create(GraphicsBuffer::Append, 4, 96);
    original.SetTexture("_MainTex", tex);
    original.SetBuffer("_DrawTriangles", buf);

    // The copy is taken after the original is filled in, so a setter that leaked through to the
    // original would show up in the checks below.
    auto copy = Material::Instantiate(original);
    copy->SetColor("_TopColor", Rgba(1.f, 0.f, 0.f));
    copy->SetFloat("_AmbientStrength", 0.7f);
    copy->SetTextureOffset("_MainTex", {0.f, -6.f});
    copy->SetShaderPassEnabled("ShadowCaster", false);

    EXPECT_EQ(original.GetColor("_TopColor"), Rgba(0.f, 1.f, 0.f));
    EXPECT_FLOAT_EQ(original.GetFloat("_AmbientStrength"), 0.1f);
    EXPECT_EQ(original.GetTextureOffset("_MainTex"), Vec2(0.f, 0.25f));
    EXPECT_TRUE(original.GetShaderPassEnabled("ShadowCaster"));
    EXPECT_EQ(copy->GetColor("_TopColor"), Rgba(1.f, 0.f, 0.f));
    EXPECT_EQ(copy->GetTextureOffset("_MainTex"), Vec2(0.f, -6.f));
    // The scale was never set on either material, so setting an offset must leave it at (1, 1).
    EXPECT_EQ(copy->GetTextureScale("_MainTex"), Vec2(1.f, 1.f));
    EXPECT_FALSE(copy->GetShaderPassEnabled("ShadowCaster"));
    // These compare the handles themselves: the copy must refer to the same texture and buffer
    // objects, not to duplicates with equal contents.
    EXPECT_EQ(copy->GetTexture("_MainTex"), tex);
    EXPECT_EQ(copy->GetBuffer("_DrawTriangles"), buf);

    copy->SetShaderPassEnabled("ShadowCaster", true);
    EXPECT_TRUE(copy->GetShaderPassEnabled("ShadowCaster"));
}

std::shared_ptr<Mesh> TwoHalves() {
    // Two quads filling a 20 × 20 square facing a camera on -z: x < 0 is submesh 0, x > 0
    // submesh 1, each with uv running 0 to 1 bottom to top.
    auto m = Mesh::Create("halves");
    std::vector<Vec3> v;
    std::vector<Vec2> uv;
    // The left half adds vertices 0 to 3 and the right half 4 to 7. The two index lists below
    // depend on this order.
    for (float x0 : {-10.f, 0.f}) {
        v.insert(v.end(), {{x0, -10.f, 0.f}, {x0, 10.f, 0.f}, {x0 + 10.f, 10.f, 0.f}, {x0 + 10.f, -10.f, 0.f}});
        uv.insert(uv.end(), {{0.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}, {1.f, 0.f}});
    }
    m->SetVertices(v);
    m->SetUVs(0, uv);
    m->SetSubMeshCount(2);
    // For 0, 1, 2 the edges from the first corner are (0, 20, 0) and (10, 20, 0). Their cross
    // product is (0, 0, -200), so the face points to -z, towards the camera.
    m->SetTriangles(std::vector<int>{0, 1, 2, 0, 2, 3}, 0);
    m->SetTriangles(std::vector<int>{4, 5, 6, 4, 6, 7}, 1);
    return m;
}

class MaterialGpu : public test::OnEachBackend {};

TEST_P(MaterialGpu, TextureOffsetOnARenderersSecondMaterialMovesOnlyThatSubmesh) {
    test::GlTestContext gl(160, 240, GetParam());
    ASSERT_TRUE(gl.ok()) << gl.why();
    test::TestWorld world;
    GameObject* camGo = world.Create("Camera");
    camGo->transform().SetPosition({0.f, 0.f, -10.f});
    camGo->AddComponent<Camera>([](Camera& c) { c.backgroundColor = Rgba::black(); });

    // Bottom texel red, top texel green, sampled without blending.
    auto tex = Texture2D::Create(1, 2);
    tex->SetPixel(0, 0, Rgba::red());
    tex->SetPixel(0, 1, Rgba::green());
    tex->filterMode = Texture2D::Filter::Point;
    auto shared = Material::Create("Unlit");
    ASSERT_TRUE(shared->shader());
    shared->SetTexture("_MainTex", tex);

    GameObject* quad = world.Create("Quad");
    quad->AddComponent<MeshFilter>([](MeshFilter& f) { f.sharedMesh = TwoHalves(); });
    // Both slots start with the same material, so a difference between the halves can only come
    // from the renderer's own copies.
    auto* renderer = quad->AddComponent<MeshRenderer>([&](MeshRenderer& r) { r.sharedMaterials = {shared, shared}; });

    const int W = gl.width(), H = gl.height();
    struct Spot {
        int x, y;
    };
    // At 160 x 240 these are x 40 and 120, y 60 and 180: clear of the seam between the submeshes
    // and of the border between the two texels.
    const Spot leftLow{W / 4, H / 4}, leftHigh{W / 4, 3 * H / 4}, rightLow{3 * W / 4, H / 4}, rightHigh{3 * W / 4, 3 * H / 4};
    auto red = [&](Spot s) { return gl.At(s.x, s.y).Near(255, 0, 0); };
    auto green = [&](Spot s) { return gl.At(s.x, s.y).Near(0, 255, 0); };

    world.Step(1);
    EXPECT_TRUE(red(leftLow) && green(leftHigh) && red(rightLow) && green(rightHigh));

    // Half a texture up: the second submesh's rows swap (the texture repeats).
    renderer->materials()[1]->SetTextureOffset("_MainTex", {0.f, 0.5f});
    // With the offset, a v of 0.25 samples 0.75, which is green, and 0.75 samples 1.25, which
    // wraps to 0.25 and is red.
    world.Step(1);
    EXPECT_TRUE(red(leftLow));
    EXPECT_TRUE(green(leftHigh));
    EXPECT_TRUE(green(rightLow));
    EXPECT_TRUE(red(rightHigh));
    EXPECT_EQ(shared->GetTextureOffset("_MainTex"), Vec2(0.f, 0.f));
    // The slots held one pointer before materials() was called; now each has its own copy, and the
    // material they came from keeps its zero offset.
    EXPECT_NE(renderer->sharedMaterials[0], renderer->sharedMaterials[1]);

    // A colour on the first copy tints only the first submesh.
    renderer->materials()[0]->SetColor(Rgba(0.f, 0.f, 1.f));
    world.Step(1);
    EXPECT_TRUE(gl.At(leftLow.x, leftLow.y).Near(0, 0, 0));  // red × blue
    EXPECT_TRUE(gl.At(leftHigh.x, leftHigh.y).Near(0, 0, 0));
    // Still green: the right half keeps its offset from the earlier step and takes no tint.
    EXPECT_TRUE(green(rightLow));
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(world.log().diag().empty()) << world.log().diag().front().text;
}

TEST_P(MaterialGpu, ValuesNeverSetReadAsTheShadersInitialValues) {
    test::GlTestContext gl(160, 240, GetParam());
    ASSERT_TRUE(gl.ok()) << gl.why();
    auto lit = Material::Create("Lit");
    ASSERT_TRUE(lit->shader());
    EXPECT_EQ(lit->color(), Rgba::white());
    EXPECT_EQ(lit->GetTextureScale("_MainTex"), Vec2(1.f, 1.f));
    EXPECT_TRUE(lit->HasProperty("_Color"));
    EXPECT_TRUE(lit->HasProperty("_MainTex"));
    EXPECT_FALSE(lit->HasProperty("_NoSuchThing"));
    // Pass indices start at 0, so 0 counts as found.
    EXPECT_GE(lit->shader()->FindPass("ShadowCaster"), 0);
}

MEADOW_ON_EACH_BACKEND(MaterialGpu);

} // namespace
} // namespace meadow
