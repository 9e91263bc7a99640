#include <gtest/gtest.h>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "scenes/meadow/MeadowLooks.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// A herd is drawn a part at a time for every sheep, so a sheep has to be cheap: a few hundred
// triangles, fewer still in its coarse copies, whose outline is the fine one's.
TEST(SheepLook, PartsAreFewTrianglesAndTheCoarseCopiesKeepTheOutline) {
    const MeadowSheepParts parts = MeadowSheepParts::Make(MeadowMaterials::Make());
    const int fine = parts.look.TriangleCount(false), coarse = parts.look.TriangleCount(true);
    EXPECT_GT(fine, 150);
    EXPECT_LE(fine, 450);
    EXPECT_LT(coarse, fine * 3 / 4);
    const struct {
        const char* name;
        const SheepLookParts::Part* part;
    } all[] = {{"wool", &parts.look.wool}, {"shorn", &parts.look.shorn}, {"head", &parts.look.head}, {"leg", &parts.look.leg}};
    for (const auto& p : all) {
        ASSERT_TRUE(p.part->mesh && p.part->coarse) << p.name;
        const Aabb a = p.part->mesh->bounds(), b = p.part->coarse->bounds();
        EXPECT_LE((a.center - b.center).magnitude(), 0.03f) << p.name;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(b.extents[axis], a.extents[axis], 0.06f * a.extents.magnitude()) << p.name << " axis " << axis;
    }
}

// Every drawn part of a meadow sheep shares its mesh (and coarse copy) and material with the
// other sheep, so the herd batches, and none of them casts into the sun's shadow map.
TEST(SheepLook, EverySheepSharesItsMeshesAndStaysOutOfTheShadowPass) {
    test::TestWorld world;
    const MeadowMaterials materials = MeadowMaterials::Make();
    const MeadowSheepParts parts = MeadowSheepParts::Make(materials);
    GameObject* a = world.Create("A");
    GameObject* b = world.Create("B");
    BuildMeadowSheepLook(world.scene(), &a->transform(), parts, materials);
    BuildMeadowSheepLook(world.scene(), &b->transform(), parts, materials);
    auto renderers = [](GameObject* root) {
        std::vector<MeshRenderer*> out;
        root->GetComponentsInChildren<MeshRenderer>(out, true);
        return out;
    };
    const auto ra = renderers(a), rb = renderers(b);
    ASSERT_EQ(ra.size(), rb.size());
    ASSERT_GE(ra.size(), 8u);
    for (std::size_t i = 0; i < ra.size(); ++i) {
        const auto* fa = ra[i]->gameObject().GetComponent<MeshFilter>();
        const auto* fb = rb[i]->gameObject().GetComponent<MeshFilter>();
        const std::string name = ra[i]->gameObject().name;
        EXPECT_EQ(fa->sharedMesh, fb->sharedMesh) << name;
        EXPECT_EQ(fa->coarseMesh, fb->coarseMesh) << name;
        EXPECT_EQ(ra[i]->sharedMaterial(), rb[i]->sharedMaterial()) << name;
        const auto& m = ra[i]->sharedMaterial();
        ASSERT_TRUE(m) << name;
        EXPECT_FALSE(m->GetShaderPassEnabled("ShadowCaster")) << name;
    }
}

} // namespace
} // namespace meadow
