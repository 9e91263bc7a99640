/*
 * Assembles UI objects in code by creating a scene object, adding components and setting their
 * placement. CreateElement is the base: CreateImage and CreateText each add one component to its
 * result, and CreateButton combines the two.
 */
#include "engine/ui/UiFactory.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace meadow {

Canvas* UiFactory::CreateCanvas(Scene& scene, std::string name, Vec2 reference, float match, int sortingOrder) {
    GameObject* go = scene.CreateObject(std::move(name));
    // The callback captures parameters by reference, as do those below, so it must have run by the
    // time this function returns.
    return go->AddComponent<Canvas>([&](Canvas& c) {
        c.scaleMode = Canvas::ScaleMode::ScaleWithScreenSize;
        c.referenceResolution = reference;
        c.matchWidthOrHeight = match;
        c.sortingOrder = sortingOrder;
    });
}

Canvas* UiFactory::CreateWorldCanvas(Scene& scene, std::string name, Vec3 position, Vec2 size, float unitScale,
                                     Transform* parent) {
    GameObject* go = scene.CreateObject(std::move(name), parent);
    go->transform().SetPosition(position);
    // The scale is local, so a parent's scale multiplies it. Under an unscaled parent, size {200,
    // 100} with `unitScale` 0.01 measures 2 by 1 world units.
    go->transform().SetLocalScale({unitScale, unitScale, unitScale});
    Canvas* c = go->AddComponent<Canvas>([](Canvas& c) { c.renderMode = Canvas::RenderMode::WorldSpace; });
    c->rectTransform().SetSizeDelta(size);
    return c;
}

RectTransform* UiFactory::CreateElement(Transform& parent, std::string name, Vec2 offset, Vec2 size, Vec2 anchor) {
    GameObject* go = parent.gameObject().scene().CreateObject(std::move(name), &parent);
    RectTransform* rt = go->AddComponent<RectTransform>();
    // Equal anchors span nothing, so `sizeDelta` is the full size. The pivot is left alone: with
    // the default centre pivot, anchor {0, 1}, offset {10, -10} and width 100, the left edge lies
    // 40 units outside the parent's.
    rt->SetAnchors(anchor, anchor);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(offset);
    return rt;
}

Image* UiFactory::CreateImage(Transform& parent, std::string name, Vec2 offset, Vec2 size, Rgba color, Vec2 anchor) {
    RectTransform* rt = CreateElement(parent, std::move(name), offset, size, anchor);
    return rt->gameObject().AddComponent<Image>([&](Image& i) { i.color = color; });
}

Text* UiFactory::CreateText(Transform& parent, std::string name, Vec2 offset, Vec2 size, std::string text,
                            float fontSize, TextAnchor alignment, Vec2 anchor) {
    RectTransform* rt = CreateElement(parent, std::move(name), offset, size, anchor);
    return rt->gameObject().AddComponent<Text>([&](Text& t) {
        t.text = std::move(text);
        t.fontSize = fontSize;
        t.alignment = alignment;
        t.raycastTarget = false;
    });
}

Button* UiFactory::CreateButton(Transform& parent, std::string name, Vec2 offset, Vec2 size, std::string label,
                                Rgba color, Vec2 anchor) {
    // `name` is copied, not moved, because the label's name is built from it next.
    Image* image = CreateImage(parent, name, offset, size, color, anchor);
    Text* text = CreateText(image->transform(), name + " Label", {0.f, 0.f}, size, std::move(label), 24.f);
    // Replaces the size just given, so the label follows the image when that is resized.
    text->rectTransform().Stretch();
    return image->gameObject().AddComponent<Button>();
}

} // namespace meadow
