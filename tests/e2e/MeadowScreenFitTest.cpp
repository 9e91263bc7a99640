#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "scenes/meadow/MeadowUi.h"
#include "scenes/meadow/MeadowParts.h"
#include "scenes/meadow/MeadowScene.h"
#include "src/misc/FPSDisplay.h"
#include "engine/ui/Gui.h"
#include "src/land/House.h"
#include "src/wool/ShavingMachine.h"
#include "tests/e2e/MeadowTestKit.h"

namespace meadow {
namespace {

using test::MeadowWorld;

constexpr int kMost = 2147483647;

bool Inside(const Rect& inner, const Rect& outer, float slack = 0.5f) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.max().x <= outer.max().x + slack &&
           inner.max().y <= outer.max().y + slack;
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.max().x - 0.5f && b.x < a.max().x - 0.5f && a.y < b.max().y - 0.5f && b.y < a.max().y - 0.5f;
}

std::string Describe(const Rect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ") " + std::to_string(r.width) + " x " +
           std::to_string(r.height);
}

// On every screen shape from a 4:3 tablet to a 20:9 phone, and in a landscape window, with
// every counter and the panel's price at the largest number a counter holds: nothing the
// UI draws hangs off the screen, every label with a single line keeps to it inside its own
// box, the counters and the HUD's buttons keep clear of each other and of the screen's
// unsafe top, and the open panel sits whole above the foot.
TEST(MeadowScreenFitTest, TheHudAndThePanelsFitEveryScreenShape) {
    struct Size {
        int w, h;
    };
    const std::vector<Size> sizes = {{768, 1024}, {540, 960}, {720, 1560}, {1080, 2400}, {1280, 720}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        MeadowWorld m(
            [](SaveStore& s) {
                s.SetInt("coins", kMost);
                s.SetInt("wool", kMost);
            },
            {}, size.w, size.h);
        m.input.Tap({static_cast<float>(size.w) * 0.5f, static_cast<float>(size.h) * 0.4f});
        ASSERT_TRUE(m.game().gameOn());
        // The herd counter would spawn as many sheep as it says: only its text is set.
        m.shepherd().sheepDisplay->value(kMost);
        m.shepherd().sheepDisplay->UpdateUI();
        auto* machine = m.Find<ShavingMachine>();
        ASSERT_TRUE(m.WalkTo({machine->transform().position().x, 0.f, -6.f}, 0.3f, 2400));
        ASSERT_TRUE(m.WalkTo(machine->transform().position(), 0.3f, 2400));
        m.w.Step(3);
        for (Text* t : m.w.scene().FindObjectsOfType<Text>())
            if (t->gameObject().name == "Cost" && t->gameObject().activeInHierarchy()) t->SetText(std::to_string(kMost));
        m.w.Step(2);

        const Rect screen{0.f, 0.f, static_cast<float>(size.w), static_cast<float>(size.h)};
        UiSystem& ui = m.w.scene().GetSystem<UiSystem>();
        std::vector<std::string> offScreen, spilt;
        bool panelShown = false;
        for (Graphic* g : ui.drawOrder()) {
            RectTransform& rt = g->rectTransform();
            Canvas* canvas = rt.canvas();
            if (!canvas || canvas->renderMode != Canvas::RenderMode::ScreenSpaceOverlay) continue;
            const Rect r = rt.screenRect();
            if (!Inside(r, screen)) offScreen.push_back(g->gameObject().name + " " + Describe(r));
            if (g->gameObject().name == "Shaving Machine Panel") panelShown = true;
            // Numbers and panel headers keep to one line whatever the label allows.
            const std::string& name = g->gameObject().name;
            const bool oneLine = name == "Value" || name == "Cost" || name == "Title" || name == "Level";
            if (auto* t = dynamic_cast<Text*>(g); t && !t->text.empty() && (!t->wrap || oneLine)) {
                const TextLayout& l = t->LayoutResolved();
                const Vec2 box = rt.resolvedRect().size();
                if (l.lineCount() != 1 || l.contentSize().x > box.x + 0.5f || l.contentSize().y > box.y + 0.5f)
                    spilt.push_back(g->gameObject().name + " \"" + t->text + "\"");
            }
        }
        EXPECT_TRUE(panelShown);
        EXPECT_EQ(offScreen, std::vector<std::string>{});
        EXPECT_EQ(spilt, std::vector<std::string>{});

        // The counters and the buttons under them: apart, and clear of the unsafe top.
        std::vector<Rect> hud;
        for (const char* name : {"Coins", "Wool", "Sheep", "End Day Button", "Vibration Button"}) {
            GameObject* go = nullptr;
            for (RectTransform* rt : m.w.scene().FindObjectsOfType<RectTransform>())
                if (rt->gameObject().name == name) go = &rt->gameObject();
            ASSERT_NE(go, nullptr) << name;
            hud.push_back(RectTransform::Of(*go).screenRect());
        }
        for (std::size_t i = 0; i < hud.size(); ++i)
            for (std::size_t j = i + 1; j < hud.size(); ++j) {
                EXPECT_FALSE(Overlap(hud[i], hud[j])) << i << " and " << j;
            }
        const float scale = m.Find<HudLayout>()->canvases.front()->scaleFactor();
        const float unsafeTop = HudLayout::SafeInsets(screen.size() / scale).top * scale;
        for (const Rect& r : hud) EXPECT_LE(r.max().y, screen.height - unsafeTop + 0.5f) << Describe(r);
        // Counters show the whole number, as digits.
        for (Text* t : m.w.scene().FindObjectsOfType<Text>()) {
            if (t->gameObject().name != "Value") continue;
            EXPECT_EQ(t->visibleText(), std::to_string(kMost));
        }
    }
}

// The screen rectangles of the HUD's counters and buttons.
std::vector<std::pair<std::string, Rect>> HudRects(MeadowWorld& m) {
    std::vector<std::pair<std::string, Rect>> out;
    for (const char* name : {"Coins", "Wool", "Sheep", "End Day Button", "Vibration Button", "Sound Button", "Music Button"})
        for (RectTransform* rt : m.w.scene().FindObjectsOfType<RectTransform>())
            if (rt->gameObject().name == name && rt->canvas() &&
                rt->canvas()->renderMode == Canvas::RenderMode::ScreenSpaceOverlay)
                out.emplace_back(name, rt->screenRect());
    return out;
}

// Where a sign over a building lands on the screen: the bounds of its board's projected
// corners; false when it is behind the camera.
bool SignOnScreen(Camera& cam, GameObject& sign, Rect& out) {
    Graphic* board = sign.GetComponentInChildren<Graphic>(true);
    if (!board) return false;
    Vec2 mn{1e9f, 1e9f}, mx{-1e9f, -1e9f};
    for (const Vec3& corner : board->rectTransform().worldCorners()) {
        const Vec3 p = cam.WorldToScreenPoint(corner);
        if (p.z <= 0.f) return false;
        mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
        mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
    }
    out = Rect::FromMinMax(mn, mx);
    return true;
}

// The signs a player reads over the buildings (the house's, the two stores', the machine's
// "n / 20" and its "FULL!") never sit under the counters or the HUD's buttons: at the start,
// and with the shepherd on each pad, on every screen shape. The sign of the pad he stands on
// is whole on the screen.
TEST(MeadowScreenFitTest, TheBuildingSignsStayClearOfTheHud) {
    struct Size {
        int w, h;
    };
    const char* const signs[] = {"House Sign", "Sheep Store Sign", "Wool Sign", "Full Sign", "Wool Store Sign"};
    for (const Size& size : std::vector<Size>{{768, 1024}, {540, 960}, {720, 1560}, {1080, 2400}, {1280, 720}}) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        MeadowWorld m({}, {}, size.w, size.h);
        m.input.Tap({static_cast<float>(size.w) * 0.5f, static_cast<float>(size.h) * 0.4f});
        ASSERT_TRUE(m.game().gameOn());
        std::vector<GameObject*> boards;
        for (const char* name : signs)
            for (Canvas* c : m.w.scene().FindObjectsOfType<Canvas>(true))
                if (c->gameObject().name == name) boards.push_back(&c->gameObject());
        ASSERT_EQ(boards.size(), std::size(signs));
        // The full label shows only when the machine is full; it is checked where it would be.
        boards[3]->SetActive(true);
        const Rect screen{0.f, 0.f, static_cast<float>(size.w), static_cast<float>(size.h)};
        struct Stop {
            const char* where;
            float x;
            int own;  // the sign of the pad, or -1
        };
        const Stop stops[] = {{"start", layout::kShepherdStart.x, -1},
                              {"house pad", layout::kHouseX, 0},
                              {"sheep store pad", layout::kSheepStoreX, 1},
                              {"shaving machine pad", layout::kShavingMachineX, 2},
                              {"wool store pad", layout::kWoolStoreX, 4}};
        for (const Stop& stop : stops) {
            SCOPED_TRACE(stop.where);
            if (stop.own >= 0) {
                ASSERT_TRUE(m.WalkTo({stop.x, 0.f, layout::kZoneZ}, 0.3f, 2400));
            }
            m.w.Advance(3.0);
            boards[3]->SetActive(true);
            m.w.Step(2);
            Camera* cam = Camera::main();
            ASSERT_NE(cam, nullptr);
            const auto hud = HudRects(m);
            ASSERT_EQ(hud.size(), 7u);
            for (std::size_t i = 0; i < boards.size(); ++i) {
                Rect r;
                const bool seen = SignOnScreen(*cam, *boards[i], r);
                if (static_cast<int>(i) == stop.own) {
                    EXPECT_TRUE(seen && Inside(r, screen)) << signs[i] << " " << Describe(r);
                }
                if (!seen) continue;
                for (const auto& [name, box] : hud)
                    EXPECT_FALSE(Overlap(r, box)) << signs[i] << " " << Describe(r) << " under " << name << " " << Describe(box);
            }
        }
    }
}

