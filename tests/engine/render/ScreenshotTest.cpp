/*
 * Renders one frame with a red slab over a blue background, has the render system save it as a
 * PNG, then decodes that file to check its size, row order and colours. The capture is only
 * requested before the step, so the file has to exist once that single frame is over. Last, a
 * direct capture into a folder that does not exist must return false and log the path it was
 * given.
 */
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <filesystem>

#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screenshot.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

class ScreenshotGpu : public test::OnEachBackend {};

TEST_P(ScreenshotGpu, ThePngHoldsTheDrawableWithItsTopRowFirst) {
    test::GlTestContext gl(120, 200, GetParam());
    ASSERT_TRUE(gl.ok()) << gl.why();
    EXPECT_EQ(gl.platform().drawableWidth(), 120);
    EXPECT_EQ(gl.platform().drawableHeight(), 200);
    EXPECT_EQ(Screen::width(), 120);
    EXPECT_EQ(Screen::height(), 200);
    EXPECT_TRUE(gl.platform().headless());

    test::TestWorld world;
    GameObject* camGo = world.Create("Camera");
    camGo->transform().SetPosition({0.f, 0.f, -10.f});
    camGo->AddComponent<Camera>([](Camera& c) { c.backgroundColor = Rgba(0.f, 0.f, 1.f); });
    // A slab over the upper half of the view.
    auto unlit = Material::Create("Unlit");
    ASSERT_TRUE(unlit->shader());
    MeshBuilder slab;
    // Centre y 10 and height 20 make the box span y 0 to 20, so its lower edge lies level with the
    // camera at y 0 and crosses the middle of the image.
    slab.AddBox({0.f, 10.f, 0.f}, {40.f, 20.f, 0.1f}, Rgba(1.f, 0.f, 0.f));
    GameObject* go = world.Create("Slab");
    go->AddComponent<MeshFilter>([&](MeshFilter& f) { f.sharedMesh = slab.Build(); });
    go->AddComponent<MeshRenderer>([&](MeshRenderer& r) { r.sharedMaterials = {unlit}; });

    const auto path = std::filesystem::temp_directory_path() / "meadow-screenshot-test.png";
    // A file left by an earlier run would pass the exists check below even if nothing was
    // captured.
    std::filesystem::remove(path);
    world.scene().GetSystem<RenderSystem>().CaptureScreenshotAtEndOfFrame(path.string());
    world.Step(1);
    ASSERT_TRUE(std::filesystem::exists(path));

    int w = 0, h = 0, n = 0;
    // stb keeps this flag as global state; at 0, row 0 in memory is the file's top row.
    stbi_set_flip_vertically_on_load(0);
    unsigned char* px = stbi_load(path.string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 200);
    // Four bytes a pixel because the load asks for 4 channels, whatever n reports: at(60, 10)
    // starts at byte (10 * 120 + 60) * 4 = 5040.
    auto at = [&](int x, int row) { return px + (static_cast<std::size_t>(row) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4; };
    EXPECT_EQ(at(60, 10)[0], 255);  // top of the image: the slab
    EXPECT_EQ(at(60, 10)[2], 0);
    EXPECT_EQ(at(60, 190)[0], 0);   // bottom: the background
    EXPECT_EQ(at(60, 190)[2], 255);
    EXPECT_EQ(at(60, 190)[3], 255);
    stbi_image_free(px);
    std::filesystem::remove(path);

    EXPECT_FALSE(Screenshot::Capture("/nonexistent-dir/meadow.png"));
    EXPECT_TRUE(world.log().DiagContains("/nonexistent-dir/meadow.png"));
}

MEADOW_ON_EACH_BACKEND(ScreenshotGpu);

} // namespace
} // namespace meadow
