#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "engine/nav/NavMeshSurface.h"
#include "engine/render/MeshFilter.h"
#include "src/core/Extensions.h"
#include "src/grass/MeshData.h"
#include "src/grass/NoGrassCircle.h"
#include "src/land/FenceGenerator.h"
#include "src/land/LandGrowth.h"
#include "tests/src/grass/GrassTestKit.h"

namespace meadow {
namespace {

using test::GrassWorld;

std::set<std::tuple<float, float>> Positions(const std::vector<Vec3>& v, std::size_t from = 0) {
    std::set<std::tuple<float, float>> out;
    for (std::size_t i = from; i < v.size(); ++i) out.insert({v[i].x, v[i].z});
    return out;
}

int GridPoints(const Grid& grid) {
    int n = 0;
    for (const auto& c : grid.cells)
        if (c) n += static_cast<int>(c->grassIndices.size());
    return n;
}

TEST(GrassFieldTest, TheFirstSizeFillsTheWholeFieldInColumnsOfIncreasingX) {
    GrassWorld g;
    MeshFilter* filter = g.fieldObject->AddComponent<MeshFilter>();
    g.field->Init();
    g.field->ModifySize({2.f, 1.f});
    ASSERT_EQ(g.field->vertexCount(), 15);
    const auto& v = g.field->vertices;
    EXPECT_EQ(v[0], Vec3(-1.f, 0.f, -1.f));
    EXPECT_EQ(v[1], Vec3(-1.f, 0.f, -0.5f));
    EXPECT_EQ(v[2], Vec3(-1.f, 0.f, 0.f));
    EXPECT_EQ(v[14], Vec3(1.f, 0.f, 0.f));
    std::vector<int> expected(15);
    for (int i = 0; i < 15; ++i) expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(g.field->indicies(), expected);
    EXPECT_EQ(g.field->center(), Vec3(0.f, 0.f, -0.5f));
    for (std::size_t i = 0; i < 15; ++i) {
        EXPECT_EQ(g.field->normals()[i], Vec3::up());
        EXPECT_EQ(g.field->colors()[i], Rgba::white());
        EXPECT_EQ(g.field->lengths()[i], Vec2(1.f, 1.f));
    }

    // The mesh holds the points as points and is what the filter shows; the renderer is told.
    ASSERT_TRUE(g.field->mesh);
    EXPECT_EQ(filter->sharedMesh, g.field->mesh);
    const Mesh& m = *g.field->mesh;
    EXPECT_EQ(m.vertexCount(), 15);
    EXPECT_EQ(m.GetTopology(0), MeshTopology::Points);
    EXPECT_EQ(m.GetIndices(0), expected);
    EXPECT_EQ(m.uv().size(), 15u);
    EXPECT_EQ(m.colors().size(), 15u);
    EXPECT_EQ(m.normals().size(), 15u);
    EXPECT_EQ(m.bounds().center, Vec3(0.f, 0.f, -0.5f));
    EXPECT_TRUE(g.renderer->needsRebuild());

    // Every point is filed in the grid.
    EXPECT_EQ(GridPoints(g.grid()), 15);
}

TEST(GrassFieldTest, GrowingAppendsOnlyTheNewStripsAndKeepsEveryIndex) {
    GrassWorld g;
    g.field->Init();
    g.field->ModifySize({2.f, 1.f});
    const std::vector<Vec3> before = g.field->vertices;
    g.field->ModifySize({3.f, 2.f});
    // Strips of 10 (left), 10 (right) and 15 (far): 35 added, 50 in all.
    ASSERT_EQ(g.field->vertexCount(), 50);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), g.field->vertices.begin())) << "earlier points unchanged";
    const auto& v = g.field->vertices;
    std::vector<Vec3> left(v.begin() + 15, v.begin() + 25), right(v.begin() + 25, v.begin() + 35),
        far(v.begin() + 35, v.end());
    for (const Vec3& p : left) EXPECT_TRUE(p.x == -1.5f || p.x == -1.f) << p.x;
    for (const Vec3& p : right) EXPECT_TRUE(p.x == 1.f || p.x == 1.5f) << p.x;
    for (const Vec3& p : far) EXPECT_TRUE(p.z == -2.f || p.z == -1.5f || p.z == -1.f) << p.z;
    EXPECT_EQ(left.front(), Vec3(-1.5f, 0.f, -2.f));
    EXPECT_EQ(far.back(), Vec3(1.f, 0.f, -1.f));
    // The seams (x = +-1 and z = -1) are placed again on top of points already there.
    EXPECT_EQ(Positions(v).size(), 35u) << "every lattice position of the 3 x 2 field, 7 x 5";
    for (int i = 0; i < 50; ++i) EXPECT_EQ(g.field->indicies()[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(g.field->mesh->vertexCount(), 50);
    EXPECT_EQ(GridPoints(g.grid()), 50);
}

// Growing adds only the new points to the mesh; what it holds is what a fresh upload gives,
// standing grass everywhere, whatever was hidden when the field grew.
TEST(GrassFieldTest, TheMeshAfterAGrowthHoldsEveryPointStanding) {
    GrassWorld g;
    g.field->Init();
    g.field->ModifySize({4.f, 3.f});
    g.grid().GetCell({0.f, 0.f, -1.f})->Disable();
    g.field->ModifySize({6.f, 4.f});
    const Mesh& m = *g.field->mesh;
    ASSERT_EQ(m.vertexCount(), g.field->vertexCount());
    EXPECT_EQ(m.vertices(), g.field->vertices);
    for (const Vec3& p : m.vertices()) ASSERT_EQ(p.y, 0.f);
    EXPECT_EQ(m.GetIndices(0), g.field->indicies());
    EXPECT_EQ(m.colors().size(), m.vertices().size());
    EXPECT_EQ(m.uv().size(), m.vertices().size());
    EXPECT_EQ(m.normals().size(), m.vertices().size());
    EXPECT_EQ(m.bounds().min(), Vec3(-3.f, 0.f, -4.f));
    EXPECT_EQ(m.bounds().max(), Vec3(3.f, 0.f, 0.f));
    // Laid out anew when smaller, and the mesh follows.
    g.field->ModifySize({2.f, 1.f});
    EXPECT_EQ(g.field->mesh->vertices(), g.field->vertices);
    EXPECT_EQ(g.field->mesh->vertexCount(), 15);
}

TEST(GrassFieldTest, GrowingInLengthOnlyRunsZeroWidthSideStripsAlongTheOldEdges) {
    GrassWorld g;
    g.field->Init();
    g.field->ModifySize({2.f, 1.f});
    g.field->ModifySize({2.f, 2.f});
    // Left and right: one column of 5 on x = -1 and x = 1; far: 5 columns of 3.
    ASSERT_EQ(g.field->vertexCount(), 15 + 5 + 5 + 15);
    for (std::size_t i = 15; i < 20; ++i) EXPECT_EQ(g.field->vertices[i].x, -1.f);
    for (std::size_t i = 20; i < 25; ++i) EXPECT_EQ(g.field->vertices[i].x, 1.f);
}

TEST(GrassFieldTest, ARepeatedSizeAddsNothingAndASmallerOneStartsFromEmptyLists) {
    GrassWorld g;
    g.field->Init();
    g.field->ModifySize({2.f, 1.f});
    g.field->ModifySize({3.f, 2.f});
    g.field->ModifySize({3.f, 2.f});  // a restart reloads the same level
    EXPECT_EQ(g.field->vertexCount(), 50);
    EXPECT_EQ(g.field->mesh->vertexCount(), 50);
    EXPECT_EQ(GridPoints(g.grid()), 50);

    struct Case {
        Vec2 size;
        int points;
    };
    // Smaller, or narrower while longer: the field is laid out anew.
    for (const Case& c : std::vector<Case>{{{2.f, 1.f}, 15}, {{1.f, 3.f}, 21}, {{1.f, 3.f}, 21}}) {
        g.field->ModifySize(c.size);
        EXPECT_EQ(g.field->vertexCount(), c.points) << c.size.x << " x " << c.size.y;
        EXPECT_EQ(Positions(g.field->vertices).size(), static_cast<std::size_t>(c.points));
        EXPECT_EQ(g.field->mesh->vertexCount(), c.points);
        EXPECT_EQ(GridPoints(g.grid()), c.points);
        for (const Vec3& p : g.field->vertices) {
            EXPECT_LE(std::fabs(p.x), c.size.x * 0.5f);
            EXPECT_GE(p.z, -c.size.y);
        }
    }
}

TEST(GrassFieldTest, CirclesFoundAtInitLeaveOutThePointsStrictlyInside) {
    GrassWorld g;
    GameObject* spot = g.world.Create("Spot");
    spot->transform().SetPosition({0.f, 5.f, -1.f});  // its height plays no part
    spot->AddComponent<NoGrassCircle>([](NoGrassCircle& c) { c._radius = 0.5f; });
    GameObject* off = g.world.Create("Off");
    off->SetActive(false);
    off->AddComponent<NoGrassCircle>([](NoGrassCircle& c) { c._radius = 10.f; });
    g.field->Init();
    g.field->ModifySize({2.f, 2.f});
    // Only (0, -1) lies strictly inside; the four points at 0.5 away sit on the rim.
    EXPECT_EQ(g.field->vertexCount(), 24);
    const auto pos = Positions(g.field->vertices);
    EXPECT_FALSE(pos.count({0.f, -1.f}));
    EXPECT_TRUE(pos.count({0.5f, -1.f}));
    EXPECT_TRUE(pos.count({0.f, -0.5f}));

    // A circle added after Init, or an inactive one switched on, does nothing to the growth.
    GameObject* late = g.world.Create("Late");
    late->transform().SetPosition({1.5f, 0.f, -1.f});
    late->AddComponent<NoGrassCircle>([](NoGrassCircle& c) { c._radius = 5.f; });
    off->SetActive(true);
    g.field->ModifySize({3.f, 2.f});
    // Two side strips of 10 and a zero-length far strip: one row on the old far edge.
    EXPECT_EQ(g.field->vertexCount(), 24 + 10 + 10 + 5);
}

TEST(GrassFieldTest, WithoutAGridManagerThePointsAndMeshStillWork) {
    test::TestWorld w;
    GrassField* field = w.Create("Grass")->AddComponent<GrassField>();
    field->Init();
    field->ModifySize({2.f, 1.f});
    EXPECT_EQ(field->vertexCount(), 15);
    ASSERT_TRUE(field->mesh);
    EXPECT_EQ(field->mesh->vertexCount(), 15);
}

// The animated resize leaves points, mesh and grid alone while the fence grows, changes them
// together at its end, and then calls back.
TEST(GrassFieldTest, AnAnimatedResizeChangesEverythingTogetherWhenTheFenceIsDone) {
    GrassWorld g;
    FenceGenerator* fence = g.world.Create("Fence")->AddComponent<FenceGenerator>();
    g.field->Init();
    SizeLand(fence, g.field, {2.f, 1.f});
    EXPECT_EQ(fence->size(), Vec2(2.f, 1.f)) << "the immediate size builds the fence at once";
    const Grid* grid = &g.grid();
    const std::shared_ptr<Cell> oldCell = g.grid().At(0, 0);

    int calls = 0;
    int pointsAtCall = -1;
    bool gridAtCall = false;
    GrowLand(fence, g.field, {3.f, 2.f}, 1.f, [&] {
        ++calls;
        pointsAtCall = g.field->vertexCount();
        gridAtCall = g.grid().At(0, 0) != oldCell;
    });
    for (int i = 0; i < 50; ++i) {
        g.world.Step();
        ASSERT_EQ(g.field->vertexCount(), 15);
        ASSERT_EQ(g.field->mesh->vertexCount(), 15);
        ASSERT_EQ(g.grid().At(0, 0), oldCell);
    }
    EXPECT_GT(fence->size().x, 2.f) << "the fence is growing meanwhile";
    g.world.Step(20);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(pointsAtCall, 50) << "the callback comes after the points";
    EXPECT_TRUE(gridAtCall) << "and after the grid";
    EXPECT_EQ(g.field->mesh->vertexCount(), 50);
    EXPECT_EQ(&g.grid(), grid);
    EXPECT_EQ(fence->size(), Vec2(3.f, 2.f));
}

TEST(GrassFieldTest, MeshDataAppendsListsAsTheyAreAndApplyMeshDataFillsAPointMesh) {
    std::vector<Vec3> v1{{0, 0, 0}, {1, 0, 0}}, v2{{2, 0, 0}};
    std::vector<int> i1{0, 1}, i2{0};
    std::vector<Rgba> c1{Rgba::white(), Rgba::white()}, c2{Rgba::red()};
    std::vector<Vec3> n1{Vec3::up(), Vec3::up()}, n2{Vec3::up()};
    std::vector<Vec2> l1{{1, 1}, {1, 1}}, l2{{2, 2}};
    MeshData a{&v1, &i1, &c1, &n1, &l1};
    const MeshData b{&v2, &i2, &c2, &n2, &l2};
    a.AddData(b);
    EXPECT_EQ(v1.size(), 3u);
    EXPECT_EQ(i1, (std::vector<int>{0, 1, 0})) << "indices are not shifted";
    EXPECT_EQ(c1.back(), Rgba::red());
    MeshData partial{&v2, nullptr, nullptr, nullptr, nullptr};
    partial.AddData(b);  // a list of its own: doubled, not corrupted
    EXPECT_EQ(v2.size(), 2u);

    Mesh mesh;
    MeshData good{&v1, nullptr, &c1, &n1, &l1};
    std::vector<int> idx{0, 1, 2};
    good.indicies = &idx;
    Extensions::ApplyMeshData(mesh, good);
    EXPECT_EQ(mesh.vertexCount(), 3);
    EXPECT_EQ(mesh.GetTopology(0), MeshTopology::Points);
    EXPECT_EQ(mesh.GetIndices(0), idx);
    EXPECT_EQ(mesh.bounds().center, Vec3(1.f, 0.f, 0.f));
}

}  // namespace
}  // namespace meadow

