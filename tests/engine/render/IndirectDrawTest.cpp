/*
 * Runs a compute kernel that expands each source point into several triangles, then checks both
 * the buffers it fills and the picture drawn from them. Prepare creates and binds the buffers, and
 * RunKernel resets and dispatches; both tests go through this pair in that order. The kernel
 * appends triangles to one buffer and counts their vertices in another, which the indirect draw
 * takes as its arguments. The first test reads those buffers back, while the second compares every
 * pixel clear of an edge with triangles worked out on the CPU.
 */
#include <gtest/gtest.h>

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
#include "tests/support/GlTestContext.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// Bytes per element: a source point is three floats, a triangle is 24 floats (eight for each of
// its vertices), and the draw arguments are four 32-bit integers.
constexpr int kSourceStride = 12;
constexpr int kDrawStride = 96;
constexpr int kArgsStride = 16;

// A null kernel means the shader was not found. The other fields are then unset, and groupX of 0
// would be a divisor in RunKernel, so callers assert on the kernel first.
struct AppendRig {
    std::shared_ptr<ComputeShader> kernel;
    std::shared_ptr<GraphicsBuffer> source, triangles, args;
    int main = -1;
    std::uint32_t groupX = 0;
};

AppendRig Prepare(const std::vector<Vec3>& points, int perPoint, float size, float aspect) {
    AppendRig s;
    auto shared = ComputeShader::Find("AppendTriangles");
    if (!shared) return s;
    s.kernel = ComputeShader::Instantiate(*shared);
    const int n = static_cast<int>(points.size());
    s.source = GraphicsBuffer::Create(GraphicsBuffer::Structured, n, kSourceStride);
    s.source->SetData(points);
    // Room for exactly what the kernel should append: 65 points at 3 each need 195 elements. A
    // full read-back therefore contains no unused tail.
    s.triangles = GraphicsBuffer::Create(GraphicsBuffer::Append, n * perPoint, kDrawStride);
    s.args = GraphicsBuffer::Create(GraphicsBuffer::IndirectArguments, 1, kArgsStride);
    s.main = s.kernel->FindKernel("Main");
    s.kernel->SetBuffer(s.main, "_SourceVertices", s.source);
    s.kernel->SetBuffer(s.main, "_DrawTriangles", s.triangles);
    s.kernel->SetBuffer(s.main, "_IndirectArgsBuffer", s.args);
    s.kernel->SetInt("_NumSourceVertices", n);
    s.kernel->SetInt("_TrianglesPerPoint", perPoint);
    s.kernel->SetFloat("_TriangleSize", size);
    s.kernel->SetFloat("_Aspect", aspect);
    s.kernel->SetVector("_Color", glm::vec4(1.f, 0.5f, 0.f, 1.f));
    std::uint32_t y = 0, z = 0;
    // Only the x size is kept, because the points are dispatched along x with a single group in y
    // and z.
    s.kernel->GetKernelThreadGroupSizes(s.main, s.groupX, y, z);
    return s;
}

// One frame's GPU work: reset the counter and the arguments, then dispatch over every point.
void RunKernel(AppendRig& s, int points) {
    s.triangles->SetCounterValue(0);
    // In order: vertex count, instance count, first vertex, first instance. The kernel raises the
    // vertex count from 0; the instance count must start at 1 or nothing would be drawn.
    const std::int32_t reset[4] = {0, 1, 0, 0};
    s.args->SetData(reset, sizeof(reset));
    // Rounds up so a partly filled last group still runs: with 64 per group, 64 points take 1
    // group, 65 take 2 and 1000 take 16. The spare invocations must append nothing, which the
    // exact counts in the first test verify.
    const int groups = static_cast<int>(std::ceil(static_cast<double>(points) / s.groupX));
    s.kernel->Dispatch(s.main, groups, 1, 1);
}

std::vector<std::int32_t> Args(const GraphicsBuffer& b) {
    std::vector<std::int32_t> a(4);
    b.GetData(a.data(), 16);
    return a;
}

class IndirectDrawGpu : public test::OnEachBackend {};

