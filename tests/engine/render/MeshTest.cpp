/*
 * Checks mesh data on the CPU, then that the renderer draws what the mesh currently holds. The CPU
 * tests fill meshes by hand or through MeshBuilder and verify bounds, normals, tangents and
 * triangle winding. The MeshGpu tests put meshes in a scene with a camera at z = -10, step the
 * world once per change, and read back pixels or the culling count of the last frame. Several of
 * them rely on bounds being right without asking for them to be recalculated.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture2D.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// Compares each coordinate with a small tolerance, since corners computed in floats may differ
// from the expected ones in the last digits.
void ExpectBox(const Aabb& b, Vec3 mn, Vec3 mx) {
    EXPECT_NEAR(b.min().x, mn.x, 1e-5f);
    EXPECT_NEAR(b.min().y, mn.y, 1e-5f);
    EXPECT_NEAR(b.min().z, mn.z, 1e-5f);
    EXPECT_NEAR(b.max().x, mx.x, 1e-5f);
    EXPECT_NEAR(b.max().y, mx.y, 1e-5f);
    EXPECT_NEAR(b.max().z, mx.z, 1e-5f);
}

// The grass field's way: one point mesh, cleared and refilled with more points each time.
TEST(Mesh, RefillingInPlaceKeepsTheObjectAndRecalculatesTheBounds) {
    // The last check reads this world's log to find the message about the refused call.
    test::TestWorld world;
    auto mesh = Mesh::Create("points");
    Mesh* const same = mesh.get();
    struct Fill {
        float width, length;
    };
    // The fills hold 15, 35, 315 and 9 points. The last one shrinks the mesh, which works only
    // because it is cleared first.
    for (Fill f : {Fill{2.f, 1.f}, Fill{3.f, 2.f}, Fill{10.f, 7.f}, Fill{1.f, 1.f}}) {
        std::vector<Vec3> pts;
        std::vector<int> idx;
        // The small slack keeps the last column even if repeated adding lands slightly past the
        // end. A width of 2 gives x = -1, -0.5, 0, 0.5 and 1.
        for (float x = -f.width / 2; x <= f.width / 2 + 1e-4f; x += 0.5f)
            for (float z = -f.length; z <= 1e-4f; z += 0.5f) {
                idx.push_back(static_cast<int>(pts.size()));
                pts.push_back({x, 0.f, z});
            }
        // This has to come before SetVertices: the old indices may point past a shorter vertex
        // list, and such a call is refused, as the end of this test shows.
        mesh->Clear();
        mesh->SetVertices(pts);
        mesh->SetIndices(idx, MeshTopology::Points);
        mesh->RecalculateBounds();
        EXPECT_EQ(mesh.get(), same);
        EXPECT_EQ(mesh->vertexCount(), static_cast<int>(pts.size()));
        EXPECT_EQ(mesh->GetTopology(0), MeshTopology::Points);
        ExpectBox(mesh->bounds(), {-f.width / 2, 0.f, -f.length}, {f.width / 2, 0.f, 0.f});
    }
    // Shrinking the vertices under live indices is refused and says why.
    mesh->SetVertices(std::vector<Vec3>{{0.f, 0.f, 0.f}});
    // The last fill left 9 points, so a count above 1 shows that the refused call did not replace
    // them.
    EXPECT_GT(mesh->vertexCount(), 1);
    EXPECT_TRUE(world.log().DiagContains("Clear() the mesh"));
}

TEST(Mesh, RecalculatedNormalsAreFaceNormalsAndTangentsLieAlongTheSurface) {
    auto mesh = Mesh::Create("fence tube");
    // One flat-shaded quad per side of a square tube: no vertex is shared between faces.
    std::vector<Vec3> v;
    std::vector<int> t;
    const Vec3 n[4] = {Vec3::left(), Vec3::forward(), Vec3::right(), Vec3::back()};
    for (int side = 0; side < 4; ++side) {
        // For the left side, out is (-1, 0, 0) and along is (0, 0, 1), so the quad stands at x =
        // -1 and runs from z = -1 to 1. The four sides together close the tube.
        const Vec3 out = n[side], along = Vec3::Cross(Vec3::up(), out);
        const int b = static_cast<int>(v.size());
        v.insert(v.end(), {out - along, out - along + Vec3(0.f, 3.f, 0.f), out + along + Vec3(0.f, 3.f, 0.f), out + along});
        // Clockwise seen from outside: Cross(b - a, c - a) points out.
        t.insert(t.end(), {b, b + 2, b + 1, b, b + 3, b + 2});
    }
    mesh->SetVertices(v);
    mesh->SetTriangles(t);
    mesh->RecalculateNormals();
    // The mesh has no uvs, so tangents must come out usable without any texture direction to
    // follow.
    mesh->RecalculateTangents();
    ASSERT_EQ(mesh->normals().size(), v.size());
    ASSERT_EQ(mesh->tangents().size(), v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        // Each side added four vertices in a row, so i / 4 is the side: vertex 5 belongs to side
        // 1, which faces forward. The match can be exact because no vertex blends the normals of
        // two faces.
        EXPECT_EQ(mesh->normals()[i], n[i / 4]) << "vertex " << i;
        const glm::vec4 tg = mesh->tangents()[i];
        EXPECT_NEAR(glm::length(glm::vec3(tg)), 1.f, 1e-5f);
        EXPECT_NEAR(Vec3::Dot(Vec3(tg.x, tg.y, tg.z), mesh->normals()[i]), 0.f, 1e-5f);
        // The w part holds only a sign, which tells the shader which way the bitangent points.
        EXPECT_EQ(std::fabs(tg.w), 1.f);
    }
    // RecalculateBounds is never called here, so the calls above must already have brought the
    // bounds up to date.
    ExpectBox(mesh->bounds(), {-1.f, 0.f, -1.f}, {1.f, 3.f, 1.f});
}

TEST(Mesh, EveryPrimitiveFacesOutwards) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*add)(MeshBuilder&);
    };
    const Case cases[] = {
        {"box", [](MeshBuilder& b) { b.AddBox(Vec3::zero(), {1.f, 2.f, 3.f}, Rgba::white(), Quat::Euler(10.f, 20.f, 30.f)); }},
        {"sphere", [](MeshBuilder& b) { b.AddSphere(Vec3::zero(), 1.5f, Rgba::white()); }},
        {"cylinder", [](MeshBuilder& b) { b.AddCylinder(Vec3::zero(), 0.5f, 2.f, Rgba::white(), Quat::Euler(90.f, 0.f, 0.f)); }},
        {"cone", [](MeshBuilder& b) { b.AddCone(Vec3::zero(), 0.7f, 1.f, Rgba::white()); }},
        {"capsule", [](MeshBuilder& b) { b.AddCapsule(Vec3::zero(), 0.4f, 2.f, Rgba::white(), Quat::Euler(0.f, 0.f, 45.f)); }},
        {"dome", [](MeshBuilder& b) { b.AddDome(Vec3::zero(), 0.8f, Rgba::white(), 7, 2); }},
        // Facing up from above the origin: "outwards" is up.
        {"disc", [](MeshBuilder& b) { b.AddDisc({0.f, 1.f, 0.f}, 0.55f, Rgba::white(), Quat::identity(), 10); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshBuilder b;
        c.add(b);
        auto m = b.Build(c.name);
        const auto& tri = m->GetIndices(0);
        ASSERT_GT(tri.size(), 0u);
        int inward = 0, empty = 0;
        for (std::size_t i = 0; i < tri.size(); i += 3) {
            const Vec3 a = m->vertices()[static_cast<std::size_t>(tri[i])], bb = m->vertices()[static_cast<std::size_t>(tri[i + 1])],
                       cc = m->vertices()[static_cast<std::size_t>(tri[i + 2])];
            // Points to the side from which the corners run clockwise; its length is twice the
            // triangle's area.
            const Vec3 face = Vec3::Cross(bb - a, cc - a);
            // The centroid, taken as a vector from the origin, stands in for the outward
            // direction. That works because the shapes are placed around the origin, or above it
            // for the disc. A result of zero counts as inward too.
            inward += Vec3::Dot(face, (a + bb + cc) / 3.f) <= 0.f;
            // The given normals agree with the winding.
            inward += Vec3::Dot(face, m->normals()[static_cast<std::size_t>(tri[i])]) <= 0.f;
            // No triangle without area (a pole's or an apex's collapsed ones are left out).
            empty += face.magnitude() <= 1e-6f;
        }
        EXPECT_EQ(inward, 0);
        EXPECT_EQ(empty, 0);
        // One colour per vertex, even though each shape was given a single colour.
        EXPECT_EQ(m->colors().size(), m->vertices().size());
    }
}

// A renderer is culled by its mesh's bounds, so stale bounds after a refill would hide it.
class MeshGpu : public test::OnEachBackend {};

TEST_P(MeshGpu, ARefilledMeshIsDrawnWhereItsNewVerticesAre) {
    test::GlTestContext gl(160, 240, GetParam());
    ASSERT_TRUE(gl.ok()) << gl.why();
    test::TestWorld world;
    GameObject* camGo = world.Create("Camera");
    camGo->transform().SetPosition({0.f, 0.f, -10.f});
    camGo->AddComponent<Camera>([](Camera& c) { c.backgroundColor = Rgba::black(); });
    auto unlit = Material::Create("Unlit");
    ASSERT_TRUE(unlit->shader());
    unlit->SetColor(Rgba(1.f, 1.f, 0.f));

    MeshBuilder far;
    far.AddBox({100.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, Rgba::white());
    // At x = 100 the block lies far outside the view of a camera at z = -10 looking along +z, so
    // the first frame has to cull it.
    auto mesh = far.Build("block");
    GameObject* go = world.Create("Block");
    go->AddComponent<MeshFilter>([&](MeshFilter& f) { f.sharedMesh = mesh; });
    go->AddComponent<MeshRenderer>([&](MeshRenderer& r) { r.sharedMaterials = {unlit}; });
    RenderSystem& render = world.scene().GetSystem<RenderSystem>();

    world.Step(1);
    EXPECT_EQ(render.lastFrame().culled, 1);
    EXPECT_TRUE(gl.At(gl.width() / 2, gl.height() / 2).Near(0, 0, 0));

    MeshBuilder near;
    near.AddBox({0.f, 0.f, 0.f}, {2.f, 2.f, 2.f}, Rgba::white());
    // Refills the mesh that the filter already holds. Nothing is reassigned and no bounds are
    // recalculated here, so Fill itself must leave fresh bounds or the block would stay culled.
    near.Fill(*mesh);
    world.Step(1);
    EXPECT_EQ(render.lastFrame().culled, 0);
    EXPECT_TRUE(gl.At(gl.width() / 2, gl.height() / 2).Near(255, 255, 0));
    // The filter still points to the same mesh object, so the block appeared through the refill
    // and not through a swap.
    EXPECT_EQ(go->GetComponent<MeshFilter>()->sharedMesh, mesh);
}

// Meshes of every size share one vertex layout; each must still read its own colours and uvs.
TEST_P(MeshGpu, MeshesOfAnySizeReadTheirOwnColoursAndUvs) {
    test::GlTestContext gl(160, 240, GetParam());
    ASSERT_TRUE(gl.ok()) << gl.why();
    test::TestWorld world;
    GameObject* camGo = world.Create("Camera");
    camGo->transform().SetPosition({0.f, 0.f, -10.f});
    Camera* camera = camGo->AddComponent<Camera>([](Camera& c) { c.backgroundColor = Rgba::black(); });
    // Only the texel at (1, 0) is lit, so a uv read from the wrong place shows black.
    auto texture = Texture2D::Create(2, 2);
    texture->filterMode = Texture2D::Filter::Point;
    // Pixels run along the bottom row first, so the second entry is texel (1, 0). It has no blue,
    // which is why the checks below expect 0 in that channel.
    texture->SetPixels({Rgba::black(), Rgba(1.f, 1.f, 0.f), Rgba::black(), Rgba::black()});
    texture->Apply();
    auto unlit = Material::Create("Unlit");
    ASSERT_TRUE(unlit->shader());
    unlit->SetTexture("_MainTex", texture);

    // Grids of 2 x 2, 10 x 10 and 32 x 32 vertices side by side, each with its own colour.
    struct Case {
        int side;
        float x;
        Rgba color;
        // Expected red and green on screen, the grid's colour times the yellow texel. A half
        // becomes 0.5 x 255 = 127.5, so 128.
        std::uint8_t r, g;
    };
    const Case cases[] = {{2, -2.f, Rgba(1.f, 0.5f, 1.f), 255, 128},
                          {10, 0.f, Rgba(0.5f, 1.f, 1.f), 128, 255},
                          {32, 2.f, Rgba(1.f, 1.f, 1.f), 255, 255}};
    for (const Case& c : cases) {
        std::vector<Vec3> positions;
        std::vector<Vec3> normals;
        std::vector<Rgba> colors;
        std::vector<Vec2> uvs;
        std::vector<int> indices;
        for (int j = 0; j < c.side; ++j)
            for (int i = 0; i < c.side; ++i) {
                // Runs from 0 to 1 across the grid. Dividing by side - 1 needs at least two
                // vertices per side.
                const float u = static_cast<float>(i) / static_cast<float>(c.side - 1);
                const float v = static_cast<float>(j) / static_cast<float>(c.side - 1);
                // Each grid is 1.8 wide around its x and the centres are 2 apart, so a gap of 0.2
                // keeps neighbours from covering each other's sample point.
                positions.emplace_back(c.x - 0.9f + 1.8f * u, -0.9f + 1.8f * v, 0.f);
                normals.push_back(Vec3(0.f, 0.f, -1.f));
                colors.push_back(c.color);
                // The same uv on every vertex, in the middle of the lit texel, so the whole grid
                // should show that texel whatever its size.
                uvs.emplace_back(0.75f, 0.25f);
                if (i + 1 < c.side && j + 1 < c.side) {
                    // Vertices are stored row by row, so d is the one above a. In the 10 x 10 grid
                    // the first cell has a = 0, b = 1, d = 10 and e = 11, giving triangles 0, 10,
                    // 1 and 1, 10, 11. Both wind so that they face -z, towards the camera.
                    const int a = j * c.side + i, b = a + 1, d = a + c.side, e = d + 1;
                    indices.insert(indices.end(), {a, d, b, b, d, e});
                }
            }
        auto mesh = Mesh::Create("grid");
        mesh->SetVertices(positions);
        mesh->SetNormals(normals);
        mesh->SetColors(colors);
        mesh->SetUVs(0, uvs);
        mesh->SetTriangles(indices);
        GameObject* go = world.Create("Grid");
        go->AddComponent<MeshFilter>([&](MeshFilter& f) { f.sharedMesh = mesh; });
        go->AddComponent<MeshRenderer>([&](MeshRenderer& r) {
            r.sharedMaterials = {unlit};
            r.castShadows = false;
        });
    }
    world.Step(1);
    for (const Case& c : cases) {
        // Sampling at the projected centre of each grid keeps the check independent of the
        // camera's field of view.
        const Vec3 at = camera->WorldToScreenPoint({c.x, 0.f, 0.f});
        const auto px = gl.At(static_cast<int>(at.x), static_cast<int>(at.y));
        // The tolerance of 2 leaves room for backends that round 127.5 differently.
        EXPECT_TRUE(px.Near(c.r, c.g, 0, 2)) << c.side << " x " << c.side << ": " << int(px.r) << "," << int(px.g) << ","
                                             << int(px.b);
    }
}

MEADOW_ON_EACH_BACKEND(MeshGpu);

} // namespace
} // namespace meadow
