/*
 * Drives one on-screen button with scripted touches and counts what it raises, to pin down when a
 * tap becomes a click. Each test gets a fresh screen, world, input driver, canvas and button.
 * Touches are scripted by frame number and take effect as the world steps. The tests then put
 * images, canvases and canvas groups over, under or around the button and check clicks, refusals,
 * raycast hits and drawn colours.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/InputDriver.h"
#include "tests/support/ScopedScreenSize.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// A 1080 x 1920 screen with a canvas made for 540 x 960 (scale 2) and one 200 x 100
// button in the middle, so it covers screen pixels (340..740, 860..1060).
class ButtonTest : public ::testing::Test {
protected:
    // The order of these members matters: the input driver takes the world, the canvas goes into
    // the world's scene and the button onto the canvas, so each must be built before the next.
    test::ScopedScreenSize screen{1080, 1920};
    test::TestWorld world;
    test::InputDriver input{world};
    Canvas* canvas = UiFactory::CreateCanvas(world.scene(), "Canvas");
    Button* button = UiFactory::CreateButton(canvas->transform(), "Buy", {0.f, 0.f}, {200.f, 100.f}, "BUY");
    int clicks = 0;
    const Vec2 centre{540.f, 960.f};

    void SetUp() override { button->onClick.AddListener([this] { ++clicks; }); }
    UiSystem& ui() { return world.scene().GetSystem<UiSystem>(); }
};

TEST_F(ButtonTest, ATapRaisesTheClickOnce) {
    input.Tap(centre);
    EXPECT_EQ(clicks, 1);
    world.Step(5);
    EXPECT_EQ(clicks, 1) << "nothing more after the release";
    input.Tap({345.f, 865.f});  // near a corner, still inside
    EXPECT_EQ(clicks, 2);
    input.Tap({330.f, 960.f});  // just left of it
    EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, APressAndReleaseWithinOneFrameStillClicksOnce) {
    // Both events carry frame 0, so no frame ends with the pointer held; a button that only
    // compared the pointer's state from frame to frame would miss this tap.
    input.script().PointerDown(0, centre).PointerUp(0, centre);
    world.Step(3);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, DownAndUpMustBothBeOnTheButton) {
    input.script().PointerDown(0, centre).PointerMove(1, {100.f, 100.f}).PointerUp(2, {100.f, 100.f});
    world.Step(3);
    EXPECT_EQ(clicks, 0) << "dragged off before release";
    // The script's frame count has moved on by now, so the second gesture is placed from the
    // current frame instead of from 0.
    input.script().PointerDown(input.script().frame(), {100.f, 100.f}).PointerUp(input.script().frame() + 1, centre);
    world.Step(2);
    EXPECT_EQ(clicks, 0) << "pressed elsewhere, released on it";
}

TEST_F(ButtonTest, ACoveringImageDecidesByWhetherItCatchesTouches) {
    struct Case {
        const char* name;
        bool raycastTarget;
        bool groupBlocks;  // a canvas group on the cover
        int clicks;
    };
    // Only the first row sets both flags, and only there is the tap caught, although the cover is
    // fully transparent; clearing either flag lets the tap through.
    const Case cases[] = {
        {"a touch-catching image on top", true, true, 0},
        {"an image that does not catch touches", false, true, 1},
        {"inside a group that does not block", true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        Image* cover = UiFactory::CreateImage(canvas->transform(), "Fade", {0.f, 0.f}, {0.f, 0.f}, {0, 0, 0, 0});
        cover->rectTransform().Stretch();
        cover->raycastTarget = c.raycastTarget;
        cover->gameObject().AddComponent<CanvasGroup>([&](CanvasGroup& g) { g.blocksRaycasts = c.groupBlocks; });
        input.Tap(centre);
        EXPECT_EQ(clicks, c.clicks);
        // The fixture lives through all the rows, so a cover left behind by the first row would
        // still block the tap in the next.
        world.scene().DestroyImmediate(&cover->gameObject());
    }
}

TEST_F(ButtonTest, AnImageUnderTheButtonOrOnALowerCanvasDoesNotBlockIt) {
    // Drawn before the button: underneath.
    UiFactory::CreateImage(canvas->transform(), "Backdrop", {0.f, 0.f}, {400.f, 400.f}, Rgba::black());
    // The fixture made the button before the backdrop, which would therefore lie on top. Leaving
    // the canvas and joining it again puts the button last among its children, so it is drawn over
    // the backdrop.
    button->transform().SetParent(nullptr);
    button->transform().SetParent(&canvas->transform());
    // A full-screen catcher on a canvas sorted below.
    Canvas* back = UiFactory::CreateCanvas(world.scene(), "Back", {540.f, 960.f}, 0.5f, -1);
    UiFactory::CreateImage(back->transform(), "Catcher", {0.f, 0.f}, {540.f, 960.f}, Rgba::white());
    input.Tap(centre);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ui().ButtonAt(centre), button);

    back->sortingOrder = 5;  // now on top of everything
    input.Tap(centre);
    EXPECT_EQ(clicks, 1);
    // The topmost hit is now the catcher, which belongs to no button, so the lookup gives null
    // instead of searching further down.
    EXPECT_EQ(ui().ButtonAt(centre), nullptr);
}

TEST_F(ButtonTest, NoClickWhileACanvasGroupAboveIsNotInteractable) {
    GameObject* panel = world.Create("Panel", &canvas->transform());
    RectTransform::Of(*panel).Stretch();
    auto* group = panel->AddComponent<CanvasGroup>();
    // Passing false keeps the button's local placement, and the panel fills the canvas, so the
    // button stays where the taps at the centre land.
    button->transform().SetParent(&panel->transform(), false);

    int refusals = 0;
    button->onRefusedClick.AddListener([&] { ++refusals; });
    group->interactable = false;
    input.Tap(centre);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(refusals, 1) << "the locked button is told it was tapped";
    EXPECT_EQ(button->state(), Button::State::Disabled);
    EXPECT_EQ(ui().Raycast(centre), button->targetGraphic.get()) << "a locked button still catches the tap";

    group->interactable = true;
    input.Tap(centre);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(refusals, 1) << "a click is no refusal";

    // Locked between press and release: the press is lost.
    input.script().PointerDown(input.script().frame(), centre);
    world.Step(1);
    group->interactable = false;
    input.script().PointerUp(input.script().frame(), centre);
    world.Step(1);
    EXPECT_EQ(clicks, 1);

    // A nested group cannot unlock what its parent locked, unless it ignores its parents.
    auto* inner = button->gameObject().AddComponent<CanvasGroup>();
    // The outer group is still locked from the step before, so this tap must fail; once the inner
    // group ignores its parents, only its own flag counts.
    input.Tap(centre);
    EXPECT_EQ(clicks, 1);
    inner->ignoreParentGroups = true;
    input.Tap(centre);
    EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, CanvasGroupAlphaMultipliesTheButtonsColour) {
    auto* image = dynamic_cast<Image*>(button->targetGraphic.get());
    ASSERT_NE(image, nullptr);
    image->color = {0.8f, 0.4f, 0.2f, 0.9f};
    GameObject* panel = world.Create("Panel", &canvas->transform());
    auto* outer = panel->AddComponent<CanvasGroup>([](CanvasGroup& g) { g.alpha = 0.5f; });
    button->transform().SetParent(&panel->transform(), false);
    world.Step(1);
    // The image's 0.9 times the group's 0.5 gives 0.45, and a second group at 0.5 on the button
    // itself halves that to 0.225. The later checks run no frame in between, so the drawn colour
    // has to follow group changes at once.
    EXPECT_EQ(image->drawColor(), Rgba(0.8f, 0.4f, 0.2f, 0.45f));

    button->gameObject().AddComponent<CanvasGroup>([](CanvasGroup& g) { g.alpha = 0.5f; });
    EXPECT_EQ(image->drawColor(), Rgba(0.8f, 0.4f, 0.2f, 0.225f));
    outer->alpha = 0.f;
    EXPECT_FLOAT_EQ(image->drawColor().a, 0.f);
    EXPECT_FLOAT_EQ(button->gameObject().GetComponentInChildren<Text>()->drawColor().a, 0.f);
}

TEST_F(ButtonTest, TheTintFollowsTheState) {
    auto* image = button->targetGraphic.get();
    world.Step(1);
    EXPECT_EQ(image->tint(), button->colors.normal);
    // No release is scripted, so the pointer stays down to the end of the test. Each half second
    // lets the tint settle before it is compared, and disabling the button must win over the press
    // still held.
    input.script().PointerDown(input.script().frame(), centre);
    world.Advance(0.5);
    EXPECT_EQ(button->state(), Button::State::Pressed);
    EXPECT_EQ(image->tint(), button->colors.pressed);
    button->interactable = false;
    world.Advance(0.5);
    EXPECT_EQ(image->tint(), button->colors.disabled);
    EXPECT_FLOAT_EQ(image->drawColor().a, 0.5f);
}

TEST_F(ButtonTest, TheLabelInsideTheButtonDoesNotStopTheClick) {
    Text* label = button->gameObject().GetComponentInChildren<Text>();
    ASSERT_NE(label, nullptr);
    label->raycastTarget = true;  // even when it catches touches, the press goes to the button
    EXPECT_EQ(ui().Raycast(centre), label);
    input.Tap(centre);
    EXPECT_EQ(clicks, 1);
}

} // namespace
} // namespace meadow
