/*
 * Runs the grass renderer through frames and checks what it leaves in its GPU buffers, its
 * material copy and the inputs it sends. Points travel from the field's vertices and mesh into the
 * source buffer, and from there as blade triangles into the draw buffer, whose count ends up in
 * the indirect arguments. A Rebuild or Repaint is just a request until the world steps, so tests
 * change the field, ask, step and then read. On gles there is no kernel, and the point instances
 * and shared blade indices are checked instead. The number 36 recurs: four blades of nine
 * triangles for a point in full detail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"
#include "engine/time/Time.h"
#include "src/grass/Cell.h"
#include "tests/src/grass/GrassRendererTestKit.h"

namespace meadow {
namespace {

using test::GpuMeadow;

// A field of exactly n points in a row, bypassing the lattice.
void FillRow(GrassField& field, int n) {
    // Points go 50 to a line, 0.2 apart, so point 64 lands at x 2.8, z -0.2. The field's own
    // sizing is not involved, so the grid knows nothing of these points and the caller has to
    // request the rebuild itself.
    field.vertices.clear();
    for (int i = 0; i < n; ++i) field.vertices.push_back({static_cast<float>(i % 50) * 0.2f, 0.f, -static_cast<float>(i / 50) * 0.2f});
    field.mesh = Mesh::Create("Row");
    field.mesh->SetVertices(field.vertices);
    field.mesh->RecalculateBounds();
}

// Groups are the point count divided by 64 and rounded up: 64 gives 1, 65 gives 2, and 1000 gives
// 15.6 and so 16. Rounding down would leave the last points without blades.
TEST(GrassRendererTest, BuffersAndDispatchAreSizedForTheWorstCaseOfEveryPoint) {
    GpuMeadow m;
    ASSERT_TRUE(m.gl.ok()) << m.gl.why();
    struct Case {
        int points;
        int groups;
    };
    // Exactly one group, one past it, and the worked size.
    for (const Case c : {Case{64, 1}, Case{65, 2}, Case{1000, 16}}) {
        SCOPED_TRACE("N = " + std::to_string(c.points));
        FillRow(*m.field, c.points);
        // FillRow swaps the mesh behind the renderer's back, so without this request the step
        // would keep the buffers of the case before.
        m.renderer->Rebuild();
        m.world.Step();
        ASSERT_TRUE(m.renderer->initialized());
        EXPECT_EQ(m.renderer->dispatchSize(), c.groups);
        const GraphicsBuffer& source = *m.renderer->sourceBuffer();
        const GraphicsBuffer& draw = *m.renderer->drawBuffer();
        const GraphicsBuffer& args = *m.renderer->argsBuffer();
        EXPECT_EQ(source.count(), c.points);
        EXPECT_EQ(source.stride(), 12);
        // Worst case for a point: 4 blades of 5 segments, with 2 × 5 - 1 = 9 triangles a blade,
        // makes 36. A thousand points therefore reserve 36000 triangles, however few are appended
        // in a frame.
        EXPECT_EQ(draw.count(), 36 * c.points);
        // One element is a whole triangle: 3 vertices of 8 floats of 4 bytes. The tests that read
        // this buffer as plain floats rely on the same layout.
        EXPECT_EQ(draw.stride(), 96);
        EXPECT_TRUE(draw.hasCounter());
        EXPECT_EQ(args.count(), 1);
        // Four 4-byte integers, the record an indirect draw without indices reads: vertex count,
        // instance count, first vertex and first instance.
        EXPECT_EQ(args.stride(), 16);
        EXPECT_TRUE(args.target() & GraphicsBuffer::IndirectArguments);
        // The source holds the positions in point order.
        EXPECT_EQ(source.GetData<Vec3>(), m.field->vertices);
        const auto* n = m.Sent("_NumSourceVertices");
        ASSERT_TRUE(n);
        EXPECT_EQ(n->i, c.points);
        EXPECT_EQ(m.Sent("_MaxBladesPerVertex")->i, 4);
        EXPECT_EQ(m.Sent("_MaxSegmentsPerBlade")->i, 5);
    }
    // The message after the check is evaluated only when the check fails, so front() is not called
    // on an empty log.
    EXPECT_TRUE(m.world.log().diag().empty()) << m.world.log().diag().front().text;
}

// A meadow in which no point is out of view or thinned by distance, so triangle counts are exact
// multiples of the point count. The far corner (10, 0, -20) is about 46 from the camera, which is
// past the usual fade start of 40; hence the raised fade distances. The constructor already steps
// once, so buffers and counters can be read straight away.
struct SeenMeadow : GpuMeadow {
    explicit SeenMeadow(RenderBackend backend = RenderBackend::GL) : GpuMeadow(160, 240, 1.f, backend) {
        // High above the middle of a 20 by 20 field, near enough for full detail everywhere.
        renderer->minFadeDistance = 200.f;
        renderer->maxFadeDistance = 220.f;
        LookFrom({0.f, 38.f, 4.f}, {0.f, 0.f, -10.f});
        // Short enough that a test can advance past a regrowth in a few simulated frames.
        field->_grassRegenerationTime = 0.5f;
        field->ModifySize({20.f, 20.f});
        world.Step();
    }
};

// The triangle counter and the argument buffer are read separately and must agree: the counter
// counts appended triangles, the draw needs vertices, so the first argument is three times as
// large. The steps then hide one cell, let it grow back and hide everything, to show that both
// numbers start afresh in a new frame.
TEST(GrassRendererTest, TheFirstArgumentCountsThreeVerticesPerAppendedTriangleAndFollowsGrazing) {
    SeenMeadow m;
    ASSERT_TRUE(m.gl.ok()) << m.gl.why();
    ASSERT_TRUE(m.renderer->initialized());
    const int points = static_cast<int>(m.field->vertices.size());
    auto a = m.Args();
    EXPECT_EQ(a[0], 3 * static_cast<int>(m.Triangles()));
    EXPECT_EQ(a[1], 1);
    EXPECT_EQ(a[2], 0);
    EXPECT_EQ(a[3], 0);
    // The whole field is in view and near: every point grows its four blades of five segments.
    EXPECT_EQ(m.Triangles(), static_cast<std::uint32_t>(36 * points));

    // A grazed cell takes exactly its own points' blades away, and gives them back on regrowth.
    std::shared_ptr<Cell> cell = m.grids->grid()->GetCell({2.f, 0.f, -7.f});
    ASSERT_TRUE(cell);
    const int share = static_cast<int>(cell->grassIndices.size());
    // With an empty cell the subtraction below would change nothing and the grazing check would
    // pass without testing anything.
    ASSERT_GT(share, 0);
    cell->Disable();
    m.world.Step();
    EXPECT_EQ(m.Args()[0], 3 * 36 * (points - share));
    EXPECT_EQ(m.Args()[0], 3 * static_cast<int>(m.Triangles()));
    // The extra tenth of a second leaves frames after the regrowth is due for the new positions to
    // be uploaded and dispatched.
    m.world.Advance(m.field->_grassRegenerationTime + 0.1);
    EXPECT_EQ(m.Args()[0], 3 * 36 * points);

    // Every point hidden: nothing is appended, and the frame before does not linger.
    for (Vec3& v : m.field->vertices) v.y = -10.f;
    // The loop wrote the points directly, without going through a cell, so the upload has to be
    // requested here.
    m.renderer->Repaint();
    m.world.Step();
    EXPECT_EQ(m.Args()[0], 0);
    // The instance count stays 1 even with nothing to draw; the zero vertex count alone makes the
    // draw empty.
    EXPECT_EQ(m.Args()[1], 1);
    EXPECT_EQ(m.Triangles(), 0u);
}

// The detail a quality setting lowers: near blades of fewer segments, within the five the
// buffers are sized for, with fewer triangles each (2 × segments - 1).
TEST(GrassRendererTest, SegmentsPerBladeSetsTheNearBladesTrianglesWithinTheFixedMaximum) {
    // The number of segments is read anew in a frame, so a change needs no rebuild. It moves the
    // triangle count but neither the maximum sent to the kernel nor the size of the draw buffer.
    SeenMeadow m;
    ASSERT_TRUE(m.gl.ok()) << m.gl.why();
    ASSERT_TRUE(m.renderer->initialized());
    const auto points = static_cast<std::uint32_t>(m.field->vertices.size());
    const int drawCount = m.renderer->drawBuffer()->count();
    struct Case {
        int segments;
        std::uint32_t trianglesPerPoint;
    };
    // Triangles a point are 4 × (2 × segments - 1): 2 gives 12 and 3 gives 20. Out of range values
    // are clamped to 1 and 5, so 0 counts as 1 (4 triangles) and 9 as 5 (36). Letting 9 through
    // would mean 68 triangles a point, more than the 36 reserved.
    for (const Case c : {Case{2, 12}, Case{3, 20}, Case{1, 4}, Case{0, 4}, Case{9, 36}, Case{5, 36}}) {
        SCOPED_TRACE(c.segments);
        m.renderer->segmentsPerBlade = c.segments;
        m.world.Step();
        EXPECT_EQ(m.Triangles(), c.trianglesPerPoint * points);
        EXPECT_EQ(m.Args()[0], 3 * static_cast<int>(m.Triangles()));
        EXPECT_EQ(m.Sent("_MaxSegmentsPerBlade")->i, 5) << "the buffers keep their size";
        EXPECT_EQ(m.renderer->drawBuffer()->count(), drawCount);
    }
}

// Each blade of a point has its own 2 × segments + 1 vertices (an edge pair a level, then the
// tip), shared by its 2 × segments - 1 triangles.
TEST(GrassRendererTest, BladeIndicesShareEachBladesVerticesAmongItsTriangles) {
    // Needs no GPU, because the index list is computed from the two numbers alone. For 4 blades of
    // 5 segments that is 11 vertices and 27 indices a blade, so 108 indices over 44 vertices, with
    // the first tip at vertex 10.
    for (const int blades : {1, 4})
        for (const int segments : {1, 2, 5}) {
            SCOPED_TRACE(std::to_string(blades) + " blades of " + std::to_string(segments) + " segments");
            const std::vector<std::uint32_t> idx = BladeRenderer::BladeIndices(blades, segments);
            const auto perBlade = static_cast<std::uint32_t>(2 * segments + 1);
            ASSERT_EQ(idx.size(), static_cast<std::size_t>(blades * (2 * segments - 1) * 3));
            std::vector<int> uses(static_cast<std::size_t>(blades) * perBlade, 0);
            for (std::size_t t = 0; t < idx.size(); t += 3) {
                const std::uint32_t a = idx[t], b = idx[t + 1], c = idx[t + 2];
                // Checked as a hard stop, since the three indices are used below to write into the
                // counts.
                ASSERT_LT(std::max({a, b, c}), uses.size());
                EXPECT_TRUE(a != b && b != c && a != c) << "triangle " << t / 3 << " has no area";
                // Dividing by the vertices of a blade gives the blade's number: with 11 a blade,
                // vertex 10 belongs to blade 0 and vertex 11 to blade 1. A triangle with mixed
                // results would stretch between two blades.
                EXPECT_TRUE(a / perBlade == b / perBlade && b / perBlade == c / perBlade) << "one blade a triangle";
                ++uses[a];
                ++uses[b];
                ++uses[c];
            }
            for (std::size_t v = 0; v < uses.size(); ++v) {
                EXPECT_GE(uses[v], 1) << "vertex " << v << " is used";
                // Inner edge vertices serve three triangles; a vertex is never shaded once per triangle.
                EXPECT_LE(uses[v], 3) << "vertex " << v;
            }
            // The tip is the last vertex of each blade.
            EXPECT_EQ(idx[static_cast<std::size_t>(2 * segments - 1) * 3 - 1], perBlade - 1);
        }
}

// On the gles renderer (no compute) the draw's instances are the points in view that are not
// hidden, each with its index for the blades' seed; chunks out of view give none.
TEST(GrassRendererTest, OnGlesTheInstancesAreThePointsInViewLessTheHiddenOnes) {
    // Without a kernel the visible points are chosen before the draw, so hiding, regrowth and the
    // camera all show up in drawnPoints and in the instance buffer, while the triangles of a blade
    // come from a fixed index list.
    SeenMeadow m(RenderBackend::GLES);
    ASSERT_TRUE(m.gl.ok()) << m.gl.why();
    ASSERT_TRUE(m.renderer->initialized());
    ASSERT_TRUE(m.renderer->instanced());
    const int points = static_cast<int>(m.field->vertices.size());
    EXPECT_EQ(m.renderer->drawnPoints(), points);
    // Four floats an instance: the position in x, y and z and the point's index in w. A float
    // holds whole numbers exactly up to 16777216, so the index survives the trip.
    EXPECT_EQ(m.renderer->instanceBuffer()->stride(), 16);
    EXPECT_EQ(m.renderer->bladeIndexBuffer()->GetData<std::uint32_t>(), BladeRenderer::BladeIndices(4, 5));
    // Looks up each instance's point through its index, so the order of the instances does not
    // matter. Entries after the expected count are not looked at. A failed ASSERT in here leaves
    // just the lambda, and the test goes on.
    auto checkInstances = [&](int expected) {
        ASSERT_EQ(m.renderer->drawnPoints(), expected);
        const std::vector<glm::vec4> inst = m.renderer->instanceBuffer()->GetData<glm::vec4>();
        for (int i = 0; i < expected; ++i) {
            const auto index = static_cast<std::size_t>(inst[static_cast<std::size_t>(i)].w);
            ASSERT_LT(index, m.field->vertices.size());
            const Vec3 p = m.field->vertices[index];
            ASSERT_EQ(Vec3(inst[static_cast<std::size_t>(i)].x, inst[static_cast<std::size_t>(i)].y,
                           inst[static_cast<std::size_t>(i)].z), p);
            // Hidden points are moved down to -10 and standing ones are at 0, so -5 separates the
            // two with room on both sides.
            ASSERT_GT(p.y, -5.f) << "a hidden point was handed over";
        }
    };
    checkInstances(points);

    std::shared_ptr<Cell> cell = m.grids->grid()->GetCell({2.f, 0.f, -7.f});
    ASSERT_TRUE(cell);
    const int share = static_cast<int>(cell->grassIndices.size());
    cell->Disable();
    m.world.Step();
    checkInstances(points - share);
    m.world.Advance(m.field->_grassRegenerationTime + 0.1);
    EXPECT_EQ(m.renderer->drawnPoints(), points);

    // Fewer segments, fewer vertices a point.
    m.renderer->segmentsPerBlade = 2;
    m.world.Step();
    EXPECT_EQ(m.renderer->bladeIndexBuffer()->GetData<std::uint32_t>(), BladeRenderer::BladeIndices(4, 2));

    // Looking away from the field: no chunk is in view, nothing is drawn.
    m.LookFrom({0.f, 5.f, 10.f}, {0.f, 5.f, 30.f});
    m.world.Step();
    EXPECT_EQ(m.renderer->drawnPoints(), 0);
    // Only part of the field in view: some chunks, not all.
    m.LookFrom({0.f, 3.f, -2.f}, {8.f, 0.f, -4.f});
    m.world.Step();
    // Both limits are needed: more than zero alone would pass with no culling at all, and fewer
    // than all would pass with everything culled.
    EXPECT_GT(m.renderer->drawnPoints(), 0);
    EXPECT_LT(m.renderer->drawnPoints(), points);
    EXPECT_TRUE(m.world.log().diag().empty()) << m.world.log().diag().front().text;
}

// A single point at the origin makes the camera's distance the distance of all blades, so a row of
// the table tests one spot on the fade. Distances are given as ranges where the blades' random
// seeds decide the exact count; 36 in full view and 0 from 61 on are exact.
TEST(GrassRendererTest, BladesThinOutShrinkAndVanishWithDistanceFromTheCamera) {
    GpuMeadow m;
    ASSERT_TRUE(m.gl.ok()) << m.gl.why();
    FillRow(*m.field, 1);
    m.renderer->Rebuild();
    struct Case {
        float distance;
        int minTriangles, maxTriangles;
    };
    // Full detail near; fewer segments towards the fade's start at 40; fewer, shorter blades
    // through the fade; nothing from 60 on.
    const Case cases[] = {{5.f, 36, 36}, {30.f, 20, 35}, {50.f, 2, 20}, {59.f, 1, 12}, {61.f, 0, 0}, {200.f, 0, 0}};
    // Filled by the case at distance 5 and compared with at 50, so the near case has to stay ahead
    // of the half-faded one in the table.
    float nearTop = 0.f;
    for (const Case& c : cases) {
        SCOPED_TRACE("at " + std::to_string(c.distance));
        const Vec3 dir = Vec3(0.f, 1.f, 1.f).normalized();
        m.LookFrom(dir * c.distance, Vec3::zero());
        m.world.Step();
        const int triangles = static_cast<int>(m.Triangles());
        EXPECT_GE(triangles, c.minTriangles);
        EXPECT_LE(triangles, c.maxTriangles);
        EXPECT_EQ(m.Args()[0], 3 * triangles);
        // The tallest vertex, read from the triangles (8 floats a vertex, y second).
        const auto f = m.renderer->drawBuffer()->GetData<float>();
        // The buffer is read back at its full worst-case size, but just the first triangles × 3
        // vertices belong to this frame. With no triangles the top stays 0.
        float top = 0.f;
        for (int i = 0; i < triangles * 3; ++i) top = std::max(top, f[static_cast<std::size_t>(i) * 8 + 1]);
        if (c.distance == 5.f) nearTop = top;
        if (c.distance == 50.f) {
            EXPECT_LT(top, 0.7f * nearTop) << "half faded, about half as tall";
        }
    }
    EXPECT_GT(nearTop, 0.6f);
    EXPECT_LT(nearTop, 1.25f + 0.1f);
}

// One vertex of the blade triangles: world position, then the height share along the blade.
struct BladeVertex {
    Vec3 position;
    float t;
};
// Unpacks the triangles appended in the last frame, three vertices each, in buffer order. Of the 8
// floats of a vertex the first four are kept. The counter and not the buffer's length sets the
// end, because the buffer is sized for the worst case.
std::vector<BladeVertex> Vertices(const GpuMeadow& m) {
    const auto f = m.renderer->drawBuffer()->GetData<float>();
    std::vector<BladeVertex> out;
    for (std::uint32_t i = 0; i < m.Triangles() * 3; ++i) {
        const float* v = &f[static_cast<std::size_t>(i) * 8];
        out.push_back({{v[0], v[1], v[2]}, v[3]});
    }
    return out;
}

// One point in full detail gives 108 vertices, and with a single point no other point's triangles
// can mix into the append order. That is what lets vertex i of one frame be compared with vertex i
// of a later one. The still-air case shows that time alone moves nothing.
TEST(GrassRendererTest, BladesRiseFromTheirTuftToTheirHeightAndOnlyTheirUpperPartsSway) {
    struct Case {
        const char* what;
        float windStrength;
    };
    for (const Case c : {Case{"still air", 0.f}, Case{"wind", 0.05f}}) {
        SCOPED_TRACE(c.what);
        GpuMeadow m;
        ASSERT_TRUE(m.gl.ok()) << m.gl.why();
        m.renderer->windStrength = c.windStrength;
        m.field->vertices = {{2.f, 0.f, -3.f}};
        m.field->mesh = Mesh::Create("One");
        m.field->mesh->SetVertices(m.field->vertices);
        m.field->mesh->RecalculateBounds();
        m.renderer->Rebuild();
        m.LookFrom({2.f, 4.f, 1.f}, {2.f, 0.f, -3.f});
        m.world.Step();
        const std::vector<BladeVertex> first = Vertices(m);
        ASSERT_EQ(first.size(), 36u * 3u);
        // Both start outside the range of blade heights, so the first tip found replaces them. If
        // no vertex had a share of exactly 1, the two limits below would still hold, but the check
        // of their difference would fail.
        float lowestTip = 10.f, highestTip = 0.f;
        for (const BladeVertex& v : first) {
            EXPECT_GE(v.t, 0.f);
            EXPECT_LE(v.t, 1.f);
            // A tip stands the blade's full height: 1, give or take 0.25.
            if (v.t == 1.f) {
                lowestTip = std::min(lowestTip, v.position.y);
                highestTip = std::max(highestTip, v.position.y);
            }
            if (v.t == 0.f) {
                // Roots stand on the ground within the tuft around the point.
                EXPECT_NEAR(v.position.y, 0.f, 1e-5f);
                EXPECT_LE(std::abs(v.position.x - 2.f), 0.3f + 0.2f);
                EXPECT_LE(std::abs(v.position.z + 3.f), 0.3f + 0.2f);
            }
        }
        EXPECT_GE(lowestTip, 0.75f - 1e-4f);
        EXPECT_LE(highestTip, 1.25f + 1e-4f);
        EXPECT_GT(highestTip - lowestTip, 0.05f) << "blades differ in height";

        // Camera, points and tuning are left alone, so time is the one input that differs between
        // the two frames.
        m.world.Advance(0.7);
        const std::vector<BladeVertex> later = Vertices(m);
        ASSERT_EQ(later.size(), first.size());
        // Sorted by the height share in the first frame: vertices at 0 count as root, and all
        // others, not just the tips, go into tipMove.
        float rootMove = 0.f, tipMove = 0.f;
        for (std::size_t i = 0; i < first.size(); ++i) {
            const float d = (later[i].position - first[i].position).magnitude();
            (first[i].t == 0.f ? rootMove : tipMove) = std::max(first[i].t == 0.f ? rootMove : tipMove, d);
        }
        EXPECT_LT(rootMove, 1e-5f) << "roots stay put";
        if (c.windStrength > 0.f) {
            EXPECT_GT(tipMove, 0.01f);
        } else {
            EXPECT_LT(tipMove, 1e-5f);
        }
    }
}

// Repaint sets a flag and the upload happens once in the step, however many cells asked. The
// counter is compared with its value at the start, as building the meadow may already have
// uploaded.
TEST(GrassRendererTest, HidesAndRegrowthsOfOneFrameMakeOneUploadAndARebuildDropsAPendingOne) {
    SeenMeadow m;
    ASSERT_TRUE(m.gl.ok()) << m.gl.why();
    const int before = m.renderer->repaintUploads();
    // Two cells eaten in the same frame as another grows back: one upload at the frame's end.
    m.grids->grid()->GetCell({-3.f, 0.f, -3.f})->Disable();
    m.grids->grid()->GetCell({3.f, 0.f, -3.f})->Disable();
    // Stands in for a cell growing back: a point is written directly and the upload requested, in
    // the same frame as the two hides.
    m.field->vertices[0].y = 0.f;
    m.renderer->Repaint();
    EXPECT_TRUE(m.renderer->needsRepaint());
    m.world.Step();
    EXPECT_EQ(m.renderer->repaintUploads(), before + 1);
    EXPECT_FALSE(m.renderer->needsRepaint());
    EXPECT_EQ(m.renderer->sourceBuffer()->GetData<Vec3>(), m.field->vertices);
    m.world.Step(3);
    EXPECT_EQ(m.renderer->repaintUploads(), before + 1) << "no request, no upload";

    // A rebuild already carries the current positions.
    m.field->vertices[1].y = -10.f;
    m.renderer->Repaint();
    // Asked for after the repaint, so both requests are pending together. The rebuild has to clear
    // the repaint flag as well, or the next frame would upload the same positions a second time.
    m.renderer->Rebuild();
    m.world.Step();
    EXPECT_FALSE(m.renderer->needsRepaint());
    EXPECT_FALSE(m.renderer->needsRebuild());
    EXPECT_EQ(m.renderer->repaintUploads(), before + 1);
    // The hidden height arrived although the repaint counter did not move, so the rebuild took the
    // positions from the field's vertices; the mesh was not updated here.
    EXPECT_EQ(m.renderer->sourceBuffer()->GetData<Vec3>()[1].y, -10.f);
}

// The renderer draws with its own copy, so colours, shadow pass and buffer binding can change
// without touching the shared material. Without the override the copy shows the material's values,
// with it the renderer's. The shadow switch follows the same flag in the table, so two rows cover
// both settings.
TEST(GrassRendererTest, TheMaterialCopyKeepsItsOwnColoursUnlessTheRendererOverridesThem) {
    struct Case {
        bool overrideMaterial;
        Rgba top, base;
        float ambient;
    };
    const Rgba own{0.2f, 0.3f, 0.4f, 1.f};
    for (const Case c : {Case{false, own, own, 0.7f}, Case{true, {0.f, 1.f, 0.f, 1.f}, {1.f, 1.f, 0.f, 1.f}, 0.1f}}) {
        SCOPED_TRACE(c.overrideMaterial ? "override" : "own colours");
        GpuMeadow m;
        ASSERT_TRUE(m.gl.ok()) << m.gl.why();
        m.renderer->_material->SetColor("_TopColor", own);
        m.renderer->_material->SetColor("_BaseColor", own);
        m.renderer->_material->SetFloat("_AmbientStrength", 0.7f);
        m.renderer->overrideMaterial = c.overrideMaterial;
        m.renderer->castShadow = c.overrideMaterial;
        // Sizing the field requests the rebuild, so the material's values and the switches are set
        // before it to be in place when the copy is made.
        m.field->ModifySize({2.f, 2.f});
        m.world.Step();
        const auto& copy = m.renderer->material();
        ASSERT_TRUE(copy);
        EXPECT_NE(copy, m.renderer->_material);
        EXPECT_EQ(copy->GetColor("_TopColor"), c.top);
        EXPECT_EQ(copy->GetColor("_BaseColor"), c.base);
        EXPECT_FLOAT_EQ(copy->GetFloat("_AmbientStrength"), c.ambient);
        EXPECT_EQ(copy->GetShaderPassEnabled("ShadowCaster"), c.overrideMaterial);
        EXPECT_EQ(copy->GetBuffer("_DrawTriangles"), m.renderer->drawBuffer());
        // The scene's material is never written.
        EXPECT_EQ(m.renderer->_material->GetColor("_TopColor"), own);
        // Matters most in the row without shadows: there the pass is off in the copy and must
        // still be on in the material it came from.
        EXPECT_TRUE(m.renderer->_material->GetShaderPassEnabled("ShadowCaster"));
    }
}

// Values pass through on their way to the kernel: fade distances are sent squared, so 30 becomes
// 900 and 60 becomes 3600 and no root is needed for a point, and a curve of -3 is raised to 0. The
// fog goes to the material copy instead, since it is applied when drawing.
TEST(GrassRendererTest, FrameInputsFollowTheTuningTheCameraAndTheFog) {
    GpuMeadow m;
    ASSERT_TRUE(m.gl.ok()) << m.gl.why();
    m.renderer->bladeCurveAmount = -3.f;
    m.renderer->minFadeDistance = 30.f;
    m.renderer->grassWidth = 0.08f;
    m.world.scene().GetSystem<RenderSystem>().settings.fogStartDistance = 12.f;
    m.world.scene().GetSystem<RenderSystem>().settings.fogEndDistance = 45.f;
    m.LookFrom({1.f, 12.f, 8.f}, {0.f, 0.f, -5.f});
    m.field->ModifySize({10.f, 10.f});
    m.world.Step(3);
    struct Case {
        const char* name;
        float value;
    };
    const Case floats[] = {{"_GrassHeight", 1.f},     {"_GrassWidth", 0.08f},      {"_GrassRandomHeight", 0.25f},
                           {"_WindSpeed", 10.f},      {"_WindStrength", 0.05f},    {"_InteractorRadius", 0.3f},
                           {"_InteractorStrength", 5.f}, {"_BladeRadius", 0.6f},   {"_BladeForward", 0.38f},
                           {"_BladeCurve", 0.f},      {"_MinFadeDistSqr", 900.f},  {"_MaxFadeDistSqr", 3600.f},
                           {"_Time", static_cast<float>(Time::time())}};
    // The names and values are read from what was last sent, so the time compared is that of the
    // third step.
    for (const Case& c : floats) {
        SCOPED_TRACE(c.name);
        const auto* v = m.Sent(c.name);
        ASSERT_TRUE(v);
        EXPECT_FLOAT_EQ(v->f(), c.value);
    }
    EXPECT_EQ(glm::vec3(m.Sent("_CameraPositionWS")->v()), glm::vec3(1.f, 12.f, 8.f));
    EXPECT_EQ(m.Sent("_CameraPositionWS")->v().w, 0.f);
    EXPECT_FLOAT_EQ(m.renderer->material()->GetFloat("_FogStartDistance"), 12.f);
    EXPECT_FLOAT_EQ(m.renderer->material()->GetFloat("_FogEndDistance"), 45.f);

    // The footprint: the top corners are the screen's own, the lower ones 200 pixels outside.
    const auto corners = m.renderer->footprint();
    // Screen y counts upwards from the bottom edge, so the height marks the upper corners and -200
    // lies below the view. The order, upper left, upper right, lower right, lower left, runs round
    // the outline and has to match the names.
    const float w = static_cast<float>(m.gl.width()), h = static_cast<float>(m.gl.height());
    const Vec2 expected[] = {{0.f, h}, {w, h}, {w + 200.f, -200.f}, {-200.f, -200.f}};
    const char* names[] = {"_UpperLeft", "_UpperRight", "_LowerRight", "_LowerLeft"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_NEAR(corners[i].y, 0.f, 1e-4f);
        // Projecting the ground corner back to the screen checks the ray cast without repeating
        // its arithmetic: a right corner returns to the pixel it started from, within a twentieth
        // of a pixel.
        const Vec3 screen = m.camera->WorldToScreenPoint(corners[i]);
        EXPECT_NEAR(screen.x, expected[i].x, 0.05f);
        EXPECT_NEAR(screen.y, expected[i].y, 0.05f);
        const glm::vec4 sent = m.Sent(names[i])->v();
        EXPECT_EQ(glm::vec3(sent), glm::vec3(corners[i]));
        EXPECT_EQ(sent.w, 0.f);
    }
}

// Rays towards the sky never meet the ground, so a corner cannot be found there. In the first case
// the lower two corners could still be found, yet all four stay as they were: old and new corners
// are not mixed.
TEST(GrassRendererTest, AViewAboveTheHorizonLeavesTheFootprintAsItWas) {
    GpuMeadow m;
    ASSERT_TRUE(m.gl.ok()) << m.gl.why();
    m.LookFrom({0.f, 12.f, 8.f}, {0.f, 0.f, -5.f});
    m.field->ModifySize({10.f, 10.f});
    m.world.Step();
    const auto seen = m.renderer->footprint();
    const glm::vec4 sent = m.Sent("_UpperLeft")->v();

    struct Case {
        const char* what;
        Vec3 target;
    };
    // The top of the view in the sky; the whole view in the sky; looking straight up.
    for (const Case c : {Case{"top corners in the sky", {0.f, 12.f, -30.f}}, Case{"all sky", {0.f, 40.f, -10.f}},
                         Case{"straight up", {0.f, 50.f, 8.01f}}}) {
        // The straight-up target is 0.01 off the camera's z of 8, so the view direction is not
        // exactly parallel to the vertical axis.
        SCOPED_TRACE(c.what);
        m.LookFrom({0.f, 12.f, 8.f}, c.target);
        m.world.Step();
        const char* names[] = {"_UpperLeft", "_UpperRight", "_LowerRight", "_LowerLeft"};
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(glm::vec3(m.Sent(names[i])->v()), glm::vec3(seen[i])) << names[i];
        EXPECT_EQ(m.Sent("_UpperLeft")->v(), sent);
    }
    // Looking down again moves it.
    m.LookFrom({5.f, 12.f, 8.f}, {5.f, 0.f, -5.f});
    m.world.Step();
    EXPECT_NE(glm::vec3(m.Sent("_UpperLeft")->v()), glm::vec3(seen[0]));
    EXPECT_EQ(m.Sent("_FootprintValid")->i, 1);
}

// Keeping the old corners is harmless only while the kernel is told not to use them. Here the kept
// footprint lies about x 100 while the field is near 0, so blades appear only if the valid flag of
// 0 switches that test off.
TEST(GrassRendererTest, AStaleFootprintDoesNotHideGrassThatIsInView) {
    GpuMeadow m;
    ASSERT_TRUE(m.gl.ok()) << m.gl.why();
    m.field->ModifySize({10.f, 10.f});
    // Down at the ground far from the field: a footprint that holds none of its points.
    m.LookFrom({100.f, 12.f, 8.f}, {100.f, 0.f, -5.f});
    m.world.Step();
    // Confirms that the first view culls the whole field; otherwise the second half would prove
    // nothing about the old footprint.
    ASSERT_EQ(m.Triangles(), 0u);
    // Then across the field to the horizon: the field fills the lower half of the view.
    m.LookFrom({0.f, 3.f, 6.f}, {0.f, 3.f, -30.f});
    m.world.Step();
    EXPECT_EQ(m.Sent("_FootprintValid")->i, 0);
    EXPECT_GT(m.Triangles(), 0u);
    EXPECT_EQ(m.Args()[0], 3 * static_cast<int>(m.Triangles()));
}

// Takes away one of the three things needed at a time: points, kernel or material. Setup must then
// stop as a whole, leaving no buffer or copy from the part that was there.
TEST(GrassRendererTest, NothingIsMadeDispatchedOrDrawnWithoutPointsOrAssets) {
    struct Case {
        const char* what;
        bool points, kernel, material;
    };
    for (const Case c : {Case{"empty field", false, true, true}, Case{"no kernel", true, false, true},
                         Case{"no material", true, true, false}}) {
        SCOPED_TRACE(c.what);
        GpuMeadow m;
        ASSERT_TRUE(m.gl.ok()) << m.gl.why();
        // Taken away before the field is sized and the world first stepped, so the first rebuild
        // already finds the asset missing.
        if (!c.kernel) m.renderer->_computeShader.reset();
        if (!c.material) m.renderer->_material.reset();
        m.LookFrom({0.f, 8.f, 6.f}, {0.f, 0.f, -2.f});
        if (c.points) m.field->ModifySize({4.f, 4.f});
        else m.field->mesh = Mesh::Create("Empty"), m.renderer->Rebuild();
        m.world.Step(2);
        EXPECT_FALSE(m.renderer->initialized());
        EXPECT_FALSE(m.renderer->sourceBuffer());
        EXPECT_FALSE(m.renderer->drawBuffer());
        EXPECT_FALSE(m.renderer->argsBuffer());
        EXPECT_FALSE(m.renderer->computeShader());
        EXPECT_FALSE(m.renderer->material());
        EXPECT_EQ(m.world.scene().GetSystem<RenderSystem>().lastFrame().drawCalls, 0);
        // The request is used up even though nothing could be built, so a missing asset does not
        // cause a new attempt in each frame.
        EXPECT_FALSE(m.renderer->needsRebuild());
    }
}

TEST(GrassRendererTest, AMissingAssetIsTriedAgainAtTheNextRebuild) {
    GpuMeadow m;
    ASSERT_TRUE(m.gl.ok()) << m.gl.why();
    auto kernel = m.renderer->_computeShader;
    m.renderer->_computeShader.reset();
    m.field->ModifySize({4.f, 4.f});
    m.world.Step();
    EXPECT_FALSE(m.renderer->initialized());
    m.renderer->_computeShader = kernel;
    // A step with the kernel back in place but no request, to tell a retry caused by the request
    // from one caused by the asset.
    m.world.Step();
    EXPECT_FALSE(m.renderer->initialized()) << "only a rebuild request tries again";
    m.renderer->Rebuild();
    m.world.Step();
    EXPECT_TRUE(m.renderer->initialized());
}

// Disabling frees the buffers and the material copy at once, without waiting for a step. Enabling
// again does not bring them back by itself; a rebuild has to be requested, and until then no draw
// call is made.
TEST(GrassRendererTest, DisablingReleasesEverythingAndReenablingWaitsForARebuild) {
    GpuMeadow m;
    ASSERT_TRUE(m.gl.ok()) << m.gl.why();
    m.LookFrom({0.f, 8.f, 6.f}, {0.f, 0.f, -2.f});
    m.field->ModifySize({4.f, 4.f});
    m.world.Step();
    ASSERT_TRUE(m.renderer->initialized());
    // A second owner of the buffer: dropping the renderer's pointer alone would not free it, so
    // the release has to be explicit.
    std::shared_ptr<GraphicsBuffer> draw = m.renderer->drawBuffer();
    EXPECT_EQ(m.world.scene().GetSystem<RenderSystem>().lastFrame().drawCalls, 1);

    m.renderer->SetEnabled(false);
    EXPECT_FALSE(m.renderer->initialized());
    EXPECT_FALSE(draw->IsValid()) << "the GPU memory is freed even while someone holds the buffer";
    EXPECT_FALSE(m.renderer->material());
    m.world.Step();
    EXPECT_EQ(m.world.scene().GetSystem<RenderSystem>().lastFrame().drawCalls, 0);

    m.renderer->SetEnabled(true);
    m.world.Step();
    EXPECT_FALSE(m.renderer->initialized());
    EXPECT_EQ(m.world.scene().GetSystem<RenderSystem>().lastFrame().drawCalls, 0);
    m.renderer->Rebuild();
    m.world.Step();
    EXPECT_TRUE(m.renderer->initialized());
    EXPECT_EQ(m.world.scene().GetSystem<RenderSystem>().lastFrame().drawCalls, 1);
}

// A turned box is enclosed by an upright one: the centre goes through the whole transform, and
// each new half size is the sum of the scaled old ones weighted by the absolute values of the
// rotation.
TEST(GrassRendererTest, BoundsGrowByTheBladeSizeAndEncloseTheTurnedBoxInTheWorld) {
    GpuMeadow m;
    ASSERT_TRUE(m.gl.ok()) << m.gl.why();
    m.field->ModifySize({4.f, 2.f});
    m.world.Step();
    // The points lie flat from x -2 to 2 and z -2 to 0; blades of 1 + 0.25 add 0.625 a side.
    const Aabb& local = m.renderer->localBounds();
    EXPECT_EQ(local.center, Vec3(0.f, 0.f, -1.f));
    EXPECT_EQ(local.extents, Vec3(2.625f, 0.625f, 1.625f));

    struct Case {
        Vec3 position, euler, scale;
        Aabb expected;
    };
    // Off centre and with three different half sizes, so a swapped axis or a forgotten centre
    // changes the result.
    const Aabb box(Vec3(1.f, 0.f, 0.f), Vec3(1.f, 2.f, 3.f));
    // At 90 degrees about y the centre offset (1, 0, 0) turns to (0, 0, -1), giving (5, 1, -1),
    // and the x and z half sizes trade places. In the last row the turn about z comes first,
    // making the half sizes 2, 1, 3; the 45 degrees then give (2 + 3) × 0.707, about 3.54, on both
    // x and z.
    const Case cases[] = {
        {{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, box},
        {{5.f, 1.f, 0.f}, {0.f, 90.f, 0.f}, {1.f, 1.f, 1.f}, Aabb(Vec3(5.f, 1.f, -1.f), Vec3(3.f, 2.f, 1.f))},
        {{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {2.f, 1.f, 0.5f}, Aabb(Vec3(2.f, 0.f, 0.f), Vec3(2.f, 2.f, 1.5f))},
        // A quarter turn about z and then 45 degrees about y mix every axis.
        {{0.f, 0.f, 0.f}, {0.f, 45.f, 90.f}, {1.f, 1.f, 1.f},
         Aabb(Vec3(0.f, 1.f, 0.f), Vec3(2.f * std::sqrt(0.5f) + 3.f * std::sqrt(0.5f), 1.f, 5.f * std::sqrt(0.5f)))},
    };
    for (const Case& c : cases) {
        m.fieldObject->transform().SetPosition(c.position);
        m.fieldObject->transform().SetEulerAngles(c.euler);
        m.fieldObject->transform().SetLocalScale(c.scale);
        // The box is passed in directly and the transform is read at the call, so neither a step
        // nor a rebuild is needed between cases.
        const Aabb got = m.renderer->TransformBounds(box);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(got.center[a], c.expected.center[a], 1e-5f) << "centre axis " << a;
            EXPECT_NEAR(got.extents[a], c.expected.extents[a], 1e-5f) << "extent axis " << a;
        }
    }
}

} // namespace
} // namespace meadow
