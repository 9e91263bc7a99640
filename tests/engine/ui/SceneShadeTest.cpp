// A menu's shade over the drawn scene: laid over the world, under the screen's UI, at every
// tier, and gone with the menu.
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/Quality.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SceneShade.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiFactory.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// Runs once for each graphics backend, handed in as the test parameter. The tests read pixels back
// from the context, which is declared before the world so that it exists first and is destroyed
// last.
class SceneShadeTest : public test::OnEachBackend {
protected:
    test::GlTestContext gl{160, 240, GetParam()};
    test::TestWorld world;
};

TEST_P(SceneShadeTest, DimsTheSceneUnderTheScreensUiAtEveryTier) {
    ASSERT_TRUE(gl.ok()) << gl.why();
    GameObject* eye = world.Create("Main Camera");
    eye->AddComponent<Camera>([](Camera& c) { c.backgroundColor = Rgba::white(); });
    Canvas* screen = UiFactory::CreateCanvas(world.scene(), "Canvas", {160.f, 240.f});
    // The canvas matches the context's 160 x 240 pixels, so this square is centred on pixel (120,
    // 120) and spans 105 to 135 both ways; pixel (20, 120) shows bare background.
    UiFactory::CreateImage(screen->transform(), "Square", {40.f, 0.f}, {30.f, 30.f}, Rgba::blue());
    GameObject* menu = world.Create("Menu");
    menu->AddComponent<SceneShade>([](SceneShade& s) { s.color = Rgba(0.f, 0.f, 0.f, 0.5f); });

    for (Quality::Mode mode : {Quality::Mode::High, Quality::Mode::Low}) {
        SCOPED_TRACE(mode == Quality::Mode::High ? "high" : "low");
        Quality::SetMode(mode);
        menu->SetActive(true);
        world.Step(1);
        // Black at half alpha over white leaves 255 * 0.5 = 127.5, hence 128 with a little
        // tolerance.
        EXPECT_TRUE(gl.At(20, 120).Near(128, 128, 128, 3)) << "the world behind the menu is half dark";
        EXPECT_TRUE(gl.At(120, 120).Near(0, 0, 255)) << "the UI over it is not";
        menu->SetActive(false);
        world.Step(1);
        EXPECT_TRUE(gl.At(20, 120).Near(255, 255, 255)) << "no menu, no shade";
    }
    // The quality mode is set through a static call and would outlast this test, so it is put back
    // to high.
    Quality::SetMode(Quality::Mode::High);
    EXPECT_TRUE(world.log().diag().empty()) << world.log().diag().front().text;
}

MEADOW_ON_EACH_BACKEND(SceneShadeTest);

} // namespace
} // namespace meadow
