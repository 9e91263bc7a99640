/*
 * Runs the painted grass renderer on a real GL context and reads its GPU buffers back to see what
 * was uploaded and what grew. The painter turns its points into a mesh, enabling the object makes
 * the renderer copy that mesh into its own vertices and buffers, and each step of the world then
 * produces a frame. On the GL backend the tests look at the triangle and argument buffers, on GLES
 * at a buffer of instances. Edits to the copy reach the GPU after a repaint request, and disabling
 * the object drops the buffers.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/input/ScriptedInput.h"
#include "engine/render/Camera.h"
#include "engine/render/ComputeShader.h"
#include "engine/render/GraphicsBuffer.h"
#include "engine/render/Material.h"
#include "engine/render/PropertyId.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "src/grass/GeometryGrassPainter.h"
#include "src/grass/GrassComputeRenderer.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/InputDriver.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// Painted grass on a real GL context, seen from above; the renderer comes up when `Enable`
// runs, after the points are painted.
struct PaintedGpu {
    // Stands before the world on purpose: members are destroyed in reverse order, so the context
    // is still there while the components that hold GPU buffers go away.
    test::GlTestContext gl;
    test::TestWorld world;
    Camera* camera = nullptr;
    GameObject* object = nullptr;
    GeometryGrassPainter* painter = nullptr;
    GrassComputeRenderer* renderer = nullptr;

    explicit PaintedGpu(RenderBackend backend = RenderBackend::GL) : gl(160, 240, backend) {
        GameObject* cam = world.Create("Main Camera");
        cam->tag = "MainCamera";
        // Near enough for full detail.
        cam->transform().SetPosition({0.f, 8.f, 3.f});
        cam->transform().LookAt({0.f, 0.f, 0.f});
        camera = cam->AddComponent<Camera>();
        object = world.Create("Painted Grass");
        // Switched off before the components are added, so the renderer does not start while there
        // are no points to copy.
        object->SetActive(false);
        painter = object->AddComponent<GeometryGrassPainter>();
        renderer = object->AddComponent<GrassComputeRenderer>([](GrassComputeRenderer& r) {
            r.computeShader = ComputeShader::Find("PaintedGrass");
            r.material = Material::Create("PaintedGrass");
        });
    }
    // n points on a small square patch, all in view.
    void Paint(int n) {
        // Ten points to a row, 0.3 apart, with x from -1.5 to 1.2. Point 7 alone gets a tint and a
        // half alpha, which lets tests recognise it in a buffer and see what happens to its alpha.
        for (int i = 0; i < n; ++i) {
            painter->positions.push_back({static_cast<float>(i % 10) * 0.3f - 1.5f, 0.f, static_cast<float>(i / 10) * 0.3f - 1.5f});
            painter->colors.push_back(i == 7 ? Rgba(0.2f, 0.4f, 0.6f, 0.5f) : Rgba::white());
            painter->normals.push_back(Vec3::up());
            painter->length.push_back({1.f, 0.8f});
        }
        // Has to follow the loop: the renderer reads the mesh and not these arrays, so points
        // added later would be missing from it.
        painter->UpdateMesh();
    }
    void Enable() { object->SetActive(true); }
    // Reads the indirect draw arguments back from the GPU. The first entry is the vertex count and
    // the second the instance count, as GL lays out a non-indexed indirect draw.
    std::array<std::int32_t, 4> Args() const {
        std::array<std::int32_t, 4> a{};
        renderer->argsBuffer()->GetData(a.data(), sizeof(a));
        return a;
    }
    // Looks in the renderer's own copy of the compute shader, where the frame's inputs are set.
    // The result is null for a name that was not sent, so test it before reading a value that may
    // be missing.
    const PropertyBlock::Value* Sent(const char* name) const {
        return renderer->computeShaderCopy()->values().Find(PropertyId::Of(name));
    }
};

// A source element is 11 floats: position 3, normal 3, uv 2 and colour 3, which makes 44 bytes, or
// 4400 for 100 points. The draw buffer has room for 36 triangles per point, so 3600.
TEST(GrassComputeRendererTest, BuffersHoldTheRichSourceElementAndTheWorstCaseOfTriangles) {
    PaintedGpu p;
    ASSERT_TRUE(p.gl.ok()) << p.gl.why();
    p.Paint(100);
    p.Enable();
    ASSERT_TRUE(p.renderer->initialized());
    EXPECT_EQ(p.renderer->sourceMesh, p.painter->mesh);
    EXPECT_EQ(p.renderer->sourceBuffer()->sizeInBytes(), 4400u);
    EXPECT_EQ(p.renderer->sourceBuffer()->stride(), 44);
    EXPECT_EQ(p.renderer->drawBuffer()->count(), 3600);
    EXPECT_EQ(p.renderer->drawBuffer()->stride(), 108);
    EXPECT_EQ(p.renderer->argsBuffer()->sizeInBytes(), 16u);
    EXPECT_EQ(p.renderer->dispatchSize(), 2);

    // The copy is the mesh, vertex by vertex; a colour loses its alpha.
    const auto& v = p.renderer->vertices();
    ASSERT_EQ(v.size(), 100u);
    EXPECT_EQ(v[7].color, Vec3(0.2f, 0.4f, 0.6f));
    EXPECT_EQ(v[12].position, p.painter->positions[12]);
    EXPECT_EQ(v[12].normal, Vec3::up());
    EXPECT_EQ(v[12].uv, Vec2(1.f, 0.8f));
    // Reads the raw floats to check the layout the shader sees. Point 7 starts at 7 * 11 = 77,
    // with its colour at offsets 8 to 10; offset 7 is the second uv number.
    const auto floats = p.renderer->sourceBuffer()->GetData<float>();
    ASSERT_EQ(floats.size(), 1100u);
    EXPECT_FLOAT_EQ(floats[7 * 11 + 8], 0.2f);
    EXPECT_FLOAT_EQ(floats[7 * 11 + 9], 0.4f);
    EXPECT_FLOAT_EQ(floats[7 * 11 + 10], 0.6f);
    EXPECT_FLOAT_EQ(floats[12 * 11 + 7], 0.8f);

    // Every point in view and near grows 36 triangles, counted 3 vertices each.
    p.world.Step();
    // The buffer is filled to its last place here: 100 * 36 triangles. The argument buffer counts
    // vertices, so it holds three times as many, 10800.
    EXPECT_EQ(p.renderer->drawBuffer()->GetCounterValue(), 3600u);
    EXPECT_EQ(p.Args()[0], 3 * 3600);
    EXPECT_EQ(p.Args()[1], 1);
    // The text after `<<` is evaluated only when the check fails, so `front()` is not called on an
    // empty list.
    EXPECT_TRUE(p.world.log().diag().empty()) << p.world.log().diag().front().text;
}

TEST(GrassComputeRendererTest, HiddenPointsGrowNothingAndComeBackOnRepaint) {
    PaintedGpu p;
    ASSERT_TRUE(p.gl.ok()) << p.gl.why();
    p.Paint(20);
    p.Enable();
    p.world.Step();
    ASSERT_EQ(p.Args()[0], 3 * 36 * 20);
    // Moves three points of the renderer's copy far below the ground, which is how they are
    // hidden. The GPU still holds the old heights until `needsRepaint` is set and a frame runs;
    // then 17 points remain, 3 * 36 * 17 = 1836 vertices.
    for (int i : {3, 4, 5}) p.renderer->EditVertexBuffer(i, -10.f);
    p.renderer->EditVertexBuffer(20, -10.f);  // past the end: ignored
    p.renderer->EditVertexBuffer(-1, -10.f);
    p.world.Step();
    EXPECT_EQ(p.Args()[0], 3 * 36 * 20) << "no upload without a repaint request";
    p.renderer->needsRepaint = true;
    p.world.Step();
    // The renderer clears the flag itself, so one request leads to one upload.
    EXPECT_FALSE(p.renderer->needsRepaint);
    EXPECT_EQ(p.Args()[0], 3 * 36 * 17);
    // The painter's points stay as they were. This is what lets the grass return when the copy is
    // made anew.
    EXPECT_EQ(p.painter->positions[3].y, 0.f);

    // Enabling again rebuilds the copy from the mesh: all grass stands.
    p.object->SetActive(false);
    EXPECT_FALSE(p.renderer->initialized());
    EXPECT_FALSE(p.renderer->drawBuffer());
    p.object->SetActive(true);
    p.world.Step();
    EXPECT_EQ(p.renderer->vertices()[3].position.y, 0.f);
    EXPECT_EQ(p.Args()[0], 3 * 36 * 20);
}

// On the gles renderer the painted points in view are the draw's instances: each element
// whole (position, normal, uv, colour) with the point's index after it, hidden points left
// out once a repaint asks, and "_Draw" sent to the material that builds the blades.
TEST(GrassComputeRendererTest, OnGlesThePaintedPointsAreTheInstancesWithAllTheyCarry) {
    // Here the GPU is not asked to grow triangles into a buffer; the visible points are uploaded
    // as instances instead. One takes 48 bytes: the 11 floats of a source element and the index as
    // a twelfth.
    PaintedGpu p(RenderBackend::GLES);
    ASSERT_TRUE(p.gl.ok()) << p.gl.why();
    p.Paint(20);
    p.Enable();
    p.world.Step();
    ASSERT_TRUE(p.renderer->instanced());
    ASSERT_EQ(p.renderer->drawnPoints(), 20);
    ASSERT_EQ(p.renderer->instanceBuffer()->stride(), 48);
    // Sized by the points drawn at the time of the call, so calling it again after a repaint gives
    // the shorter list.
    auto instances = [&] {
        std::vector<std::array<float, 12>> out(static_cast<std::size_t>(p.renderer->drawnPoints()));
        p.renderer->instanceBuffer()->GetData(out.data(), out.size() * sizeof(out[0]));
        return out;
    };
    bool sawTinted = false;
    for (const auto& e : instances()) {
        // Points are matched by the index they carry and not by their place in the buffer, so the
        // test does not depend on the order of the instances. The index is stored as a float and
        // is checked before it is used.
        const auto i = static_cast<std::size_t>(e[11]);
        ASSERT_LT(i, p.painter->positions.size());
        EXPECT_EQ(Vec3(e[0], e[1], e[2]), p.painter->positions[i]);
        EXPECT_EQ(Vec3(e[3], e[4], e[5]), Vec3::up());
        EXPECT_EQ(Vec2(e[6], e[7]), Vec2(1.f, 0.8f));
        if (i == 7) {
            sawTinted = true;
            EXPECT_FLOAT_EQ(e[8], 0.2f);
            EXPECT_FLOAT_EQ(e[9], 0.4f);
            EXPECT_FLOAT_EQ(e[10], 0.6f);
        }
    }
    // Without this, the colour checks would pass unnoticed if point 7 had been left out.
    EXPECT_TRUE(sawTinted);

    for (int i : {3, 4, 5}) p.renderer->EditVertexBuffer(i, -10.f);
    p.world.Step();
    EXPECT_EQ(p.renderer->drawnPoints(), 20) << "no upload without a repaint request";
    p.renderer->needsRepaint = true;
    p.world.Step();
    EXPECT_EQ(p.renderer->drawnPoints(), 17);
    for (const auto& e : instances()) EXPECT_TRUE(e[11] < 3.f || e[11] > 5.f) << e[11];

    test::InputDriver input(p.world);
    // The press falls in the second step after the driver is made, hence two steps. On this path
    // the switch must reach the material, which builds the blades, rather than the compute shader.
    input.script().KeyPress(1, KeyCode::Space);
    p.world.Step(2);
    const auto* draw = p.renderer->materialCopy()->properties().Find(PropertyId::Of("_Draw"));
    ASSERT_TRUE(draw);
    EXPECT_EQ(draw->i, 0);
}

TEST(GrassComputeRendererTest, TheSpaceKeySwitchesTheBladesOffAndOn) {
    PaintedGpu p;
    ASSERT_TRUE(p.gl.ok()) << p.gl.why();
    p.Paint(10);
    p.Enable();
    test::InputDriver input(p.world);
    // Frames count from 0, so the four steps below are: untouched, pressed, released, pressed
    // again. The switch has to react to the press alone; reacting to the release too would turn
    // the grass back on in the third step.
    input.script().KeyPress(1, KeyCode::Space).KeyPress(3, KeyCode::Space);
    p.world.Step();
    EXPECT_EQ(p.Sent("_Draw")->i, 1);
    EXPECT_GT(p.Args()[0], 0);
    p.world.Step();
    EXPECT_FALSE(p.renderer->drawing());
    EXPECT_EQ(p.Sent("_Draw")->i, 0);
    EXPECT_EQ(p.Args()[0], 0) << "nothing grows while off";
    p.world.Step();
    EXPECT_EQ(p.Sent("_Draw")->i, 0) << "the key's release changes nothing";
    p.world.Step();
    EXPECT_EQ(p.Sent("_Draw")->i, 1);
    EXPECT_EQ(p.Args()[0], 3 * 36 * 10);
}

TEST(GrassComputeRendererTest, FrameInputsUsePlainFadeDistancesAndTheScreensOwnCorners) {
    PaintedGpu p;
    ASSERT_TRUE(p.gl.ok()) << p.gl.why();
    // Set before `Enable`, with a value below the range: the shader must receive 0 and not -1.
    p.renderer->bladeCurveAmount = -1.f;
    p.Paint(10);
    p.Enable();
    p.world.Step();
    EXPECT_FLOAT_EQ(p.Sent("_MinFadeDist")->f(), 40.f);
    EXPECT_FLOAT_EQ(p.Sent("_MaxFadeDist")->f(), 60.f);
    // Distances are sent as they are, 40 and 60, and no squared version goes along under the other
    // name.
    EXPECT_FALSE(p.Sent("_MinFadeDistSqr"));
    EXPECT_FLOAT_EQ(p.Sent("_BladeCurve")->f(), 0.f);
    const auto corners = p.renderer->footprint();
    const float w = static_cast<float>(p.gl.width()), h = static_cast<float>(p.gl.height());
    // The footprint's corners run from upper left over upper right and lower right to lower left,
    // with screen y growing upwards. Projecting each one back must land on the matching screen
    // corner within a twentieth of a pixel, and the last is the one sent as `_LowerLeft`.
    const Vec2 expected[] = {{0.f, h}, {w, h}, {w, 0.f}, {0.f, 0.f}};
    for (int i = 0; i < 4; ++i) {
        const Vec3 s = p.camera->WorldToScreenPoint(corners[static_cast<std::size_t>(i)]);
        EXPECT_NEAR(s.x, expected[i].x, 0.05f) << i;
        EXPECT_NEAR(s.y, expected[i].y, 0.05f) << i;
    }
    EXPECT_EQ(glm::vec3(p.Sent("_LowerLeft")->v()), glm::vec3(corners[3]));
}

// Each case switches off one thing the renderer needs. The object is active from the start, so the
// renderer tries to come up as soon as it is added, and the painter with its mesh must be in place
// before that. A failed start has to leave no buffers behind, and the following frame must run
// without a draw call.
TEST(GrassComputeRendererTest, NothingComesUpWithoutAPainterPointsOrAssets) {
    struct Case {
        const char* what;
        bool painter, points, kernel, material;
    };
    for (const Case c : {Case{"no painter", false, true, true, true}, Case{"no points", true, false, true, true},
                         Case{"no kernel", true, true, false, true}, Case{"no material", true, true, true, false}}) {
        SCOPED_TRACE(c.what);
        test::GlTestContext gl;
        ASSERT_TRUE(gl.ok()) << gl.why();
        test::TestWorld world;
        GameObject* object = world.Create("Painted Grass");
        if (c.painter) {
            auto* painter = object->AddComponent<GeometryGrassPainter>();
            if (c.points) painter->positions = {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}};
            painter->UpdateMesh();
        }
        auto* r = object->AddComponent<GrassComputeRenderer>([&](GrassComputeRenderer& r) {
            if (c.kernel) r.computeShader = ComputeShader::Find("PaintedGrass");
            if (c.material) r.material = Material::Create("PaintedGrass");
        });
        world.Step();
        EXPECT_FALSE(r->initialized());
        EXPECT_FALSE(r->drawBuffer());
        EXPECT_EQ(world.scene().GetSystem<RenderSystem>().lastFrame().drawCalls, 0);
    }
}

} // namespace
} // namespace meadow
