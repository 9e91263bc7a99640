/*
 * Draws coloured squares with one instanced, indexed call and checks by pixel that each instance
 * took its position, size and colour from its own buffer element. A fourth element lies in the
 * buffer but outside the requested count, so its place must stay black. The same world then
 * receives two invalid calls, which must draw nothing and log one message each.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/GraphicsBuffer.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

class InstancedDraw : public test::OnEachBackend {};

// Instances whose attributes span two locations (a vec4 and the two floats left of a 24-byte
// stride), drawn from an index list: each lands in its place in its colour, and only the
// instances asked for are drawn.
TEST_P(InstancedDraw, EachInstanceReadsItsOwnElementAcrossTheAttributeLocations) {
    test::GlTestContext gl(160, 240, GetParam());
    ASSERT_TRUE(gl.ok()) << gl.why();
    test::TestWorld world;
    world.Create("Camera")->AddComponent<Camera>([](Camera& c) { c.backgroundColor = Rgba::black(); });
    auto material = Material::Create("InstancedQuads");
    ASSERT_TRUE(material->shader());

    // The fields are uploaded as they lie in memory, so their order and the 24-byte size are the
    // vertex layout. x, y, size and r fill the vec4; g and b come from the second location, so a
    // wrong offset there shows as a wrong colour.
    struct Instance {
        float x, y, size, r, g, b;
    };
    const std::vector<Instance> instances = {
        {-0.5f, -0.5f, 0.2f, 1.f, 0.f, 0.f},
        {0.5f, -0.5f, 0.2f, 0.f, 1.f, 0.f},
        {0.f, 0.5f, 0.2f, 0.f, 0.f, 1.f},
        {0.5f, 0.5f, 0.2f, 1.f, 1.f, 1.f},  // left out of the draw
    };
    auto vertices = GraphicsBuffer::Create(GraphicsBuffer::Vertex, static_cast<int>(instances.size()), sizeof(Instance));
    vertices->SetData(instances);
    auto indices = GraphicsBuffer::Create(GraphicsBuffer::Index, 6, 4);
    // Two triangles sharing corners 0 and 3 make up the square.
    indices->SetData(std::vector<std::uint32_t>{0, 1, 3, 0, 3, 2});
    const Aabb everywhere(Vec3::zero(), Vec3(1000.f, 1000.f, 1000.f));
    world.scene().GetSystem<RenderSystem>().DrawProceduralInstanced(material, everywhere, MeshTopology::Triangles,
                                                                    indices, vertices, 3);
    world.Step(1);
    EXPECT_EQ(world.scene().GetSystem<RenderSystem>().lastFrame().drawCalls, 1);

    auto pixelAt = [&](float x, float y) {
        // Maps clip space to pixels: (-0.5, -0.5) becomes 0.25 * 160 = 40 and 0.25 * 240 = 60.
        return gl.At(static_cast<int>((x * 0.5f + 0.5f) * 160.f), static_cast<int>((y * 0.5f + 0.5f) * 240.f));
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Instance& q = instances[i];
        EXPECT_TRUE(pixelAt(q.x, q.y).Near(static_cast<std::uint8_t>(q.r * 255), static_cast<std::uint8_t>(q.g * 255),
                                           static_cast<std::uint8_t>(q.b * 255)));
        // 0.3 in clip space is 24 pixels to the right, beyond the square's edge.
        EXPECT_TRUE(pixelAt(q.x + 0.3f, q.y).Near(0, 0, 0)) << "the square is no wider than its size";
    }
    EXPECT_TRUE(pixelAt(0.5f, 0.5f).Near(0, 0, 0)) << "the fourth instance was not asked for";
    EXPECT_TRUE(world.log().diag().empty()) << world.log().diag().front().text;

    // Buffers of the wrong kind, or fewer elements than instances, are refused.
    world.log().Clear();
    RenderSystem& render = world.scene().GetSystem<RenderSystem>();
    // First a vertex buffer stands where the index buffer belongs, then five instances are asked
    // of a buffer holding four.
    render.DrawProceduralInstanced(material, everywhere, MeshTopology::Triangles, vertices, vertices, 1);
    render.DrawProceduralInstanced(material, everywhere, MeshTopology::Triangles, indices, vertices, 5);
    world.Step(1);
    // Zero also shows that the valid draw queued earlier lasted for its own frame only.
    EXPECT_EQ(render.lastFrame().drawCalls, 0);
    EXPECT_EQ(world.log().diag().size(), 2u);
}

MEADOW_ON_EACH_BACKEND(InstancedDraw);

} // namespace
} // namespace meadow
