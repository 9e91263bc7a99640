/*
 * Checks how a GeometryGrassPainter searches its painted points, files them into a Grid, hides
 * them for a while and loads them from JSON. Points live in parallel lists with one entry per
 * point, and UpdateMesh turns those lists into the mesh. Hiding works on the vertex copy held by
 * the GrassComputeRenderer on the same object, so that renderer must be initialized first, while
 * the painter's lists stay as painted. Loading either replaces the points or leaves lists and mesh
 * untouched and reports the file and field.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/render/ComputeShader.h"
#include "engine/render/Material.h"
#include "engine/scene/GameObject.h"
#include "src/grass/Cell.h"
#include "src/grass/GeometryGrassPainter.h"
#include "src/grass/GrassComputeRenderer.h"
#include "src/grass/Grid.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// The world is declared first because the other members are made from it in their initializers,
// and members are initialized in declaration order.
struct Painted {
    test::TestWorld world;
    GameObject* object = world.Create("Painted Grass");
    GeometryGrassPainter* painter = object->AddComponent<GeometryGrassPainter>();
    GrassComputeRenderer* renderer = object->AddComponent<GrassComputeRenderer>();

    // Keeps the parallel lists at one length, as a point is described by the same index in each of
    // them, and then rebuilds the mesh from them.
    void Paint(const std::vector<Vec3>& points) {
        painter->positions = points;
        painter->colors.assign(points.size(), Rgba::white());
        painter->normals.assign(points.size(), Vec3::up());
        painter->length.assign(points.size(), Vec2(1.f, 1.f));
        painter->UpdateMesh();
    }
};

TEST(GeometryGrassPainterTest, TheBoxHoldsItsEdgesWhateverTheHeight) {
    Painted p;
    p.Paint({{0.f, 3.f, 0.f}, {1.01f, 0.f, 0.5f}, {1.f, -2.f, 1.f}, {-0.01f, 0.f, 0.5f}, {0.5f, 5.f, 0.5f}, {0.f, 0.f, 1.f}});
    // The position is the box's lowest corner and the size its side, so this box covers 0 to 1 in
    // x and z. Points 1 and 3 miss it by 0.01 in x; points 0, 2 and 5 sit on its edges and count.
    EXPECT_EQ(p.painter->GetGrassIndicesInBox({0.f, 0.f, 0.f}, 1.f), (std::vector<int>{0, 2, 4, 5}));
    // Covers x 0.9 to 1.1 and z 0.4 to 0.6. Point 1 at (1.01, 0.5) is inside; point 2 has a
    // fitting x, but its z of 1 is outside.
    EXPECT_EQ(p.painter->GetGrassIndicesInBox({0.9f, 7.f, 0.4f}, 0.2f), (std::vector<int>{1}));
    EXPECT_TRUE(p.painter->GetGrassIndicesInBox({10.f, 0.f, 10.f}, 1.f).empty());
    EXPECT_EQ(p.painter->GetGrassIndicesInBox({0.5f, 0.f, 0.5f}, 0.f), (std::vector<int>{4})) << "a box of no size";
}

TEST(GeometryGrassPainterTest, OverlapCountsHeightAndItsRadiusIsInclusive) {
    Painted p;
    EXPECT_FALSE(p.painter->OverlapsAtLeastOneGrass({0.f, 0.f, 0.f}, 100.f)) << "no points";
    p.Paint({{5.f, 0.f, 5.f}, {2.f, 1.f, 3.f}});
    struct Case {
        Vec3 position;
        float radius;
        bool overlaps;
    };
    const Case cases[] = {
        {{2.f, 0.f, 3.f}, 1.f, true},     // straight below, exactly at the radius
        {{2.f, 0.f, 3.f}, 0.99f, false},  // the height alone keeps it out
        {{2.f, 1.f, 3.f}, 0.f, true},     // on the point itself
        {{8.f, 0.f, 9.f}, 5.f, true},     // 3, 4, 5 to the other point
        {{8.f, 0.f, 9.f}, 4.99f, false},
    };
    // For the last two cases the offset to (5, 0, 5) is (3, 0, 4), a distance of 5. The other
    // point is about 8.5 away and cannot decide the result.
    for (const Case& c : cases)
        EXPECT_EQ(p.painter->OverlapsAtLeastOneGrass(c.position, c.radius), c.overlaps)
            << c.position.x << ", " << c.position.y << ", " << c.position.z << " r " << c.radius;
}

TEST(GeometryGrassPainterTest, PointsAreFiledIntoTheirCellsAndEmptyCellsDropped) {
    Painted p;
    // Cells of 1 run from -0.5 in x and from -4.5 in z; the height plays no part.
    p.Paint({{0.2f, 0.f, -0.2f}, {3.6f, 0.f, -3.4f}, {-0.3f, 2.f, 0.3f}, {50.f, 0.f, 50.f}});
    Grid grid;
    grid.Create({4.f, 4.f}, {2.f, -2.f}, 1.f);
    // Cell centres fall on whole numbers, so (0.2, -0.2) and (-0.3, 0.3) share the cell around (0,
    // 0), and (3.6, -3.4) goes to the one around (4, -3). The point at 50 lies off the grid and
    // must not disturb the filing.
    p.painter->WriteGrassIndicesInGridCells(grid);
    ASSERT_TRUE(grid.GetCell({0.f, 0.f, 0.f}));
    EXPECT_EQ(grid.GetCell({0.f, 0.f, 0.f})->grassIndices, (std::vector<int>{0, 2}));
    ASSERT_TRUE(grid.GetCell({4.f, 0.f, -3.f}));
    EXPECT_EQ(grid.GetCell({4.f, 0.f, -3.f})->grassIndices, (std::vector<int>{1}));
    EXPECT_FALSE(grid.GetCell({1.5f, 0.f, -1.5f})) << "no grass, no cell";
}

TEST(GeometryGrassPainterTest, HidingTouchesOnlyTheRenderersCopyAndRestoresThePaintedHeight) {
    Painted p;
    p.Paint({{0.f, 0.f, 0.f}, {1.f, 0.5f, 0.f}, {2.f, 0.f, 0.f}});
    p.painter->_grassRegenerationTime = 2.f;
    // The renderer needs its assets to take its copy; without GL the buffers live on the CPU.
    p.renderer->computeShader = ComputeShader::Find("PaintedGrass");
    p.renderer->material = Material::Create("PaintedGrass");
    // Switching off and on makes the renderer come up again, now with its assets and the painted
    // mesh; it was first added with neither.
    p.renderer->SetEnabled(false);
    p.renderer->SetEnabled(true);
    ASSERT_TRUE(p.renderer->initialized());

    int completed = 0;
    std::vector<int> indices{1, 2, 7};  // 7 is no point: ignored
    p.painter->TemporaryHideGrassByIndices(indices, [&] { ++completed; });
    indices.clear();  // the routine keeps its own list
    // A reference to the renderer's live copy, so the checks further down see the heights change
    // without fetching the list again.
    const auto& v = p.renderer->vertices();
    EXPECT_EQ(v[0].position.y, 0.f);
    EXPECT_EQ(v[1].position.y, -10.f);
    EXPECT_EQ(v[2].position.y, -10.f);
    EXPECT_TRUE(p.renderer->needsRepaint);
    EXPECT_EQ(p.painter->positions[1].y, 0.5f) << "the painted lists never change";

    p.world.Step();
    EXPECT_FALSE(p.renderer->needsRepaint) << "uploaded at the frame's end";
    // With the step before it this stays just short of the 2 second regeneration time; the next
    // 0.2 seconds pass it.
    p.world.Advance(1.9);
    EXPECT_EQ(v[1].position.y, -10.f);
    EXPECT_EQ(completed, 0);
    p.world.Advance(0.2);
    // Each point returns to its own painted height, 0.5 here and 0 for the next, so the restore
    // must read the painter's list and not assume flat ground.
    EXPECT_EQ(v[1].position.y, 0.5f);
    EXPECT_EQ(v[2].position.y, 0.f);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(p.world.log().diag().empty()) << p.world.log().diag().front().text;
}

// Owns one file on disk for the length of a scope. The process id keeps parallel test runs apart,
// and the counter keeps files within one run apart.
struct TempFile {
    std::filesystem::path path;
    explicit TempFile(const std::string& text) {
        static int made = 0;
        path = std::filesystem::temp_directory_path() / ("meadow_painted_" + std::to_string(::getpid()) + "_" + std::to_string(++made) + ".json");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test loads it.
        std::ofstream(path) << text;
    }
    ~TempFile() { std::filesystem::remove(path); }
};

TEST(GeometryGrassPainterTest, TheShippedFileLoadsIntoListsAndAMesh) {
    Painted p;
    p.painter->dataFile = "grass/painted.json";
    // Called by hand because the component was added before dataFile was set. The streamed text
    // below calls front() on the log, which is evaluated only when the check fails and the log has
    // an entry.
    p.painter->Awake();
    EXPECT_TRUE(p.world.log().diag().empty()) << p.world.log().diag().front().text;
    const std::size_t n = p.painter->positions.size();
    ASSERT_GT(n, 100u);
    EXPECT_EQ(p.painter->colors.size(), n);
    EXPECT_EQ(p.painter->normals.size(), n);
    EXPECT_EQ(p.painter->length.size(), n);
    EXPECT_EQ(p.painter->indicies.size(), n);
    // Indices are expected to match positions in the lists, so the last one is n - 1.
    EXPECT_EQ(p.painter->indicies.back(), static_cast<int>(n) - 1);
    for (const Vec3& normal : p.painter->normals) EXPECT_NEAR(normal.magnitude(), 1.f, 1e-4f);
    ASSERT_TRUE(p.painter->mesh);
    EXPECT_EQ(p.painter->mesh->vertexCount(), static_cast<int>(n));
    EXPECT_EQ(p.painter->mesh->GetTopology(0), MeshTopology::Points);
    EXPECT_EQ(p.painter->mesh->colors().size(), n);
    EXPECT_EQ(p.painter->mesh->uv().size(), n);
}

TEST(GeometryGrassPainterTest, ABadFileChangesNothingAndNamesTheFileAndField) {
    // The tail of a valid file for two points; it starts with a comma so that a case can put its
    // own positions in front.
    const std::string good = R"(, "colors": [1,1,1,1, 0.5,0.5,0.5,1], "normals": [0,1,0, 0,2,0], "lengths": [1,1, 1,0.5])";
    struct Case {
        const char* what;
        std::string text;
        std::string field;  // expected in the message
    };
    // The number after a dot in a field counts through the flat array, not through points:
    // colors.4 is the first number of the second colour, lengths.1 the second number of the first
    // length, and normals.3 the start of the second normal.
    const Case cases[] = {
        {"not JSON", "{ \"positions\": [1, 2", "not valid JSON"},
        {"no positions", R"({ "colors": [] })", "positions"},
        {"a point short", R"({ "positions": [0,0,0, 1,0], "colors": [], "normals": [], "lengths": [] })", "positions"},
        {"colours for another count", R"({ "positions": [0,0,0, 1,0,0], "colors": [1,1,1,1], "normals": [0,1,0, 0,1,0], "lengths": [1,1, 1,1] })",
         "colors: must hold 4 numbers per point (2 points need 8), got 4"},
        {"colour out of range", R"({ "positions": [0,0,0, 1,0,0], "colors": [1,1,1,1, 1.5,0,0,1], "normals": [0,1,0, 0,1,0], "lengths": [1,1, 1,1] })",
         "colors.4: must be a number from 0 to 1, got 1.5"},
        {"a word for a number", R"({ "positions": [0,0,"x", 1,0,0])" + good + "}", "positions.2"},
        {"negative length", R"({ "positions": [0,0,0, 1,0,0], "colors": [1,1,1,1, 1,1,1,1], "normals": [0,1,0, 0,1,0], "lengths": [1,-1, 1,1] })",
         "lengths.1"},
        {"a normal of no length", R"({ "positions": [0,0,0, 1,0,0], "colors": [1,1,1,1, 1,1,1,1], "normals": [0,1,0, 0,0,0], "lengths": [1,1, 1,1] })",
         "normals.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Painted p;
        // One point painted beforehand shows whether a failed load disturbs anything. Comparing
        // both the mesh pointer and its vertex count catches a mesh that was swapped as well as
        // one refilled in place.
        p.Paint({{7.f, 0.f, 7.f}});
        const auto mesh = p.painter->mesh;
        TempFile file(c.text);
        std::vector<std::string> errors;
        EXPECT_FALSE(p.painter->Load(file.path, errors));
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.front().find(file.path.string()), std::string::npos) << errors.front();
        EXPECT_NE(errors.front().find(c.field), std::string::npos) << errors.front();
        EXPECT_EQ(p.painter->positions, (std::vector<Vec3>{{7.f, 0.f, 7.f}}));
        EXPECT_EQ(p.painter->mesh, mesh);
        EXPECT_EQ(p.painter->mesh->vertexCount(), 1);
    }
    // A good one replaces the points.
    Painted p;
    TempFile file(R"({ "positions": [0,0,0, 1,0,0])" + good + "}");
    std::vector<std::string> errors;
    EXPECT_TRUE(p.painter->Load(file.path, errors)) << (errors.empty() ? "" : errors.front());
    EXPECT_EQ(p.painter->positions.size(), 2u);
    // The file gives (0, 2, 0) for this normal; dividing by its length of 2 makes it up, which is
    // also why a zero normal is refused.
    EXPECT_EQ(p.painter->normals[1], Vec3::up()) << "normals are made unit";
    EXPECT_EQ(p.painter->length[1], Vec2(1.f, 0.5f));

    // A missing file, named when the painter wakes.
    Painted q;
    q.painter->dataFile = "grass/no_such_file.json";
    // Awake has no error list to hand back, so the failure must reach the log, and the painter
    // carries on with empty lists.
    q.painter->Awake();
    ASSERT_FALSE(q.world.log().diag().empty());
    EXPECT_NE(q.world.log().diag().front().text.find("no_such_file.json"), std::string::npos);
    EXPECT_TRUE(q.painter->positions.empty());
}

} // namespace
} // namespace meadow