// With --fps the frame rate is written in a free spot of the HUD: on the screen, inside the
// safe area, and clear of the counters and the buttons, on every screen shape.
TEST(MeadowScreenFitTest, TheFrameRateStaysClearOfTheCounters) {
    for (const Vec2 size : {Vec2{768.f, 1024.f}, Vec2{540.f, 960.f}, Vec2{720.f, 1560.f}, Vec2{1080.f, 2400.f},
                            Vec2{1280.f, 720.f}}) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        SetMeadowFrameRateOverlay(true);
        MeadowWorld m({}, {}, static_cast<int>(size.x), static_cast<int>(size.y));
        SetMeadowFrameRateOverlay(false);
        m.input.Tap(size * 0.5f);
        m.w.Step(3);
        auto* fps = m.Find<FPSDisplay>();
        ASSERT_NE(fps, nullptr);
        const GuiLabel* label = nullptr;
        for (const GuiLabel& l : Gui::lastFrame())
            if (l.text == fps->Text()) label = &l;
        ASSERT_NE(label, nullptr);
        // The overlay counts from the top; the HUD's rectangles from the foot.
        const Rect r{label->rect.x, size.y - label->rect.y - label->rect.height, label->rect.width, label->rect.height};
        EXPECT_LE(label->style.fontSize, r.height);
        EXPECT_GT(label->style.fontSize, 8.f);
        const float scale = m.Find<HudLayout>()->canvases.front()->scaleFactor();
        const HudLayout::Insets in = HudLayout::SafeInsets(size / scale);
        const Rect safe{in.side * scale, in.bottom * scale, size.x - 2.f * in.side * scale,
                        size.y - (in.top + in.bottom) * scale};
        EXPECT_TRUE(Inside(r, safe)) << Describe(r) << " in " << Describe(safe);
        for (const auto& [name, box] : HudRects(m)) EXPECT_FALSE(Overlap(r, box)) << name << " " << Describe(r);
    }
}

