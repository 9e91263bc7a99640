/*
 * Flattens the scene's canvases into one ordered list of graphics, used both to find what the
 * pointer touches and to build the triangles to draw. RefreshView has to run before Layout, since
 * world canvases need the view, and Layout before a hit test or mesh build, since each item refers
 * to its root by position. PostUpdate goes through these steps for the pointer, and Render repeats
 * them, so what listeners changed in between is picked up. Drawing walks the items forwards and
 * hit tests walk them backwards, so the graphic drawn last is the first one tested.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Gui.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRenderer.h"

namespace meadow {

namespace {

// One provider shared by the UI systems of all scenes, created on first use.
UiSystem::ViewProvider& Provider() {
    static UiSystem::ViewProvider p;
    return p;
}

// Screen pixels covered by one unit along the element's x axis, for a world-space element.
float WorldPixelsPerUnit(const glm::mat4& model, const UiView& view) {
    glm::vec4 p = view.view * model * glm::vec4(0.f, 0.f, 0.f, 1.f);
    // The camera looks down its negative z axis, so points in front have a positive depth.
    float depth = -p.z;
    // At or behind the eye there is no meaningful size, and the division below would blow up.
    if (depth <= 1e-4f) return 1.f;
    float unit = glm::length(glm::vec3(model[0]));
    // projection[1][1] scales height to half the screen. With a 90 degree view it is 1, so on a
    // 1080-pixel screen a unit of length 0.01 at depth 5.4 covers 0.01 * 540 / 5.4 = 1 pixel.
    return unit * view.projection[1][1] * static_cast<float>(Screen::height()) * 0.5f / depth;
}

// True when the x and y axes line up with the screen's and neither is flipped; scale and position
// do not matter.
bool Unrotated(const glm::mat4& m) {
    return std::fabs(m[0][1]) < 1e-6f && std::fabs(m[1][0]) < 1e-6f && m[0][0] > 0.f && m[1][1] > 0.f;
}

// With the scene drawn below the screen's resolution, its depth is copied onto the screen
// only under the world canvases that hide behind it.
void CopySceneDepthUnder(Scene& scene, const UiMeshBuilder& mesh, const std::vector<UiRenderer::Layer>& layers) {
    RenderSystem* render = scene.FindSystem<RenderSystem>();
    if (!render || !render->sceneReduced()) return;
    const int w = Screen::width(), h = Screen::height();
    struct Box {
        int layer;
        float x0, y0, x1, y1;
    };
    // Kept between frames, so a steady frame allocates nothing here.
    thread_local std::vector<Box> boxes;
    boxes.clear();
    const std::vector<UiVertex>& vertices = mesh.vertices();
    const std::vector<std::uint32_t>& indices = mesh.indices();
    for (const UiMeshBuilder::Batch& b : mesh.batches()) {
        if (b.indexCount == 0 || b.layer < 0 || static_cast<std::size_t>(b.layer) >= layers.size() ||
            !layers[static_cast<std::size_t>(b.layer)].depthTest)
            continue;
        // BuildMesh emits the items root by root, so batches of one layer are neighbours and only
        // the last box needs checking. A box starts inside out, so the first on-screen vertex
        // becomes both of its corners.
        if (boxes.empty() || boxes.back().layer != b.layer)
            boxes.push_back({b.layer, static_cast<float>(w), static_cast<float>(h), 0.f, 0.f});
        Box& box = boxes.back();
        const glm::mat4& m = layers[static_cast<std::size_t>(b.layer)].matrix;
        for (std::uint32_t i = b.firstIndex; i < b.firstIndex + b.indexCount; ++i) {
            const UiVertex& v = vertices[indices[i]];
            const glm::vec4 clip = m * glm::vec4(v.x, v.y, v.z, 1.f);
            if (clip.w <= 1e-4f) {  // reaches behind the eye: all of the screen may be under it
                // Leaves this batch only. Later batches of the layer can widen the box but never
                // shrink it.
                box = {b.layer, 0.f, 0.f, static_cast<float>(w), static_cast<float>(h)};
                break;
            }
            // Maps -1..1 to pixels: on a screen 1920 wide, 0 lands at 960.
            const float x = (clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(w);
            const float y = (clip.y / clip.w * 0.5f + 0.5f) * static_cast<float>(h);
            box.x0 = std::min(box.x0, x);
            box.y0 = std::min(box.y0, y);
            box.x1 = std::max(box.x1, x);
            box.y1 = std::max(box.y1, y);
        }
    }
    // Boxes are joined where one copy of both costs less than two: a copy's own cost is
    // about that of copying kCopyPixels, far more than the pixels of a small sign. So
    // overlapping boxes always join (no pixel is copied twice), and near ones too.
    constexpr float kCopyPixels = 32768.f;
    // Clamping each side stops an inside-out box from getting a positive area out of two negative
    // sides.
    auto area = [](const Box& b) { return std::max(0.f, b.x1 - b.x0) * std::max(0.f, b.y1 - b.y0); };
    std::erase_if(boxes, [&](const Box& b) { return area(b) <= 0.f; });
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            Box& a = boxes[i];
            const Box& o = boxes[j];
            const Box both{a.layer, std::min(a.x0, o.x0), std::min(a.y0, o.y0), std::max(a.x1, o.x1), std::max(a.y1, o.y1)};
            // Two 100 x 100 signs 50 pixels apart need 25000 pixels joined, under 20000 + 32768,
            // so they merge. At 1000 pixels apart the joined box has 120000, and they stay
            // separate.
            if (area(both) > area(a) + area(o) + kCopyPixels) continue;
            a = both;
            // Only elements from j on move, so a stays valid; o must not be used after this.
            boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
            // The loop's ++j then restarts the scan at i + 1.
            j = i;  // the grown box may now reach ones passed over
        }
    // Rounded outwards so partly covered pixels are included: 10.3 to 20.1 becomes 10 to 21.
    for (const Box& b : boxes)
        render->CopySceneDepth(static_cast<int>(std::floor(b.x0)), static_cast<int>(std::floor(b.y0)),
                                   static_cast<int>(std::ceil(b.x1)), static_cast<int>(std::ceil(b.y1)));
}

} // namespace

UiSystem::UiSystem(Scene& scene) : SceneSystem(scene) {}
// Defined here, where GlyphAtlas and UiRenderer are complete types for unique_ptr to delete.
UiSystem::~UiSystem() = default;

// An empty function brings back the main camera, since RefreshView tests the provider before
// calling it.
void UiSystem::SetViewProvider(ViewProvider provider) { Provider() = std::move(provider); }

// Registering twice has no effect; a duplicate would be laid out and drawn twice.
void UiSystem::Register(Canvas* canvas) {
    if (std::find(_canvases.begin(), _canvases.end(), canvas) == _canvases.end()) _canvases.push_back(canvas);
}
void UiSystem::Unregister(Canvas* canvas) {
    std::erase(_canvases, canvas);
    std::erase_if(_roots, [canvas](const Root& r) { return r.canvas == canvas; });
    // Items hold positions in _roots, which shift when a root is removed, so the list stays empty
    // until the next Layout.
    _items.clear();
}
void UiSystem::Register(Button* button) {
    if (std::find(_buttons.begin(), _buttons.end(), button) == _buttons.end()) _buttons.push_back(button);
}
void UiSystem::Unregister(Button* button) { std::erase(_buttons, button); }

void UiSystem::RefreshView() {
    _hasView = false;
    UiView v;
    if (Provider()) {
        // A provider that returns false means no view at all; the main camera is not tried
        // instead.
        _hasView = Provider()(v);
    } else if (Camera* cam = Camera::main()) {
        v.view = cam->worldToCameraMatrix();
        v.projection = cam->projectionMatrix();
        v.rotation = cam->transform().rotation();
        _hasView = true;
    }
    // Without a view _view keeps its old value, so _hasView has to be checked before relying on
    // it.
    if (_hasView) _view = v;
}

void UiSystem::Layout() {
    _roots.clear();
    _items.clear();
    for (Canvas* c : _canvases) {
        if (!c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
        const bool world = c->renderMode == Canvas::RenderMode::WorldSpace;
        if (world && !_hasView) continue;
        // Turned before the visit below, so the graphics are laid out and drawn with this
        // rotation.
        if (world && c->faceCamera) c->transform().SetRotation(_view.rotation);
        float depth = 0.f;
        if (world) depth = -(_view.view * glm::vec4(glm::vec3(c->transform().position()), 1.f)).z;
        _roots.push_back({c, world, depth});
    }
    // Depth is compared only when both roots are world-space with equal sorting order. Full ties
    // return false, which keeps registration order.
    auto before = [](const Root& a, const Root& b) {
        if (a.world != b.world) return a.world;
        if (a.canvas->sortingOrder != b.canvas->sortingOrder) return a.canvas->sortingOrder < b.canvas->sortingOrder;
        return a.world && a.depth > b.depth;
    };
    // Stable and allocation-free; there are only a handful of canvases.
    for (std::size_t i = 1; i < _roots.size(); ++i)
        for (std::size_t j = i; j > 0 && before(_roots[j], _roots[j - 1]); --j) std::swap(_roots[j], _roots[j - 1]);
    // The position after sorting becomes the item's root and later its mesh layer, so Render must
    // list its layers in this same order.
    for (std::size_t i = 0; i < _roots.size(); ++i) {
        Canvas* c = _roots[i].canvas;
        Visit(c->transform(), nullptr, static_cast<int>(i), 1.f, true, true);
    }
}

// Parents come before children, so a rectangle is resolved before its children need it and the
// items end up in draw order. alpha and blocks are passed by value, so a group affects its own
// subtree and not its siblings.
void UiSystem::Visit(Transform& t, const Rect* parentRect, int root, float alpha, bool blocks, bool isRoot) {
    GameObject& go = t.gameObject();
    if (!go.activeInHierarchy()) return;
    RectTransform* rt = go.GetComponent<RectTransform>();
    if (rt) rt->Resolve(isRoot ? nullptr : parentRect);
    if (CanvasGroup* g = go.GetComponent<CanvasGroup>(); g && g->enabled()) {
        if (g->ignoreParentGroups) {
            alpha = g->alpha;
            blocks = g->blocksRaycasts;
        } else {
            // Nested groups multiply: 0.5 inside 0.5 gives 0.25, while ignoreParentGroups would
            // give 0.5.
            alpha *= g->alpha;
            // Once a parent group has turned touches off, a child group can't turn them on again
            // without ignoreParentGroups.
            blocks = blocks && g->blocksRaycasts;
        }
    }
    if (Graphic* g = go.GetComponent<Graphic>(); g && g->enabled()) {
        // Comes after Resolve, so the element's rectangle is already this frame's.
        g->Prepare();
        _items.push_back({g, root, alpha, blocks});
    }
    // An object without a RectTransform hands null to its children, not its parent's rectangle.
    const Rect* mine = rt ? &rt->resolvedRect() : nullptr;
    for (Transform* child : t.children()) Visit(*child, mine, root, alpha, blocks, false);
}

std::vector<Graphic*> UiSystem::drawOrder() const {
    std::vector<Graphic*> out;
    out.reserve(_items.size());
    for (const Item& i : _items) out.push_back(i.graphic);
    return out;
}

// Brings the pointer into the element's local space as a line and tests where it crosses the z = 0
// plane, so rotated and scaled elements need no special case.
bool UiSystem::Hit(const Item& item, Vec2 p) const {
    Graphic* g = item.graphic;
    const Rect& r = g->rectTransform().resolvedRect();
    if (r.width <= 0.f || r.height <= 0.f) return false;
    const glm::mat4 inv = glm::inverse(g->transform().localToWorldMatrix());
    glm::vec3 origin, dir;
    if (_roots[static_cast<std::size_t>(item.root)].world) {
        // A ray from the camera through the pixel, met with the element's plane.
        const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
        // Screen points count from the bottom-left, as this space does, so y is not flipped; the
        // screen's centre gives (0, 0).
        const glm::vec2 ndc(2.f * p.x / w - 1.f, 2.f * p.y / h - 1.f);
        const glm::mat4 invVp = glm::inverse(_view.projection * _view.view);
        // The pixel's points on the near and far planes; the ray runs from the first to the
        // second.
        glm::vec4 a = invVp * glm::vec4(ndc, -1.f, 1.f), b = invVp * glm::vec4(ndc, 1.f, 1.f);
        if (std::fabs(a.w) < 1e-12f || std::fabs(b.w) < 1e-12f) return false;
        glm::vec3 wa = glm::vec3(a) / a.w, wb = glm::vec3(b) / b.w;
        origin = glm::vec3(inv * glm::vec4(wa, 1.f));
        // The 0 in w keeps the matrix's translation out of a direction.
        dir = glm::vec3(inv * glm::vec4(wb - wa, 0.f));
    } else {
        // Overlay elements live in pixel coordinates, so the line goes straight through the screen
        // along z.
        origin = glm::vec3(inv * glm::vec4(p.x, p.y, 0.f, 1.f));
        dir = glm::vec3(inv * glm::vec4(0.f, 0.f, 1.f, 0.f));
    }
    // The element is seen edge-on, so the line never crosses its plane at a single point.
    if (std::fabs(dir.z) < 1e-12f) return false;
    const float s = -origin.z / dir.z;
    // A negative s lies behind the ray's start on the near plane. An overlay's line has no front
    // or back, so either sign counts there.
    if (_roots[static_cast<std::size_t>(item.root)].world && s < 0.f) return false;
    const glm::vec3 local = origin + dir * s;
    return r.Contains({local.x, local.y});
}

// Relies on a current Layout. The last item drawn is on top, so the search starts at the end;
// items that don't take touches let the pointer through.
Graphic* UiSystem::RaycastFresh(Vec2 p) const {
    for (std::size_t i = _items.size(); i-- > 0;) {
        const Item& item = _items[i];
        if (!item.blocks || !item.graphic->raycastTarget) continue;
        if (Hit(item, p)) return item.graphic;
    }
    return nullptr;
}

// Queries can come at any moment, so view and layout are renewed first. HandlePointer skips this
// because PostUpdate has just done it.
Graphic* UiSystem::Raycast(Vec2 p) {
    RefreshView();
    Layout();
    return RaycastFresh(p);
}

Button* UiSystem::ButtonAbove(Graphic* g) {
    if (!g) return nullptr;
    // Starts at the graphic's own object, and passes over disabled buttons to an enabled one
    // further up.
    for (Transform* t = &g->transform(); t; t = t->parent())
        if (Button* b = t->gameObject().GetComponent<Button>(); b && b->enabled()) return b;
    return nullptr;
}

Button* UiSystem::ButtonAt(Vec2 p) { return ButtonAbove(Raycast(p)); }

bool UiSystem::IsPointerOverUi() { return Raycast(Input::pointerPosition()) != nullptr; }

// A click takes a press and a release over the same button. Sliding off and back still counts, as
// _pressed is kept until the release.
void UiSystem::HandlePointer() {
    const Vec2 p = Input::pointerPosition();
    Button* over = ButtonAbove(RaycastFresh(p));
    // Handled before the release, so a press and release within one frame still make a click.
    if (Input::GetPointerDown()) _pressed = over;
    Button* clicked = nullptr;
    Button* refused = nullptr;
    if (Input::GetPointerUp()) {
        Button* pressed = _pressed.get();
        if (pressed && pressed == over && pressed->isActiveAndEnabled())
            (pressed->IsInteractable() ? clicked : refused) = pressed;
        _pressed = nullptr;
    }
    // After a release _pressed is already null, so no button is shown as held.
    Button* held = Input::GetPointer() ? _pressed.get() : nullptr;
    for (Button* b : _buttons) b->SetPointerState(b == over, b == held);
    // Last: a listener may load a scene or destroy the button.
    if (clicked) clicked->onClick.Invoke();
    if (refused) refused->onRefusedClick.Invoke();
}

void UiSystem::PostUpdate(float) {
    RefreshView();
    Layout();
    HandlePointer();
    // Unscaled time keeps tints fading while game time is slowed or paused.
    const float dt = Time::unscaledDeltaTime();
    // Listeners may have disabled buttons: walk a copy.
    _buttonsWalked.assign(_buttons.begin(), _buttons.end());
    // The copy may hold buttons that have unregistered since, so each is looked up in the live
    // list before it is touched.
    for (Button* b : _buttonsWalked)
        if (std::find(_buttons.begin(), _buttons.end(), b) != _buttons.end()) b->UpdateTint(dt, false);
}

void UiSystem::BuildMesh() {
    _mesh.Clear();
    // Flips label rectangles: on a 1080-pixel screen, a label at y 10 and 20 high has its bottom
    // at 1080 - 10 - 20 = 1050.
    const float h = static_cast<float>(Screen::height());
    for (const Item& item : _items) {
        const Root& root = _roots[static_cast<std::size_t>(item.root)];
        UiDrawContext ctx;
        ctx.matrix = item.graphic->transform().localToWorldMatrix();
        ctx.alpha = item.alpha;
        ctx.atlas = _atlas.get();
        if (root.world) {
            ctx.pixelsPerUnit = WorldPixelsPerUnit(ctx.matrix, _view);
            ctx.inWorld = true;
        } else {
            // Overlay matrices lead straight to pixels, so the length of the x axis is the scale.
            ctx.pixelsPerUnit = glm::length(glm::vec3(ctx.matrix[0]));
            ctx.snapToPixels = Unrotated(ctx.matrix);
        }
        _mesh.SetLayer(item.root);
        item.graphic->Populate(_mesh, ctx);
    }
    // Only the active scene emits the labels; otherwise several loaded scenes would each draw
    // them.
    if (&scene() == Scene::active() && !Gui::pending().empty()) {
        // One past the last root, where Render appends the matching overlay layer.
        _mesh.SetLayer(static_cast<int>(_roots.size()));
        thread_local TextLayout layout;
        UiDrawContext ctx;
        ctx.atlas = _atlas.get();
        ctx.snapToPixels = true;
        for (const GuiLabel& label : Gui::pending()) {
            TextSettings s;
            s.fontSize = label.style.fontSize;
            s.bold = label.style.bold;
            s.color = label.style.color;
            s.alignment = label.style.alignment;
            s.wrap = label.style.wrap;
            s.richText = label.style.richText;
            layout.Build(label.text, s, label.rect.size());
            // Top-left rectangles to the bottom-left pixels the renderer uses.
            Text::Emit(_mesh, layout, {label.rect.x, h - label.rect.y - label.rect.height}, Rgba::white(), ctx);
        }
    }
}

void UiSystem::Render() {
    // Cleared before the early returns, so a skipped frame reports zeros.
    _drawCalls = 0;
    _vertexCount = 0;
    if (!GraphicsDevice::hasGL() || _rendererFailed) return;
    if (_items.empty() && _canvases.empty() && (Gui::pending().empty() || &scene() != Scene::active())) return;
    if (!_renderer || _renderer->stale()) {
        _renderer = UiRenderer::Create();
        if (!_renderer) {
            // Nothing clears this flag, so this system doesn't try again and the diagnostic isn't
            // repeated each frame.
            _rendererFailed = true;  // reported once by Create
            return;
        }
        _atlas.reset();
    }
    if (!_atlas) _atlas = std::make_unique<GlyphAtlas>();

    // Repeated after PostUpdate because click listeners may have moved, disabled or destroyed
    // elements since.
    RefreshView();
    Layout();
    const int resets = _atlas->resetCount();
    BuildMesh();
    // The atlas started over while this frame was being built: earlier glyphs point at
    // places that are gone, so build once more into the fresh atlas.
    if (_atlas->resetCount() != resets) BuildMesh();

    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // One unit is one pixel with the origin at the bottom-left; the wide z range keeps tilted or
    // offset elements from being clipped.
    const glm::mat4 overlay = glm::ortho(0.f, w, 0.f, h, -10000.f, 10000.f);
    // Kept between frames, so a steady frame allocates nothing here.
    thread_local std::vector<UiRenderer::Layer> layers;
    layers.clear();
    for (const Root& r : _roots)
        layers.push_back({r.world ? _view.projection * _view.view : overlay, r.world && !r.canvas->drawOverScene});
    layers.push_back({overlay, false});  // immediate-mode labels
    // Must precede Draw, which tests the world layers against the depth copied here.
    CopySceneDepthUnder(scene(), _mesh, layers);
    _renderer->Draw(_mesh, layers, *_atlas, Screen::width(), Screen::height());
    _drawCalls = _renderer->drawCalls();
    _vertexCount = static_cast<int>(_mesh.vertices().size());
}

void UiSystem::EndFrame() {
    // Matches BuildMesh: the scene that draws the labels is the one that ends their frame.
    if (&scene() == Scene::active()) Gui::EndFrame();
}

} // namespace meadow
