/*
 * Checks how canvas units become screen pixels, and what is drawn and hit as a result. The first
 * test compares the scale factor by itself and on a live canvas; the others place elements on a
 * 1080 x 1920 screen at scale 2, change the screen, a position or the hierarchy, and read back
 * rectangles, offsets, draw order or raycasts. Screen pixels count from the bottom left with y
 * upwards. The last test reaches a canvas in the world through a camera instead.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Screen.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/ScopedScreenSize.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// The rectangles come out of float products and quotients, such as a division by the square root
// of 2, so they are compared to a thousandth and not exactly.
void ExpectRect(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.width, want.width, 1e-3f);
    EXPECT_NEAR(got.height, want.height, 1e-3f);
}

TEST(CanvasScale, FollowsTheReferenceResolution) {
    struct Case {
        Vec2 screen, reference;
        float match, expected;
    };
    // The width and height ratios are blended by match in log space: for a 1000 x 1000 screen and
    // a 500 x 1000 reference they are 2 and 1, and halfway is sqrt(2 * 1) = 1.414, not the plain
    // mean 1.5. A reference width of 0 has no ratio, and the factor is then 1.
    const Case cases[] = {
        {{1080, 1920}, {540, 960}, 0.5f, 2.f},       // same shape: any match gives the ratio
        {{1080, 1920}, {540, 960}, 0.f, 2.f},
        {{540, 960}, {1080, 1920}, 1.f, 0.5f},
        {{1000, 1000}, {500, 1000}, 0.f, 2.f},       // wider than designed, following the width
        {{1000, 1000}, {500, 1000}, 1.f, 1.f},       // ... or the height
        {{1000, 1000}, {500, 1000}, 0.5f, std::sqrt(2.f)},  // halfway, in log space
        {{800, 600}, {0, 600}, 0.5f, 1.f},           // a degenerate reference scales nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " ref " << c.reference.x << "x"
                                        << c.reference.y << " match " << c.match);
        EXPECT_NEAR(Canvas::ScaleFactorFor(c.screen, c.reference, c.match), c.expected, 1e-5f);
        // Made inside the loop and before the world, so that the canvas of this case is built for
        // this screen size.
        test::ScopedScreenSize screen(static_cast<int>(c.screen.x), static_cast<int>(c.screen.y));
        test::TestWorld world;
        Canvas* canvas = UiFactory::CreateCanvas(world.scene(), "Canvas", c.reference, c.match);
        EXPECT_NEAR(canvas->scaleFactor(), c.expected, 1e-5f);
        // The canvas always covers the screen; only its units change.
        ExpectRect(canvas->rectTransform().screenRect(), {0, 0, c.screen.x, c.screen.y});
        // In canvas units the rectangle is centred on zero: 1080 pixels at scale 2 are 540 units,
        // from -270 to 270.
        ExpectRect(canvas->rectTransform().rect(),
                   {-c.screen.x / 2 / c.expected, -c.screen.y / 2 / c.expected, c.screen.x / c.expected,
                    c.screen.y / c.expected});
    }
}

class RectLayoutTest : public ::testing::Test {
protected:
    test::ScopedScreenSize screen{1080, 1920};
    test::TestWorld world;
    Canvas* canvas = UiFactory::CreateCanvas(world.scene(), "Canvas");  // scale 2
};

TEST_F(RectLayoutTest, AnchorsPivotAndOffsetPlaceTheRectangleInScreenPixels) {
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, offset, sizeDelta;
        Rect screen;
    };
    // Offsets and sizes are in canvas units and double on screen. Centred, 100 x 50 becomes 200 x
    // 100 pixels with its lower left at (540 - 100, 960 - 50). Between spread anchors sizeDelta is
    // added to the span, so -20 across 540 units leaves 520, or 1040 pixels.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {440, 910, 200, 100}},
        {"top-right corner, pivot on the corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {860, 1800, 200, 100}},
        {"stretched across, inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {20, 40, 1040, 1840}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 20}, {0, 80}, {0, 40, 1080, 160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform* rt = UiFactory::CreateElement(canvas->transform(), c.name, {0, 0}, {0, 0});
        rt->SetAnchors(c.anchorMin, c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetSizeDelta(c.sizeDelta);
        rt->SetAnchoredPosition(c.offset);
        ExpectRect(rt->screenRect(), c.screen);
    }
}

TEST_F(RectLayoutTest, ChildrenFollowTheirParentWhenTheScreenChanges) {
    RectTransform* panel = UiFactory::CreateElement(canvas->transform(), "Panel", {0, 0}, {0, 0});
    panel->Stretch(10.f);
    RectTransform* badge = UiFactory::CreateElement(panel->transform(), "Badge", {-5, -5}, {40, 40}, {1, 1});
    badge->SetPivot({1, 1});
    world.Step(1);
    // From the right edge inwards at scale 2: the panel's margin of 10 units is 20 pixels, the
    // offset of 5 is 10, and the badge's 40 units are 80. Its top right corner is the pivot, so it
    // ends at x = 1050 and starts at 970.
    ExpectRect(badge->screenRect(), {1080 - 20 - 10 - 80, 1920 - 20 - 10 - 80, 80, 80});

    Screen::SetSize(540, 960);  // the canvas now scales by 1
    world.Step(1);
    ExpectRect(badge->screenRect(), {540 - 10 - 5 - 40, 960 - 10 - 5 - 40, 40, 40});
    // The offset is kept in canvas units, so a new screen size changes the pixels but not this
    // value.
    EXPECT_EQ(badge->anchoredPosition(), Vec2(-5, -5));
}

TEST_F(RectLayoutTest, WorldPositionOnAnOverlayIsTheScreenPixel) {
    Image* knob = UiFactory::CreateImage(canvas->transform(), "Knob", {0, 0}, {50, 50}, Rgba::white());
    knob->transform().SetPosition({300.f, 400.f, 0.f});
    world.Step(1);
    ExpectRect(knob->rectTransform().screenRect(), {250, 350, 100, 100});
    // Pixels from the screen centre divided by the scale: (300 - 540) / 2 = -120 and (400 - 960) /
    // 2 = -280.
    EXPECT_EQ(knob->rectTransform().anchoredPosition(), Vec2((300.f - 540.f) / 2.f, (400.f - 960.f) / 2.f));
    EXPECT_EQ(world.scene().GetSystem<UiSystem>().Raycast({300.f, 400.f}), knob);

    // Setting the offset moves the Transform just as well.
    knob->rectTransform().SetAnchoredPosition({10.f, 0.f});
    // Ten units to the right are 20 pixels, 540 + 20 = 560, and the position is right without
    // another frame.
    EXPECT_EQ(knob->transform().position(), Vec3(560.f, 960.f, 0.f));
}

TEST_F(RectLayoutTest, HierarchyOrderIsDrawOrderAndInactiveObjectsAreLeftOut) {
    Image* a = UiFactory::CreateImage(canvas->transform(), "A", {0, 0}, {10, 10}, Rgba::white());
    Image* b = UiFactory::CreateImage(canvas->transform(), "B", {0, 0}, {10, 10}, Rgba::white());
    Image* child = UiFactory::CreateImage(a->transform(), "A child", {0, 0}, {10, 10}, Rgba::white());
    Canvas* top = UiFactory::CreateCanvas(world.scene(), "Top", {540, 960}, 0.5f, 3);
    Image* t = UiFactory::CreateImage(top->transform(), "T", {0, 0}, {10, 10}, Rgba::white());
    UiSystem& ui = world.scene().GetSystem<UiSystem>();
    ui.Layout();
    // Depth first: the child follows its parent and comes before b, though it was created after b.
    // The canvas with the higher order comes last as a whole.
    EXPECT_EQ(ui.drawOrder(), (std::vector<Graphic*>{a, child, b, t}));
    EXPECT_EQ(ui.Raycast({540, 960}), t);

    // Switching a off takes its child out too, and disabling the canvas takes out t, whose own
    // object is left as it was.
    a->gameObject().SetActive(false);
    top->SetEnabled(false);
    ui.Layout();
    EXPECT_EQ(ui.drawOrder(), (std::vector<Graphic*>{b}));
    EXPECT_EQ(ui.Raycast({540, 960}), b);
}

TEST_F(RectLayoutTest, AWorldCanvasTakesThePointerThroughTheCamera) {
    // Camera at the origin turned 30 degrees right, 90 degree vertical field of view; view
    // space looks down -z.
    const Quat turn = Quat::Euler(0.f, 30.f, 0.f);
    UiView view;
    view.rotation = turn;
    // First undoes the camera's turn, then flips z, because the world looks along +z and view
    // space along -z.
    view.view = glm::scale(glm::mat4(1.f), glm::vec3(1.f, 1.f, -1.f)) * glm::inverse(glm::mat4_cast(glm::quat(turn)));
    view.projection = glm::perspective(glm::radians(90.f), 1080.f / 1920.f, 0.1f, 100.f);
    UiSystem::SetViewProvider([view](UiView& v) {
        v = view;
        return true;
    });
    // Placed 10 units straight ahead of the turned camera; 200 x 100 at 0.01 makes it 2 x 1 world
    // units.
    Canvas* panel = UiFactory::CreateWorldCanvas(world.scene(), "Sign", turn * Vec3(0.f, 0.f, 10.f), {200.f, 100.f}, 0.01f);
    Image* board = UiFactory::CreateImage(panel->transform(), "Board", {0, 0}, {200, 100}, Rgba::white());
    UiSystem& ui = world.scene().GetSystem<UiSystem>();
    world.Step(1);
    EXPECT_EQ(panel->transform().rotation(), turn) << "turned to face the camera";
    // The panel is 2 x 1 units at depth 10, where the view is 20 units high: a small patch
    // around the screen centre.
    EXPECT_EQ(ui.Raycast({540.f, 960.f}), board);
    // A quarter of the screen height is 5 of those 20 units, far beyond the half unit the panel
    // reaches above its middle.
    EXPECT_EQ(ui.Raycast({540.f, 960.f + 1920.f * 0.25f}), nullptr);
    // The provider is set on the class and not on this world's system, so clearing it also keeps
    // this camera out of later tests.
    UiSystem::SetViewProvider(nullptr);
    EXPECT_EQ(ui.Raycast({540.f, 960.f}), nullptr) << "without a camera a world canvas is out of reach";
}

} // namespace
} // namespace meadow
