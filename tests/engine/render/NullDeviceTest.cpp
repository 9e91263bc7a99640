#include <gtest/gtest.h>

#include "engine/app/Platform.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/ComputeShader.h"
#include "engine/render/Graphics.h"
#include "engine/render/GraphicsBuffer.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Shader.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// Logic-only runs: everything a component does with the renderer works and draws nothing.
TEST(NullDevice, RenderObjectsKeepTheirCpuSideAndFramesDrawNothing) {
    PlatformOptions o;
    o.nullDevice = true;
    o.width = 300;
    o.height = 500;
    auto platform = Platform::Create(o);
    ASSERT_TRUE(platform);
    EXPECT_FALSE(platform->hasGL());
    EXPECT_FALSE(GraphicsDevice::hasGL());
    EXPECT_EQ(Screen::width(), 300);
    EXPECT_TRUE(platform->PumpEvents());

    test::TestWorld world;
    // Arguments written and read back as the grass renderer does each frame.
    auto args = GraphicsBuffer::Create(GraphicsBuffer::IndirectArguments, 1, 16);
    const std::int32_t reset[4] = {0, 1, 0, 0};
    args->SetData(reset, sizeof(reset));
    EXPECT_EQ(args->GetData<std::int32_t>(), (std::vector<std::int32_t>{0, 1, 0, 0}));
    auto append = GraphicsBuffer::Create(GraphicsBuffer::Append, 36, 96);
    EXPECT_EQ(append->sizeInBytes(), 36u * 96u);
    append->SetCounterValue(0);
    EXPECT_EQ(append->GetCounterValue(), 0u);
    // Bytes nobody wrote read as zeros, before and after a write elsewhere in the buffer.
    EXPECT_EQ(append->GetData<std::uint32_t>(), std::vector<std::uint32_t>(36u * 96u / 4u, 0u));
    const std::uint32_t tail[24] = {7, 8, 9};
    append->SetData(tail, sizeof(tail), 35);
    const auto bytes = append->GetData<std::uint32_t>();
    EXPECT_EQ(bytes[35 * 24], 7u);
    EXPECT_EQ(bytes[35 * 24 + 2], 9u);
    EXPECT_EQ(bytes[0], 0u);
    append->SetCounterValue(5);
    GraphicsBuffer::CopyCount(*append, *args, 4);
    EXPECT_EQ(args->GetData<std::int32_t>()[1], 5);
    // Sizes that do not fit are refused with a message.
    args->SetData(reset, 12);
    EXPECT_TRUE(world.log().DiagContains("do not fit"));

    // Shaders are read (so passes and kernels are known) but not compiled.
    auto lit = Shader::Find("Lit");
    ASSERT_TRUE(lit);
    EXPECT_GE(lit->FindPass("ShadowCaster"), 0);
    auto kernel = ComputeShader::Find("DemoBlades");
    ASSERT_TRUE(kernel);
    std::uint32_t x = 0, y = 0, z = 0;
    kernel->GetKernelThreadGroupSizes(kernel->FindKernel("Main"), x, y, z);
    EXPECT_EQ(x, 64u);
    kernel->Dispatch(0, 4, 1, 1);

    GameObject* cam = world.Create("Camera");
    cam->AddComponent<Camera>();
    auto material = std::make_shared<Material>(lit);
    MeshBuilder box;
    box.AddBox(Vec3::zero(), Vec3::one(), Rgba::white());
    GameObject* go = world.Create("Box");
    go->AddComponent<MeshFilter>([&](MeshFilter& f) { f.sharedMesh = box.Build(); });
    go->AddComponent<MeshRenderer>([&](MeshRenderer& r) { r.sharedMaterials = {material}; });
    Graphics::DrawProceduralIndirect(material, Aabb(), MeshTopology::Triangles, args);
    world.Step(3);
    EXPECT_EQ(world.scene().GetSystem<RenderSystem>().lastFrame().drawCalls, 0);
}

} // namespace
} // namespace meadow
