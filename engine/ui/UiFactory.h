#pragma once
#include <string>

#include "engine/core/Math.h"
#include "engine/ui/TextAnchor.h"

namespace meadow {

class Button;
class Canvas;
class Image;
class RectTransform;
class Scene;
class Text;
class Transform;

// Short ways to build UI trees in code (scene assembly, tools, tests). Elements are
// placed by an anchor point in the parent (fractions, (0.5, 0.5) is the centre) plus an
// offset, with a size in canvas units.
class UiFactory {
public:
    // A screen overlay scaled from `referenceResolution`, blending width and height.
    static Canvas* CreateCanvas(Scene& scene, std::string name, Vec2 referenceResolution = {540.f, 960.f},
                                float matchWidthOrHeight = 0.5f, int sortingOrder = 0);
    // A world-space panel of `size` units, each unit `unitScale` world units.
    static Canvas* CreateWorldCanvas(Scene& scene, std::string name, Vec3 position, Vec2 size, float unitScale,
                                     Transform* parent = nullptr);

    static RectTransform* CreateElement(Transform& parent, std::string name, Vec2 offset, Vec2 size,
                                        Vec2 anchor = {0.5f, 0.5f});
    static Image* CreateImage(Transform& parent, std::string name, Vec2 offset, Vec2 size, Rgba color,
                              Vec2 anchor = {0.5f, 0.5f});
    static Text* CreateText(Transform& parent, std::string name, Vec2 offset, Vec2 size, std::string text,
                            float fontSize = 24.f, TextAnchor alignment = TextAnchor::MiddleCenter,
                            Vec2 anchor = {0.5f, 0.5f});
    // An image with a centred label that fills it; the label does not catch the pointer.
    static Button* CreateButton(Transform& parent, std::string name, Vec2 offset, Vec2 size, std::string label,
                                Rgba color = Rgba::white(), Vec2 anchor = {0.5f, 0.5f});
};

} // namespace meadow