// The house's view of the meadow keeps a sheep readable at every level: a metre in the
// middle of the meadow spans at least half the pixels it spans at the first level.
TEST(MeadowScreenFitTest, TheHouseViewKeepsTheHerdReadableAsTheLandGrows) {
    float first = 0.f;
    for (int level : {0, 7, 20, 49}) {
        SCOPED_TRACE(level);
        MeadowWorld m([&](SaveStore& s) { s.SetInt("house_level", level); });
        m.input.Tap({270.f, 300.f});
        auto* house = m.Find<House>();
        ASSERT_TRUE(m.WalkTo({house->transform().position().x, 0.f, -6.f}));
        ASSERT_TRUE(m.WalkTo(house->transform().position()));
        m.w.Advance(4.0);
        Camera* cam = Camera::main();
        ASSERT_NE(cam, nullptr);
        const Vec2 land = house->landSize();
        const Vec3 middle{0.f, 0.f, -land.y * 0.5f};
        const Vec3 a = cam->WorldToScreenPoint(middle), b = cam->WorldToScreenPoint(middle + Vec3(1.f, 0.f, 0.f));
        const float metre = Vec2(b.x - a.x, b.y - a.y).magnitude();
        if (level == 0) first = metre;
        EXPECT_GE(metre, first * 0.5f);
        EXPECT_GT(metre, 12.f);
    }
}

// The safe area grows with the screen's height against its width, and the reference layout
// always fits.
TEST(MeadowScreenFitTest, TallerScreensKeepMoreOfTheirTopClear) {
    const float fourThree = HudLayout::SafeInsets({720.f, 960.f}).top;
    const float sixteenNine = HudLayout::SafeInsets({540.f, 960.f}).top;
    const float twentyNine = HudLayout::SafeInsets({540.f, 1200.f}).top;
    EXPECT_LT(fourThree, sixteenNine);
    EXPECT_LT(sixteenNine, twentyNine);
    EXPECT_GT(HudLayout::SafeInsets({540.f, 1200.f}).bottom, HudLayout::SafeInsets({540.f, 960.f}).bottom);
    for (Vec2 screen : {Vec2{768.f, 1024.f}, Vec2{1080.f, 2400.f}, Vec2{1920.f, 1080.f}, Vec2{540.f, 960.f}}) {
        const float k = Canvas::ScaleFactorFor(screen, {540.f, 960.f}, HudLayout::MatchFor(screen));
        EXPECT_GE(screen.x / k, 540.f - 0.5f);
        EXPECT_GE(screen.y / k, 960.f - 0.5f);
    }
}

} // namespace
} // namespace meadow
