#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneSystem.h"
#include "engine/ui/Rect.h"
#include "engine/ui/UiMeshBuilder.h"
#include "engine/ui/UiView.h"

namespace meadow {

class Button;
class Canvas;
class GlyphAtlas;
class Graphic;
class Transform;
class UiRenderer;

// The scene's UI: lays out every canvas, routes the primary pointer to buttons after
// Update, and draws every canvas over the 3D scene (then the immediate-mode labels of
// Gui) in the render phase. Layout and pointer handling need no GPU; drawing needs a GL
// context and is skipped without one.
//
// Order, bottom to top: world-space canvases (by sorting order, then far to near), then
// screen-overlay canvases by sorting order; inside a canvas, hierarchy order (a later
// sibling over an earlier one, children over their parent). The pointer goes to the
// topmost graphic under it that catches touches; a press goes to the nearest Button at or
// above that graphic.
class UiSystem : public SceneSystem {
public:
    explicit UiSystem(Scene& scene);
    ~UiSystem() override;

    // After the 3D pass.
    int order() const override { return 1000; }
    void PostUpdate(float dt) override;
    void Render() override;
    void EndFrame() override;

    // Brings every rectangle and text layout up to date (done before the pointer is
    // handled and before drawing).
    void Layout();
    // The topmost touch-catching graphic at a screen point (pixels from the bottom-left).
    Graphic* Raycast(Vec2 screenPoint);
    // The button a press at this point would reach, or null.
    Button* ButtonAt(Vec2 screenPoint);
    bool IsPointerOverUi();
    // Every drawn graphic in draw order, as of the last layout.
    std::vector<Graphic*> drawOrder() const;

    // Figures of the last frame drawn.
    int drawCalls() const { return _drawCalls; }
    int vertexCount() const { return _vertexCount; }

    // The camera world-space canvases are seen through: the main camera, unless a provider
    // is set (tools, tests). Without a view they are neither drawn nor reached by the pointer.
    using ViewProvider = std::function<bool(UiView&)>;
    static void SetViewProvider(ViewProvider provider);

    // Engine side: components register while enabled.
    void Register(Canvas* canvas);
    void Unregister(Canvas* canvas);
    void Register(Button* button);
    void Unregister(Button* button);

private:
    struct Root {
        Canvas* canvas;
        bool world;
        float depth;  // world space: distance along the view, for far-to-near order
    };
    struct Item {
        Graphic* graphic;
        int root;
        float alpha;
        bool blocks;
    };
    void RefreshView();
    void Visit(Transform& t, const Rect* parentRect, int root, float alpha, bool blocks, bool isRoot);
    Graphic* RaycastFresh(Vec2 screenPoint) const;
    bool Hit(const Item& item, Vec2 screenPoint) const;
    static Button* ButtonAbove(Graphic* graphic);
    void HandlePointer();
    void BuildMesh();

    std::vector<Canvas*> _canvases;
    std::vector<Button*> _buttons;
    std::vector<Button*> _buttonsWalked;  // kept between frames
    std::vector<Root> _roots;
    std::vector<Item> _items;
    Ref<Button> _pressed;
    UiView _view;
    bool _hasView = false;
    std::unique_ptr<GlyphAtlas> _atlas;
    std::unique_ptr<UiRenderer> _renderer;
    bool _rendererFailed = false;
    UiMeshBuilder _mesh;
    int _drawCalls = 0;
    int _vertexCount = 0;
};

} // namespace meadow
