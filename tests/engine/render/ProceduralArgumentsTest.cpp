#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/ComputeShader.h"
#include "engine/render/Graphics.h"
#include "engine/render/GraphicsBuffer.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

std::array<std::int32_t, 4> Args(const GraphicsBuffer& b, int first = 0) {
    std::array<std::int32_t, 4> a{};
    b.GetData(a.data(), sizeof(a), first);
    return a;
}

// What a procedural renderer does each frame before its kernel runs: the append counter back
// to 0, and the arguments block rewritten. A counter copied into the arguments then gives a
// draw of exactly what was appended.
class ProceduralArgumentsGpu : public test::OnEachBackend {};

TEST_P(ProceduralArgumentsGpu, TheCounterIsResetAndCopiedIntoTheArgumentsAtAnyWholeWord) {
    if (GetParam() == RenderBackend::GLES) GTEST_SKIP() << test::kNoComputeOnGles;
    test::GlTestContext gl(160, 240, GetParam());
    ASSERT_TRUE(gl.ok()) << gl.why();
    test::TestWorld world;
    auto kernel = ComputeShader::Find("AppendTriangles");
    ASSERT_TRUE(kernel);
    auto k = ComputeShader::Instantiate(*kernel);
    const std::vector<Vec3> points(70, Vec3(0.f, 0.f, 0.f));
    auto source = GraphicsBuffer::Create(GraphicsBuffer::Structured, 70, 12);
    source->SetData(points);
    auto triangles = GraphicsBuffer::Create(GraphicsBuffer::Append, 70 * 2, 96);
    auto args = GraphicsBuffer::Create(GraphicsBuffer::IndirectArguments, 2, 16);
    const int main = k->FindKernel("Main");
    k->SetBuffer(main, "_SourceVertices", source);
    k->SetBuffer(main, "_DrawTriangles", triangles);
    k->SetBuffer(main, "_IndirectArgsBuffer", args);
    k->SetInt("_NumSourceVertices", 70);
    k->SetInt("_TrianglesPerPoint", 2);

    for (int frame = 0; frame < 3; ++frame) {
        triangles->SetCounterValue(0);
        const std::int32_t reset[8] = {0, 1, 0, 0, 0, 1, 0, 0};
        args->SetData(reset, sizeof(reset));
        k->Dispatch(main, 2, 1, 1);
        EXPECT_EQ(triangles->GetCounterValue(), 140u) << "frame " << frame << ": no carry-over";
        // The kernel counted 3 per triangle in the first block; the copy puts the triangle
        // count itself in the second block's vertex count.
        GraphicsBuffer::CopyCount(*triangles, *args, 16);
        EXPECT_EQ(Args(*args, 0), (std::array<std::int32_t, 4>{420, 1, 0, 0}));
        EXPECT_EQ(Args(*args, 1), (std::array<std::int32_t, 4>{140, 1, 0, 0}));
    }
    GraphicsBuffer::CopyCount(*triangles, *args, 28);  // the last word
    EXPECT_EQ(Args(*args, 1)[3], 140);
    EXPECT_TRUE(world.log().diag().empty()) << world.log().diag().front().text;

    // Refused, leaving the arguments as they were: a word not on a 4-byte step, past the end,
    // from a buffer without a counter.
    GraphicsBuffer::CopyCount(*triangles, *args, 30);
    GraphicsBuffer::CopyCount(*triangles, *args, 32);
    GraphicsBuffer::CopyCount(*source, *args, 0);
    EXPECT_EQ(world.log().diag().size(), 3u);
    EXPECT_EQ(Args(*args, 0), (std::array<std::int32_t, 4>{420, 1, 0, 0}));
    EXPECT_EQ(Args(*args, 1), (std::array<std::int32_t, 4>{140, 1, 0, 140}));
}

// An indirect draw's world bounds decide whether it is drawn at all, as a mesh's do; a draw
// that is culled still leaves its buffers alone.
TEST_P(ProceduralArgumentsGpu, AnIndirectDrawIsCulledByItsBoundsAgainstTheView) {
    if (GetParam() == RenderBackend::GLES) GTEST_SKIP() << test::kNoComputeOnGles;
    test::GlTestContext gl(160, 240, GetParam());
    ASSERT_TRUE(gl.ok()) << gl.why();
    test::TestWorld world;
    GameObject* cam = world.Create("Camera");
    cam->transform().SetPosition({0.f, 0.f, -10.f});
    cam->AddComponent<Camera>([](Camera& c) { c.farClipPlane = 100.f; });
    auto material = Material::Create("DrawTriangles");
    ASSERT_TRUE(material->shader());
    auto triangles = GraphicsBuffer::Create(GraphicsBuffer::Append, 1, 96);
    material->SetBuffer("_DrawTriangles", triangles);
    auto args = GraphicsBuffer::Create(GraphicsBuffer::IndirectArguments, 1, 16);
    const std::int32_t one[4] = {3, 1, 0, 0};
    args->SetData(one, sizeof(one));

    struct Case {
        const char* what;
        Aabb bounds;
        int drawn, culled;
    };
    const Case cases[] = {
        {"in front", Aabb(Vec3(0.f, 0.f, 5.f), Vec3(1.f, 1.f, 1.f)), 1, 0},
        {"behind the camera", Aabb(Vec3(0.f, 0.f, -20.f), Vec3(1.f, 1.f, 1.f)), 0, 1},
        {"beyond the far plane", Aabb(Vec3(0.f, 0.f, 200.f), Vec3(1.f, 1.f, 1.f)), 0, 1},
        {"off to the side", Aabb(Vec3(60.f, 0.f, 5.f), Vec3(1.f, 1.f, 1.f)), 0, 1},
        {"reaching into view from the side", Aabb(Vec3(60.f, 0.f, 5.f), Vec3(58.f, 1.f, 1.f)), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Graphics::DrawProceduralIndirect(material, c.bounds, MeshTopology::Triangles, args);
        world.Step();
        const auto& stats = world.scene().GetSystem<RenderSystem>().lastFrame();
        EXPECT_EQ(stats.drawCalls, c.drawn);
        EXPECT_EQ(stats.culled, c.culled);
        EXPECT_EQ(Args(*args), (std::array<std::int32_t, 4>{3, 1, 0, 0}));
    }
    EXPECT_TRUE(world.log().diag().empty()) << world.log().diag().front().text;
}

MEADOW_ON_EACH_BACKEND(ProceduralArgumentsGpu);

} // namespace
} // namespace meadow
