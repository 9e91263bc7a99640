// Drawing on a real offscreen GL context: what the labels and images put in the back buffer.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Quality.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

using Pixel = test::GlTestContext::Pixel;

struct Counts {
    int green = 0, white = 0, other = 0;
};

// Pixels in rows [y0, y1) by colour; anything not black counts somewhere.
Counts CountRows(const std::vector<Pixel>& px, int width, int y0, int y1) {
    Counts c;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < width; ++x) {
            const Pixel& p = px[static_cast<std::size_t>(y) * width + x];
            if (p.r < 8 && p.g < 8 && p.b < 8) continue;
            if (p.Near(0, 255, 0, 2)) ++c.green;
            else if (p.r > 200 && p.g > 200 && p.b > 200) ++c.white;
            else ++c.other;
        }
    return c;
}

class UiDrawTest : public test::OnEachBackend {
protected:
    test::GlTestContext gl{160, 240, GetParam()};  // before the world, as the context helper asks
    test::TestWorld world;

    // The main camera at the origin looking along +z over black, and an unlit red box.
    bool EyeBeforeAWall(Vec3 centre, Vec3 size) {
        GameObject* eye = world.Create("Main Camera");
        eye->AddComponent<Camera>([](Camera& c) { c.backgroundColor = Rgba::black(); });
        auto unlit = Material::Create("Unlit");
        if (!unlit->shader()) return false;
        MeshBuilder wall;
        wall.AddBox(centre, size, Rgba::red());
        GameObject* wallGo = world.Create("Wall");
        wallGo->AddComponent<MeshFilter>([&](MeshFilter& f) { f.sharedMesh = wall.Build("Wall"); });
        wallGo->AddComponent<MeshRenderer>([&](MeshRenderer& r) { r.sharedMaterials = {unlit}; });
        return true;
    }
};

TEST_P(UiDrawTest, LabelsImagesAndOverlayLabelsDrawTheirColours) {
    ASSERT_TRUE(gl.ok()) << gl.why();
    Gui::Reset();
    Canvas* canvas = UiFactory::CreateCanvas(world.scene(), "Canvas", {160.f, 240.f});
    // Rows 150..210: a green label whose markup must not show.
    Text* green = UiFactory::CreateText(canvas->transform(), "Green", {0.f, 60.f}, {160.f, 60.f},
                                        "<color=#00ff00ff>MMM</color>", 40.f);
    green->bold = true;
    green->color = Rgba::white();
    // Rows 100..140: an unknown tag, drawn as written in white.
    UiFactory::CreateText(canvas->transform(), "Odd", {0.f, 0.f}, {160.f, 40.f}, "<q>", 32.f)->color = Rgba::white();
    // Rows 45..75: red at half alpha through its canvas group.
    Image* red = UiFactory::CreateImage(canvas->transform(), "Red", {0.f, -60.f}, {40.f, 30.f}, Rgba::red());
    red->gameObject().AddComponent<CanvasGroup>([](CanvasGroup& g) { g.alpha = 0.5f; });

    // Rows 5..35 (from the top: 205..235): an overlay label asked for during the frame.
    struct Fps : Component {
        void Update() override { Gui::Label({10.f, 205.f, 140.f, 30.f}, "88", {24.f, true, Rgba::white()}); }
    };
    Fps* fps = world.Create("Fps")->AddComponent<Fps>();

    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    world.Step(1);
    const auto px = gl.ReadAll();
    const int w = gl.width();
    ASSERT_EQ(px.size(), static_cast<std::size_t>(w) * gl.height());

    Counts top = CountRows(px, w, 150, 210);
    EXPECT_GT(top.green, 150) << "the tagged text is green";
    EXPECT_EQ(top.white, 0) << "no tag drawn as white text";

    Counts mid = CountRows(px, w, 100, 140);
    EXPECT_GT(mid.white, 40) << "an unknown tag stays as text";
    EXPECT_EQ(mid.green, 0);

    const Pixel half = gl.At(80, 60);
    EXPECT_TRUE(half.Near(128, 0, 0, 3)) << int(half.r) << "," << int(half.g) << "," << int(half.b);
    EXPECT_TRUE(gl.At(80 + 25, 60).Near(0, 0, 0, 0)) << "nothing outside the image";

    Counts overlay = CountRows(px, w, 5, 35);
    EXPECT_GT(overlay.white, 40) << "the overlay label drew";
    EXPECT_GT(world.scene().GetSystem<UiSystem>().drawCalls(), 0);

    // The next frame without the label (and with the canvas off) draws nothing.
    canvas->SetEnabled(false);
    fps->SetEnabled(false);
    glClear(GL_COLOR_BUFFER_BIT);
    world.Step(1);
    Counts after = CountRows(gl.ReadAll(), w, 0, gl.height());
    EXPECT_EQ(after.green + after.white + after.other, 0);
}