TEST_P(IndirectDrawGpu, KernelAppendsThreeVerticesPerTriangleForEveryPoint) {
    if (GetParam() == RenderBackend::GLES) GTEST_SKIP() << test::kNoComputeOnGles;
    test::GlTestContext gl(160, 240, GetParam());
    ASSERT_TRUE(gl.ok()) << gl.why();
    test::TestWorld world;

    struct Case {
        int points;
        int perPoint;
    };
    // One group, exactly one full group, one past it, many groups.
    const Case cases[] = {{1, 1}, {64, 2}, {65, 3}, {1000, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE("N = " + std::to_string(c.points) + ", k = " + std::to_string(c.perPoint));
        std::vector<Vec3> pts;
        for (int i = 0; i < c.points; ++i) pts.push_back({static_cast<float>(i % 40) * 0.01f, 0.f, 0.f});
        AppendRig s = Prepare(pts, c.perPoint, 0.01f, 1.f);
        ASSERT_TRUE(s.kernel);
        // The cases of 64 and 65 points straddle a group boundary only if the group size is 64.
        ASSERT_EQ(s.groupX, 64u);
        // Twice: a second frame with the counter and arguments reset must not accumulate.
        for (int frame = 0; frame < 2; ++frame) {
            RunKernel(s, c.points);
            const auto a = Args(*s.args);
            // For 65 points and 3 triangles each, that is 585 vertices here and 195 appended
            // elements in the counter below.
            EXPECT_EQ(a[0], 3 * c.perPoint * c.points);
            EXPECT_EQ(a[1], 1);
            EXPECT_EQ(a[2], 0);
            EXPECT_EQ(a[3], 0);
            EXPECT_EQ(s.triangles->GetCounterValue(), static_cast<std::uint32_t>(c.perPoint * c.points));
        }
        // Every appended element holds its 96 bytes where the stride says: the last
        // triangle's third vertex colour is the kernel's colour.
        const auto floats = s.triangles->GetData<float>();
        ASSERT_EQ(floats.size(), static_cast<std::size_t>(c.points * c.perPoint) * 24);
        // The buffer ends with a four-float colour, so size - 4 is its red and size - 3 its green.
        EXPECT_FLOAT_EQ(floats[floats.size() - 4], 1.f);
        EXPECT_FLOAT_EQ(floats[floats.size() - 3], 0.5f);
    }
    // The streamed message is evaluated only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(world.log().diag().empty()) << world.log().diag().front().text;
}

// Pixel centre inside the triangle, and at least `margin` pixels from its edges.
bool InsideWithMargin(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c, float margin, bool& nearEdge) {
    // Signed distance in pixels from q to the line through p0 and p1; the sign tells the side. For
    // (0, 0) to (10, 0) and q = (3, 2) it is 10 * 2 / 10 = 2.
    auto edge = [](glm::vec2 p0, glm::vec2 p1, glm::vec2 q) {
        glm::vec2 d = p1 - p0;
        return (d.x * (q.y - p0.y) - d.y * (q.x - p0.x)) / glm::length(d);
    };
    float e0 = edge(a, b, p), e1 = edge(b, c, p), e2 = edge(c, a, p);
    if (e0 < 0.f) {  // make the signed distances positive inside
        e0 = -e0;
        e1 = -e1;
        e2 = -e2;
    }
    const float m = std::min({e0, e1, e2});
    nearEdge = std::fabs(m) < margin;
    return m > 0.f;
}

TEST_P(IndirectDrawGpu, OneIndirectDrawCoversExactlyThePixelsOfTheAppendedTriangles) {
    if (GetParam() == RenderBackend::GLES) GTEST_SKIP() << test::kNoComputeOnGles;
    test::GlTestContext gl(160, 240, GetParam());
    ASSERT_TRUE(gl.ok()) << gl.why();
    test::TestWorld world;
    const int W = gl.width(), H = gl.height();
    const float aspect = static_cast<float>(W) / static_cast<float>(H);

    GameObject* cam = world.Create("Camera");
    cam->AddComponent<Camera>([](Camera& c) { c.backgroundColor = Rgba::black(); });

    // A grid of points in clip space; three triangles in a row from each.
    std::vector<Vec3> pts;
    // The spacing keeps triangles apart and on screen: starts are 0.15 apart, each is 0.1 wide,
    // and the rightmost ends at 0.5 + 0.3 + 0.1 = 0.9.
    for (int gy = 0; gy < 5; ++gy)
        for (int gx = 0; gx < 4; ++gx) pts.push_back({-0.85f + gx * 0.45f, -0.85f + gy * 0.36f, 0.f});
    const int perPoint = 3;
    const float size = 0.1f;
    AppendRig s = Prepare(pts, perPoint, size, aspect);
    ASSERT_TRUE(s.kernel);
    auto material = Material::Create("DrawTriangles");
    ASSERT_TRUE(material->shader());
    material->SetBuffer("_DrawTriangles", s.triangles);

    RunKernel(s, static_cast<int>(pts.size()));
    // The CPU passes no vertex count; it comes from the arguments the kernel wrote, here 20 points
    // * 3 triangles * 3 vertices = 180. The huge bounds cover the whole scene.
    Graphics::DrawProceduralIndirect(material, Aabb(Vec3::zero(), Vec3(1000.f, 1000.f, 1000.f)), MeshTopology::Triangles,
                                     s.args);
    world.Step(1);
    const auto pixels = gl.ReadAll();
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(W * H));

    int inside = 0, checked = 0, wrong = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            bool covered = false, ambiguous = false;
            for (const Vec3& pt : pts)
                for (int k = 0; k < perPoint; ++k) {
                    // Repeats the kernel's placement on the CPU: each triangle starts one and a
                    // half sizes right of the last. Scaling the height by the aspect makes both
                    // legs 8 pixels long on the 160 by 240 target.
                    const glm::vec2 o(pt.x + k * size * 1.5f, pt.y);
                    auto toPx = [&](glm::vec2 ndc) { return glm::vec2((ndc.x + 1.f) * 0.5f * W, (ndc.y + 1.f) * 0.5f * H); };
                    bool nearEdge = false;
                    if (InsideWithMargin(p, toPx(o), toPx(o + glm::vec2(size, 0.f)), toPx(o + glm::vec2(0.f, size * aspect)),
                                         1.f, nearEdge))
                        covered = true;
                    ambiguous = ambiguous || nearEdge;
                }
            if (ambiguous) continue;
            ++checked;
            inside += covered;
            const auto& px = pixels[static_cast<std::size_t>(y * W + x)];
            // The kernel's green of 0.5 falls between two byte values, hence the tolerance of 2;
            // the black background must match exactly.
            const bool ok = covered ? px.Near(255, 128, 0, 2) : px.Near(0, 0, 0, 0);
            wrong += !ok;
        }
    // Each of the 60 triangles has some pixels clear of its edges, so the check is not empty.
    EXPECT_GE(inside, static_cast<int>(pts.size()) * perPoint * 5);
    // Guards against skipping too much: over 34560 of the 38400 pixels must really have been
    // compared.
    EXPECT_GT(checked, W * H * 9 / 10);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(world.scene().GetSystem<RenderSystem>().lastFrame().drawCalls, 1);
    EXPECT_TRUE(world.log().diag().empty()) << world.log().diag().front().text;
}

MEADOW_ON_EACH_BACKEND(IndirectDrawGpu);

} // namespace
} // namespace meadow