namespace meadow {
namespace {

std::vector<std::vector<int>> CellLists(const Grid& grid) {
    std::vector<std::vector<int>> out;
    for (const auto& c : grid.cells) out.push_back(c ? c->grassIndices : std::vector<int>{-1});
    return out;
}

// The grid of an animated growth is filed while the fence grows; what the field ends with is
// the grid an immediate resize to the same sizes builds, also when something changes the
// field in between.
TEST(GrassFieldTest, TheGridFiledDuringAGrowthIsTheOneAnImmediateResizeBuilds) {
    struct Case {
        const char* name;
        bool resizeMeanwhile;
    };
    for (const Case& c : std::vector<Case>{{"plain growth", false}, {"an immediate resize meanwhile", true}}) {
        SCOPED_TRACE(c.name);
        // One world at a time: the managers are found through the active scene.
        std::vector<Vec3> points;
        std::vector<std::vector<int>> lists;
        int columns = 0;
        {
            GrassWorld reference;
            reference.field->Init();
            // A smaller size in the middle of the growth lays the field out anew; the growth's
            // end then finds the field smaller than it was and lays it out anew too.
            reference.field->ModifySize(c.resizeMeanwhile ? Vec2{11.f, 8.f} : Vec2{10.f, 8.f});
            reference.field->ModifySize({13.f, 9.f});
            points = reference.field->vertices;
            lists = CellLists(reference.grid());
            columns = reference.grid().columnCount;
        }

        GrassWorld g;
        FenceGenerator* fence = g.world.Create("Fence")->AddComponent<FenceGenerator>();
        g.field->Init();
        SizeLand(fence, g.field, {10.f, 8.f});
        bool done = false;
        GrowLand(fence, g.field, {13.f, 9.f}, 1.f, [&] { done = true; });
        g.world.Step(10);
        if (c.resizeMeanwhile) g.field->ModifySize({11.f, 8.f});
        while (!done) g.world.Step();
        if (c.resizeMeanwhile) g.field->ModifySize({13.f, 9.f});
        EXPECT_EQ(g.field->vertices, points);
        EXPECT_EQ(CellLists(g.grid()), lists);
        EXPECT_EQ(g.grid().columnCount, columns);
    }
}

}  // namespace
}  // namespace meadow