TEST_P(UiDrawTest, AWorldCanvasTurnsToTheCameraAndDrawsInTheScene) {
    ASSERT_TRUE(gl.ok()) << gl.why();
    // The camera looks along +x; the panel in front of it starts edge-on, unturned.
    GameObject* eye = world.Create("Main Camera");
    eye->transform().SetRotation(Quat::Euler(0.f, 90.f, 0.f));
    eye->AddComponent<Camera>([](Camera& c) { c.backgroundColor = Rgba::black(); });
    Canvas* sign = UiFactory::CreateWorldCanvas(world.scene(), "Sign", {5.f, 0.f, 0.f}, {200.f, 100.f}, 0.01f);
    UiFactory::CreateImage(sign->transform(), "Board", {0.f, 0.f}, {200.f, 100.f}, Rgba::green());
    world.Step(1);
    EXPECT_EQ(sign->transform().rotation(), eye->transform().rotation());
    EXPECT_TRUE(gl.At(80, 120).Near(0, 255, 0)) << "the board covers the view's centre";
    EXPECT_TRUE(gl.At(5, 5).Near(0, 0, 0)) << "and not the corners";

    sign->faceCamera = false;
    sign->transform().SetRotation(Quat::identity());
    world.Step(1);
    EXPECT_FALSE(gl.At(80, 120).Near(0, 255, 0)) << "edge-on it covers nothing";
}

// Overlays are never hidden by the scene, however near its geometry; a world canvas behind
// geometry is.
TEST_P(UiDrawTest, OverlaysDrawOverTheSceneAndWorldCanvasesHideBehindIt) {
    ASSERT_TRUE(gl.ok()) << gl.why();
    // A red wall just past the near plane (0.3), across the whole view: nearer than the middle
    // of the depth range, where an overlay drawn with the depth test would lie.
    ASSERT_TRUE(EyeBeforeAWall({0.f, 0.f, 0.4f}, {20.f, 20.f, 0.02f}));
    // Behind the wall: a green board that would cover the centre.
    Canvas* sign = UiFactory::CreateWorldCanvas(world.scene(), "Sign", {0.f, 0.f, 5.f}, {200.f, 100.f}, 0.01f);
    UiFactory::CreateImage(sign->transform(), "Board", {0.f, 0.f}, {200.f, 100.f}, Rgba::green());
    // On the screen: a blue square right of the centre.
    Canvas* screen = UiFactory::CreateCanvas(world.scene(), "Canvas", {160.f, 240.f});
    UiFactory::CreateImage(screen->transform(), "Square", {40.f, 0.f}, {30.f, 30.f}, Rgba::blue());
    world.Step(1);
    EXPECT_TRUE(gl.At(120, 120).Near(0, 0, 255)) << "the overlay shows over the wall";
    EXPECT_TRUE(gl.At(80, 120).Near(255, 0, 0)) << "the board stays behind the wall";

    // A world canvas set to draw over the scene (a reward label) shows through the wall, still
    // placed and sized by the camera, and still under the overlay.
    sign->drawOverScene = true;
    world.Step(1);
    EXPECT_TRUE(gl.At(80, 120).Near(0, 255, 0)) << "the board shows over the wall";
    EXPECT_TRUE(gl.At(120, 120).Near(0, 0, 255)) << "the overlay stays on top";
    EXPECT_TRUE(gl.At(5, 120).Near(255, 0, 0)) << "only where the board is";
}

// At a lower tier the scene is drawn smaller and stretched; the world canvases stay sharp at
// the screen's resolution and still hide behind the scene's geometry where it is nearer.
TEST_P(UiDrawTest, WorldCanvasesHideBehindASceneDrawnBelowTheScreensResolution) {
    ASSERT_TRUE(gl.ok()) << gl.why();
    // A red wall over the left half of the view, between the eye and the board.
    ASSERT_TRUE(EyeBeforeAWall({-5.f, 0.f, 2.f}, {10.f, 20.f, 0.02f}));
    Canvas* sign = UiFactory::CreateWorldCanvas(world.scene(), "Sign", {0.f, 0.f, 5.f}, {200.f, 100.f}, 0.01f);
    UiFactory::CreateImage(sign->transform(), "Board", {0.f, 0.f}, {200.f, 100.f}, Rgba::green());
    Quality::SetMode(Quality::Mode::Low);
    world.Step(2);
    Quality::SetMode(Quality::Mode::High);
    RenderSystem* render = world.scene().FindSystem<RenderSystem>();
    ASSERT_NE(render, nullptr);
    EXPECT_TRUE(render->sceneReduced());
    EXPECT_TRUE(gl.At(60, 120).Near(255, 0, 0)) << "the board stays behind the wall";
    EXPECT_TRUE(gl.At(100, 120).Near(0, 255, 0)) << "and shows beside it";
    EXPECT_TRUE(gl.At(100, 30).Near(0, 0, 0)) << "the sky is left as it was drawn";
    EXPECT_TRUE(world.log().diag().empty()) << world.log().diag().front().text;
}

MEADOW_ON_EACH_BACKEND(UiDrawTest);

} // namespace
} // namespace meadow
