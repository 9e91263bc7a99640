/*
 * Builds the whole demo interface in one call: a screen canvas with a panel, two texts and a
 * button, then a separate world canvas for the sign. Nothing is returned or kept by the function.
 * After it ends, the only link between the parts is the button's click listener, which carries its
 * own running count and a Ref to the label.
 */
#include "scenes/demo/DemoUi.h"

#include <memory>
#include <string>

#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"

namespace meadow {

namespace {
// Serves both the label's first text and each click, so the two keep one format. For 2 it reads
// "Wool shorn: 2 (+6)", the 2 in green and the bonus, three per shorn sheep, in bold.
std::string WoolLine(int shorn) {
    return "Wool shorn: <color=#00ff00ff>" + std::to_string(shorn) + "</color>  <b>(+" + std::to_string(shorn * 3) +
           ")</b>";
}
} // namespace

void BuildDemoUi(Scene& scene) {
    Canvas* canvas = UiFactory::CreateCanvas(scene, "Demo Canvas", {540.f, 960.f}, 0.5f);

    // A dark strip along the top, faded through its group so the meadow shows through.
    Image* panel = UiFactory::CreateImage(canvas->transform(), "Top Panel", {0.f, -20.f}, {500.f, 120.f},
                                          {0.08f, 0.1f, 0.08f, 1.f}, {0.5f, 1.f});
    // The pivot is moved to the top centre so the -20 offset places the panel's top edge, not its
    // middle.
    panel->rectTransform().SetPivot({0.5f, 1.f});
    panel->gameObject().AddComponent<CanvasGroup>([](CanvasGroup& g) { g.alpha = 0.75f; });

    Text* title = UiFactory::CreateText(panel->transform(), "Title", {0.f, -10.f}, {480.f, 44.f},
                                        "<b>MEADOW</b> <color=#ffd24aff>demo</color>", 36.f, TextAnchor::UpperCenter,
                                        {0.5f, 1.f});
    title->rectTransform().SetPivot({0.5f, 1.f});
    title->color = Rgba::white();

    Text* label = UiFactory::CreateText(panel->transform(), "Wool Label", {0.f, 12.f}, {480.f, 40.f}, WoolLine(0),
                                        28.f, TextAnchor::LowerCenter, {0.5f, 0.f});
    label->rectTransform().SetPivot({0.5f, 0.f});
    label->color = Rgba::white();

    Button* shear = UiFactory::CreateButton(canvas->transform(), "Shear Button", {0.f, 90.f}, {260.f, 90.f}, "SHEAR",
                                            {0.95f, 0.75f, 0.2f, 1.f}, {0.5f, 0.f});
    if (Text* caption = shear->gameObject().GetComponentInChildren<Text>()) {
        caption->fontSize = 40.f;
        caption->bold = true;
        caption->color = {0.2f, 0.12f, 0.02f, 1.f};
    }
    // A sign over the fence, in the world, turned to the camera.
    Canvas* sign = UiFactory::CreateWorldCanvas(scene, "Fence Sign", {0.f, 1.9f, 2.f}, {300.f, 70.f}, 0.01f);
    UiFactory::CreateImage(sign->transform(), "Sign Board", {0.f, 0.f}, {300.f, 70.f}, {0.2f, 0.13f, 0.06f, 0.85f});
    Text* signText = UiFactory::CreateText(sign->transform(), "Sign Text", {0.f, 0.f}, {300.f, 70.f},
                                           "LEVEL <color=#ffd24aff>1</color>", 44.f);
    signText->color = Rgba::white();
    signText->bold = true;

    // The count sits behind a shared_ptr because a non-mutable lambda cannot change its own
    // captures, and copies of the listener then share one count. It rises before use, so the first
    // click shows 1 (+3).
    shear->onClick.AddListener([text = Ref<Text>(label), shorn = std::make_shared<int>(0)] {
        if (!text) return;
        text->text = WoolLine(++*shorn);
    });
}

} // namespace meadow
