/*
 * Builds the meadow's interface in code and runs its small behaviours. BuildMeadowMenus creates
 * the main canvas, the menus and the fade, and returns pointers to the parts other code drives;
 * building panels are added to that canvas afterwards, while the joystick and world signs get
 * canvases of their own. HudLayout fits the canvases to the screen, insets the in-game controls
 * and lifts the registered foot panels. CounterPulse watches a counter's number and answers a rise
 * with a pulse and, when it has a visible source, icons flying from there to the counter. Sizes
 * are in canvas units, laid out for 540 by 960.
 */
#include "scenes/meadow/MeadowUi.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/SceneShade.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/TweenManager.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "scenes/meadow/MeadowBehaviours.h"
#include "scenes/meadow/MeadowLooks.h"
#include "scenes/tuning/MeadowTuning.h"
#include "src/core/DisplayBase.h"
#include "src/game/NumberDisplay.h"
#include "src/player/Joystick.h"

namespace meadow {

namespace {
const Rgba kInk(0.27f, 0.2f, 0.16f);
const Rgba kPanel(1.f, 0.98f, 0.93f, 0.94f);
// The reference layout, in canvas units; every screen gets at least this much room.
constexpr Vec2 kReference{540.f, 960.f};
// Three counters and two gaps take 3 * 160 + 2 * 12 = 504 units, which fits the 516 left of a
// 540-wide canvas after 12 of inset on both sides. A wider counter has to keep within that.
constexpr float kCounterWidth = 160.f;
constexpr float kCounterGap = 12.f;
constexpr Vec2 kSmallButton{104.f, 56.f};
constexpr float kSmallGap = 8.f;
constexpr float kBarHeight = 64.f;

Text* Label(Transform& parent, const char* name, Vec2 offset, Vec2 size, const std::string& text, float fontSize,
            Rgba colour, Vec2 anchor = {0.5f, 0.5f}, TextAnchor alignment = TextAnchor::MiddleCenter) {
    Text* t = UiFactory::CreateText(parent, name, offset, size, text, fontSize, alignment, anchor);
    t->color = colour;
    t->bold = true;
    // Labels take no touches, so one lying on a button or over a backdrop leaves the touch to what
    // is beneath it.
    t->raycastTarget = false;
    return t;
}

Button* BigButton(Transform& parent, const char* name, Vec2 offset, Vec2 size, const std::string& label, Rgba colour,
                  float fontSize, Vec2 anchor = {0.5f, 0.5f}) {
    Button* b = UiFactory::CreateButton(parent, name, offset, size, label, colour, anchor);
    // The factory makes the caption as a child, so it is styled by searching for the first Text.
    // Labels added to the button later are not affected by this.
    if (Text* caption = b->gameObject().GetComponentInChildren<Text>()) {
        caption->fontSize = fontSize;
        caption->bold = true;
        caption->color = kInk;
    }
    return b;
}

// A label whose text shrinks to stay on its one line inside its box.
Text* FittedLabel(Transform& parent, const char* name, Vec2 offset, Vec2 size, const std::string& text, float fontSize,
                  Rgba colour, Vec2 anchor = {0.5f, 0.5f}, TextAnchor alignment = TextAnchor::MiddleCenter) {
    Text* t = Label(parent, name, offset, size, text, fontSize, colour, anchor, alignment);
    t->wrap = false;
    t->shrinkToFit = true;
    return t;
}

// A rounded counter on the top bar: a coloured icon disc and a large number, which shrinks
// rather than wraps as it grows.
NumberDisplay* Counter(Transform& bar, const char* name, float x, const std::shared_ptr<Texture2D>& icon,
                       const std::string& key, int start, int ceiling = std::numeric_limits<int>::max()) {
    // Inside the 160-wide pill the disc spans -77 to -27 and the number -23 to 75, measured from
    // the middle, so a long number shrinks before it reaches the icon.
    Image* pill = UiFactory::CreateImage(bar, name, {x, 0.f}, {kCounterWidth, 64.f}, Rgba(1.f, 1.f, 1.f, 0.85f));
    pill->raycastTarget = false;
    Image* disc = UiFactory::CreateImage(pill->transform(), "Icon", {-52.f, 0.f}, {50.f, 50.f}, Rgba::white());
    disc->sprite = icon;
    disc->raycastTarget = false;
    Text* number = FittedLabel(pill->transform(), "Value", {26.f, 0.f}, {98.f, 56.f}, "0", 40.f, kInk);
    return pill->gameObject().AddComponent<NumberDisplay>([&](NumberDisplay& n) {
        n._saveName = key;
        n._text = number;
        n._defaultValue = start;
        // Without a ceiling argument this is the largest int, in effect no limit; the sheep
        // counter passes the herd's maximum.
        n._ceiling = ceiling;
    });
}

// A full-screen shade that takes every touch that lands on it; its tint never changes.
// The whole screen under a menu: it takes the touches beside the menu, and dims the meadow
// behind (the renderer lays the shade over the scene at the scene's own resolution, which a
// full-screen image blended over everything would cost four times over at the low tier).
Image* Backdrop(Transform& parent, const char* name, Rgba colour) {
    // The image itself is fully transparent and is there to catch touches; the visible tint comes
    // from the SceneShade added next, which gets the colour with its real alpha.
    Image* shade = UiFactory::CreateImage(parent, name, Vec2::zero(), Vec2::zero(), Rgba(colour.r, colour.g, colour.b, 0.f));
    shade->gameObject().AddComponent<SceneShade>([colour](SceneShade& s) { s.color = colour; });
    // Anchors on opposite corners with a size delta of zero make the element as large as its
    // parent, whatever the screen.
    RectTransform::Of(shade->gameObject()).SetAnchors({0.f, 0.f}, {1.f, 1.f});
    RectTransform::Of(shade->gameObject()).SetSizeDelta(Vec2::zero());
    shade->gameObject().AddComponent<Button>([](Button& b) {
        // Giving the highlighted and pressed states the normal colour keeps the backdrop from
        // flashing when touched.
        b.colors.highlighted = b.colors.pressed = b.colors.normal;
    });
    return shade;
}

// An empty root stretched over the canvas, with a DisplayBase through which the menu is handled as
// one.
DisplayBase* Menu(Canvas& canvas, const char* name) {
    RectTransform* root = UiFactory::CreateElement(canvas.transform(), name, Vec2::zero(), Vec2::zero());
    root->SetAnchors({0.f, 0.f}, {1.f, 1.f});
    root->SetSizeDelta(Vec2::zero());
    return root->gameObject().AddComponent<DisplayBase>();
}
} // namespace

MeadowMenus BuildMeadowMenus(Scene& scene, const MeadowTuning& tuning) {
    MeadowMenus m;
    // The 0.5 is just a starting value: HudLayout replaces the match on its first Update. The
    // reference size must agree with kReference, whose proportions MatchFor compares against.
    m.canvas = UiFactory::CreateCanvas(scene, "Meadow Canvas", {540.f, 960.f}, 0.5f, 1);
    Canvas& canvas = *m.canvas;
    const auto icons = MakeRewardIcons();

    // In game: the counters along the top, under them the end of the day on the left and the
    // small switches (vibration, sound, music) on the right, all inside the safe area.
    m.inGameMenu = Menu(canvas, "In Game Menu");
    // The in-game controls hang from this element and not from the menu itself, so HudLayout can
    // pull them clear of the screen edges by resizing it alone.
    RectTransform* safe = UiFactory::CreateElement(m.inGameMenu->transform(), "Safe Area", Vec2::zero(), Vec2::zero());
    safe->SetAnchors({0.f, 0.f}, {1.f, 1.f});
    safe->SetSizeDelta(Vec2::zero());
    Transform& inGame = safe->transform();
    const float step = kCounterWidth + kCounterGap;
    // Anchored to the top middle and lowered by half its height, so the bar's upper edge meets
    // that of the safe area.
    RectTransform* bar = UiFactory::CreateElement(inGame, "Counters", {0.f, -kBarHeight * 0.5f},
                                                  {3.f * kCounterWidth + 2.f * kCounterGap, kBarHeight}, {0.5f, 1.f});
    m.coins = Counter(bar->transform(), "Coins", -step, icons[1], "coins", tuning.start.coins);
    m.wool = Counter(bar->transform(), "Wool", 0.f, icons[0], "wool", tuning.start.wool);
    m.sheep = Counter(bar->transform(), "Sheep", step, icons[2], "sheep", tuning.start.sheep, MeadowTuning::kMaxHerd);
    // The icon order is that of MakeRewardIcons as used here: 0 wool, 1 coins, 2 sheep. It has to
    // match the three counters above, or a counter would send out another's icon.
    for (const auto& entry : {std::pair{m.coins, icons[1]}, std::pair{m.wool, icons[0]}, std::pair{m.sheep, icons[2]}}) {
        NumberDisplay* counter = entry.first;
        const std::shared_ptr<Texture2D>& icon = entry.second;
        // No source is set here, so a counter just pulses until one is assigned; with it, icons
        // fly too.
        counter->gameObject().AddComponent<CounterPulse>([&](CounterPulse& p) {
            p.counter = counter;
            p.pill = &counter->transform();
            p.icon = icon;
        });
    }
    // Centre line of the row under the counters: -64 - 10 - 28 = -102, so the 56-high buttons
    // start 10 units below the bar.
    const float row = -kBarHeight - 10.f - kSmallButton.y * 0.5f;
    m.toggles = UiFactory::CreateElement(inGame, "Switches", {0.f, row}, {3.f * kSmallButton.x + 2.f * kSmallGap, kSmallButton.y},
                                         {1.f, 1.f});
    // With the pivot on its right edge, x = 0 puts the row's right end on the safe area's right
    // side. The position is given again because it now refers to the new pivot.
    m.toggles->SetPivot({1.f, 0.5f});
    m.toggles->SetAnchoredPosition({0.f, row});
    // The toggles row has to exist by now, since HudToggle hangs its buttons from it. Slots count
    // from the right, so vibration sits at the edge and music furthest in.
    HudToggleParts vibration = HudToggle(m, "Vibration Button", 0, "VIBRA\nON", "VIBRA\nOFF");
    m.vibration = vibration.button;
    m.vibrationOn = vibration.on;
    m.vibrationOff = vibration.off;
    HudToggleParts sound = HudToggle(m, "Sound Button", 1, "SOUND\nON", "SOUND\nOFF");
    m.sound = sound.button;
    m.soundOn = sound.on;
    m.soundOff = sound.off;
    HudToggleParts music = HudToggle(m, "Music Button", 2, "MUSIC\nON", "MUSIC\nOFF");
    m.music = music.button;
    m.musicOn = music.on;
    m.musicOff = music.off;
    m.endDay = BigButton(inGame, "End Day Button", {kSmallButton.x * 0.5f, row}, kSmallButton, "END",
                         Rgba(1.f, 1.f, 1.f, 0.8f), 24.f, {0.f, 1.f});
    // An empty placeholder 10 units under the END button: its centre is at -154 and its height 28,
    // so it spans -140 to -168.
    m.frameRateSpot = UiFactory::CreateElement(inGame, "Frame Rate Spot",
                                               {kSmallButton.x * 0.5f, row - kSmallButton.y * 0.5f - 24.f},
                                               {kSmallButton.x, 28.f}, {0.f, 1.f});
    // The in-game, end and pause menus start hidden while the main menu stays on, so the title is
    // what shows first.
    m.inGameMenu->gameObject().SetActive(false);

    // The title over the meadow; the first touch anywhere takes it away.
    m.mainMenu = Menu(canvas, "Main Menu");
    Transform& main = m.mainMenu->transform();
    Image* shade = Backdrop(main, "Shade", Rgba(0.1f, 0.2f, 0.1f, 0.15f));
    // The backdrop's own button serves as the start button, which is why a tap anywhere counts.
    m.title = shade->gameObject().GetComponent<Button>();
    Image* card = UiFactory::CreateImage(main, "Title Card", {0.f, 190.f}, {440.f, 200.f}, kPanel);
    // The card lies over the shade and must let touches through, or tapping the title itself would
    // not start the game.
    card->raycastTarget = false;
    Label(card->transform(), "Title", {0.f, 30.f}, {420.f, 110.f}, "MEADOW", 64.f, Rgba(0.36f, 0.6f, 0.28f));
    Label(card->transform(), "Subtitle", {0.f, -55.f}, {420.f, 50.f}, "grow wool, shear, sell!", 28.f, kInk);
    Label(main, "Tap To Play", {0.f, 150.f}, {480.f, 70.f}, "TAP TO PLAY", 48.f, Rgba::white(), {0.5f, 0.f});

    m.endGameMenu = Menu(canvas, "End Game Menu");
    Transform& end = m.endGameMenu->transform();
    // Under the card, so a touch beside it neither walks the shepherd nor reaches the meadow.
    Backdrop(end, "Shade", Rgba(0.1f, 0.2f, 0.1f, 0.25f));
    Image* endCard = UiFactory::CreateImage(end, "End Card", {0.f, 40.f}, {460.f, 520.f}, kPanel);
    Label(endCard->transform(), "Well Done", {0.f, 190.f}, {440.f, 90.f}, "WELL DONE!", 64.f, Rgba(0.36f, 0.6f, 0.28f));
    // Starts empty; the pointer is handed out in the menus so the text can be filled in later.
    m.summary = Label(endCard->transform(), "Summary", {0.f, 10.f}, {400.f, 250.f}, "", 30.f, kInk);
    m.summary->wrap = false;
    m.summary->lineSpacing = 1.15f;
    m.playAgain = BigButton(endCard->transform(), "Play Again Button", {0.f, -180.f}, {300.f, 96.f}, "PLAY AGAIN",
                            palette::kSunny, 40.f);
    m.endGameMenu->gameObject().SetActive(false);

    m.pauseMenu = Menu(canvas, "Pause Menu");
    Image* pauseShade = Backdrop(m.pauseMenu->transform(), "Shade", Rgba(0.1f, 0.2f, 0.1f, 0.45f));
    // As on the title, the shade is the button: a touch anywhere, card included, reaches it.
    m.resume = pauseShade->gameObject().GetComponent<Button>();
    Image* pauseCard = UiFactory::CreateImage(m.pauseMenu->transform(), "Pause Card", {0.f, 60.f}, {420.f, 200.f}, kPanel);
    pauseCard->raycastTarget = false;
    Label(pauseCard->transform(), "Paused", {0.f, 30.f}, {400.f, 90.f}, "PAUSED", 60.f, Rgba(0.36f, 0.6f, 0.28f));
    Label(pauseCard->transform(), "Tap To Go On", {0.f, -50.f}, {400.f, 50.f}, "TAP TO GO ON", 30.f, kInk);
    m.pauseMenu->gameObject().SetActive(false);

    // The fade goes over everything, on a canvas of its own drawn last.
    Canvas* top = UiFactory::CreateCanvas(scene, "Fade Canvas", {540.f, 960.f}, 0.5f, 100);
    // Dark from the first frame: the load behind it builds the land, and the first thing a
    // player sees is this fading out over the finished meadow.
    m.fade = UiFactory::CreateImage(top->transform(), "Fade Image", Vec2::zero(), Vec2::zero(), Rgba(0.1f, 0.14f, 0.1f, 1.f));
    RectTransform::Of(m.fade->gameObject()).SetAnchors({0.f, 0.f}, {1.f, 1.f});
    RectTransform::Of(m.fade->gameObject()).SetSizeDelta(Vec2::zero());
    // The fade covers the whole screen on the topmost canvas, so as a touch target it would block
    // the menus even when fully transparent.
    m.fade->raycastTarget = false;

    m.layout = canvas.gameObject().AddComponent<HudLayout>([&](HudLayout& l) {
        // The main canvas goes first because HudLayout takes its scale from the front of this
        // list. Panels register through m.layout, so they can only be built once this function has
        // returned.
        l.canvases = {m.canvas, top};
        l.safeArea = safe;
    });
    return m;
}

HudToggleParts HudToggle(MeadowMenus& menus, const char* name, int slot, const std::string& onLabel,
                         const std::string& offLabel) {
    HudToggleParts t;
    // "Sound Button" has the labels "Sound On" and "Sound Off".
    std::string what = name;
    // Cuts from the last " Button" onward; a name without it is used whole.
    if (const auto cut = what.rfind(" Button"); cut != std::string::npos) what.erase(cut);
    // Centres run leftwards from the row's right end: slot 0 at -52, slot 1 at -164, slot 2 at
    // -276. The last button's left edge is then at -328, exactly the row's width, so a fourth slot
    // needs a wider row.
    const float x = -(kSmallButton.x * 0.5f + static_cast<float>(slot) * (kSmallButton.x + kSmallGap));
    // The button's own caption stays empty because two separate labels lie over it. Both are
    // returned as objects so that the state can be shown by switching one on and the other off.
    t.button = BigButton(menus.toggles->transform(), name, {x, 0.f}, kSmallButton, "", Rgba(1.f, 1.f, 1.f, 0.8f), 22.f,
                         {1.f, 0.5f});
    t.on = &FittedLabel(t.button->transform(), (what + " On").c_str(), Vec2::zero(), kSmallButton - Vec2(8.f, 4.f), onLabel, 20.f,
                        Rgba(0.2f, 0.55f, 0.3f))
                ->gameObject();
    t.off = &FittedLabel(t.button->transform(), (what + " Off").c_str(), Vec2::zero(), kSmallButton - Vec2(8.f, 4.f), offLabel, 20.f,
                         Rgba(0.6f, 0.3f, 0.3f))
                 ->gameObject();
    // Both labels allow two lines; shrinking keeps a long word from breaking.
    for (GameObject* label : {t.on, t.off}) label->GetComponent<Text>()->wrap = true;
    return t;
}

// The layout moves its foot panels only when the screen size changes, so a panel should be
// registered before the first Update. One added later keeps the height it was built with until the
// next change. With no layout the call does nothing.
void AddFootPanel(MeadowMenus& menus, RectTransform& panel) {
    if (menus.layout) menus.layout->footPanels.push_back(&panel);
}

// Taking the present value as the baseline keeps the starting amount from being answered as a
// gain.
void CounterPulse::Start() { _last = counter ? counter.get()->value() : 0; }

// Compares the number once per frame, so several gains within one frame give a single pulse. A
// fall is just remembered: going from 10 to 4 does nothing, and 4 to 5 then pulses.
void CounterPulse::Update() {
    NumberDisplay* n = counter.get();
    if (!n) return;
    const int v = n->value();
    if (v > _last) {
        // Fly reads the source's position without testing it again, so this check has to come
        // first.
        if (source && source->gameObject().activeInHierarchy() && icon) Fly();
        Pulse();
    }
    _last = v;
}

void CounterPulse::Pulse() {
    Transform* t = pill.get();
    if (!t) return;
    ++_pulses;
    // The running tween is stopped and the scale put back to 1 before a new one starts. Otherwise
    // quick gains would begin from a half-grown pill, which would then settle back to that size.
    if (_pulse.active()) _pulse.Kill();
    t->SetLocalScale(Vec3::one());
    // Two yoyo loops of 0.09 s: out to 1.22, then back to 1, 0.18 s in all.
    _pulse = scene().GetSystem<TweenManager>().Scale(*t, 1.22f, 0.09f).SetLoops(2, LoopType::Yoyo).SetEase(Ease::OutQuad);
}

// The getter and setter pair the tween works through. An icon that is gone reads as zero and
// ignores writes, so a flight outlasting its icon does not touch a dead object.
Vec3 CounterPulse::IconAt(std::size_t i) const {
    const RectTransform* r = _icons[i].get();
    return r ? Vec3(r->anchoredPosition().x, r->anchoredPosition().y, 0.f) : Vec3{};
}

void CounterPulse::SetIconAt(std::size_t i, Vec3 v) {
    if (RectTransform* r = _icons[i].get()) r->SetAnchoredPosition({v.x, v.y});
}

void CounterPulse::Fly() {
    Camera* cam = Camera::main();
    Transform* t = pill.get();
    Canvas* canvas = t ? t->gameObject().GetComponentInParent<Canvas>() : nullptr;
    if (!cam || !canvas) return;
    const Vec3 from3 = cam->WorldToScreenPoint(source->position() + Vec3(0.f, 1.6f, 0.f));
    // A point behind the camera still gets screen coordinates, but meaningless ones, so no icons
    // are sent then.
    if (from3.z <= 0.f) return;
    const float k = canvas->scaleFactor();
    // Dividing by the canvas scale turns screen pixels into canvas units. The icons are anchored
    // to the lower left corner, so these can be used directly as anchored positions.
    const Vec2 from = Vec2(from3.x, from3.y) / k;
    const Vec2 to = RectTransform::Of(t->gameObject()).screenRect().center() / k;
    TweenManager& tweens = scene().GetSystem<TweenManager>();
    int launched = 0;
    // Walks a pool of icons, reusing those that are inactive and making a new one when the end is
    // reached. The pool stops at three times flyers; with 3 per flight that is 9, and a gain that
    // finds them all flying sends fewer or none.
    for (std::size_t i = 0; launched < flyers; ++i) {
        if (i == _icons.size()) {
            if (_icons.size() >= static_cast<std::size_t>(flyers) * 3) break;  // all still in the air
            Image* img = UiFactory::CreateImage(canvas->transform(), "Flying Icon", Vec2::zero(), {40.f, 40.f},
                                                Rgba::white(), {0.f, 0.f});
            img->sprite = icon;
            img->raycastTarget = false;
            // Made inactive so that the test just below takes it as free and launches it in this
            // same pass.
            img->gameObject().SetActive(false);
            _icons.emplace_back(&RectTransform::Of(img->gameObject()));
        }
        RectTransform* r = _icons[i].get();
        if (!r || r->gameObject().activeSelf()) continue;
        // Fans the icons out around the source: the first three start at (-24, 0), (0, 18) and
        // (24, 0), so they do not cover one another.
        const Vec2 spread(static_cast<float>(launched - 1) * 24.f, static_cast<float>(launched % 2) * 18.f);
        r->SetAnchoredPosition(from + spread);
        r->gameObject().SetActive(true);
        // Captures of a pointer and an index fit inside the callbacks, so a flight allocates
        // nothing; tied to this counter, which outlives none of its icons.
        tweens
            .To([this, i] { return IconAt(i); }, [this, i](Vec3 v) { SetIconAt(i, v); }, Vec3(to.x, to.y, 0.f), flight)
            .SetDelay(0.06f * static_cast<float>(launched))
            .SetEase(Ease::InQuad)
            .SetTarget(&gameObject())
            .OnComplete([this, i] {
                // Switching the icon off is what returns it to the pool. It is found by index
                // because the vector may move its elements as it grows.
                if (RectTransform* done = _icons[i].get()) done->gameObject().SetActive(false);
            });
        // Counted apart from i, since busy icons are passed over; it also sets the 0.06 s stagger
        // between launches.
        ++launched;
    }
}

// Estimates the margins from the canvas proportions alone. For 540 by 1170 the ratio is about
// 2.17, so the top gets 12 + 0.667 * 0.05 * 1170 = 51 and the bottom 12 + 16 = 28. The growth of
// the top share stops at a ratio of 2.5, and a width of zero gives the plain 12 all round.
HudLayout::Insets HudLayout::SafeInsets(Vec2 size) {
    Insets in;
    in.side = 12.f;
    in.top = 12.f;
    in.bottom = 12.f;
    if (size.x <= 0.f) return in;
    // Portrait phones taller than 3:2 have a status bar and, from about 2:1, a notch or a
    // camera hole and a home bar; the taller the screen, the more its top is taken.
    const float tall = size.y / size.x;
    if (tall > 1.5f) in.top += std::min(tall - 1.5f, 1.f) * 0.05f * size.y;
    if (tall > 1.9f) in.bottom += 16.f;
    return in;
}

float HudLayout::MatchFor(Vec2 screen) {
    // Matching the width on a screen narrower than the reference and the height on a wider
    // one scales by the smaller of the two ratios, so the reference fits inside.
    if (screen.x <= 0.f || screen.y <= 0.f) return 0.5f;
    // 0 matches the width, 1 the height. A 1080 by 2340 screen has ratio 0.46 against 0.5625, so
    // the width decides: scale 2, canvas 540 by 1170. At 1536 by 2048 the height decides and the
    // canvas becomes 720 by 960.
    return screen.x / screen.y < kReference.x / kReference.y ? 0.f : 1.f;
}

void HudLayout::Update() {
    const Vec2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    // The work is done when the size differs from the last one laid out, so an unchanged screen
    // costs two comparisons a frame.
    if (screen.x == _laidFor.x && screen.y == _laidFor.y) return;
    _laidFor = screen;
    // The match has to be set before the scale is read, because the insets are worked out in the
    // canvas units that follow from it.
    const float match = MatchFor(screen);
    for (Ref<Canvas>& c : canvases)
        if (c) c->matchWidthOrHeight = match;
    Canvas* first = canvases.empty() ? nullptr : canvases.front().get();
    const float scale = first ? first->scaleFactor() : 1.f;
    const Insets in = SafeInsets(screen / scale);
    if (RectTransform* safe = safeArea.get()) {
        // A negative size delta shrinks the stretched area. Since the top and bottom insets
        // differ, the centre shifts by half the difference: with 51 and 28 the height drops by 79
        // and the area moves down 11.5, leaving just those margins.
        safe->SetSizeDelta({-2.f * in.side, -(in.top + in.bottom)});
        safe->SetAnchoredPosition({0.f, (in.bottom - in.top) * 0.5f});
    }
    for (Ref<RectTransform>& p : footPanels)
        if (p) p->SetAnchoredPosition({p->anchoredPosition().x, in.bottom + 28.f});
}

Joystick* BuildMeadowJoystick(Scene& scene, const MeadowTuning& tuning) {
    Canvas* canvas = UiFactory::CreateCanvas(scene, "Joystick Canvas", {540.f, 960.f}, 0.5f, 2);
    RectTransform* holder = UiFactory::CreateElement(canvas->transform(), "Virtual Joystick", Vec2::zero(), Vec2::zero());
    // Twice the reach plus 40, so the ring extends 20 units beyond the knob's furthest centre on
    // each side. A reach of 100 gives a ring 240 wide.
    const float ring = tuning.joystick.maxLength * 2.f + 40.f;
    Image* big = UiFactory::CreateImage(holder->transform(), "Ring", Vec2::zero(), {ring, ring}, Rgba(1.f, 1.f, 1.f, 0.45f));
    big->sprite = Image::CircleSprite(128, 10.f);
    // Neither circle takes touches, so the joystick's picture does not cover buttons that lie
    // under it.
    big->raycastTarget = false;
    Image* small = UiFactory::CreateImage(holder->transform(), "Knob", Vec2::zero(), {70.f, 70.f}, Rgba(1.f, 1.f, 1.f, 0.8f));
    small->sprite = Image::CircleSprite(64);
    small->raycastTarget = false;
    holder->gameObject().SetActive(false);
    // The component sits on the canvas and not on the holder, so hiding the holder does not switch
    // off the Joystick that refers to it.
    return canvas->gameObject().AddComponent<Joystick>([&](Joystick& j) {
        j._isDinamic = tuning.joystick.dynamic;
        j._maxLength = tuning.joystick.maxLength;
        j.maxDist = tuning.joystick.maxDist;
        j._bigCircle = &RectTransform::Of(big->gameObject());
        j._smallCircle = &RectTransform::Of(small->gameObject());
        j._virtualJoystickContainer = &holder->gameObject();
    });
}

BuildingPanel BuildBuildingPanel(MeadowMenus& menus, const std::string& name, const std::string& title, Rgba colour,
                                 const std::string& action) {
    BuildingPanel p;
    Image* card = UiFactory::CreateImage(menus.canvas->transform(), name, {0.f, 40.f}, {500.f, 250.f}, kPanel, {0.5f, 0.f});
    // The pivot on the lower edge makes y the gap under the card, the value HudLayout sets for
    // foot panels.
    RectTransform::Of(card->gameObject()).SetPivot({0.5f, 0.f});
    AddFootPanel(menus, RectTransform::Of(card->gameObject()));
    Image* band = UiFactory::CreateImage(card->transform(), "Band", {0.f, -34.f}, {500.f, 68.f}, colour, {0.5f, 1.f});
    band->raycastTarget = false;
    // The name keeps to one line, shrinking for a long one; the level has the rest.
    p.title = FittedLabel(band->transform(), "Title", {20.f, 0.f}, {310.f, 64.f}, title, 30.f, Rgba::white(),
                          {0.f, 0.5f}, TextAnchor::MiddleLeft);
    // Pivoted on its left edge, the title runs from 20 to 330 across the 500-wide band. The level
    // is pivoted on its right and runs from 340 to 480, so the two cannot overlap.
    RectTransform::Of(p.title->gameObject()).SetPivot({0.f, 0.5f});
    p.level = FittedLabel(band->transform(), "Level", {-20.f, 0.f}, {140.f, 64.f}, "", 28.f, Rgba::white(), {1.f, 0.5f},
                          TextAnchor::MiddleRight);
    RectTransform::Of(p.level->gameObject()).SetPivot({1.f, 0.5f});
    // The card stacks three parts without overlap: the band takes the top 68 units, this line
    // spans 115 to 175 above the lower edge, and the action row 17 to 107.
    p.info = FittedLabel(card->transform(), "Info", {0.f, 20.f}, {470.f, 60.f}, "", 25.f, kInk);
    RectTransform* row = UiFactory::CreateElement(card->transform(), "Action", {0.f, 62.f}, {320.f, 90.f}, {0.5f, 0.f});
    // The group sits on the row around the button, so it covers the button together with its
    // labels and coin.
    p.group = row->gameObject().AddComponent<CanvasGroup>();
    p.button = BigButton(row->transform(), "Button", Vec2::zero(), {320.f, 90.f}, "", palette::kSunny, 34.f);
    // Cleared because the button shows its action, coin and cost as separate elements, and a
    // caption would lie across them.
    if (Text* caption = p.button->gameObject().GetComponentInChildren<Text>()) caption->SetText("");
    auto* refusal = p.button->gameObject().AddComponent<RefusalShake>(
        [&](RefusalShake& r) { r.target = &RectTransform::Of(p.button->gameObject()); });
    // The listener holds a Ref by value and tests it, so a refused click after the shake component
    // is gone does nothing.
    p.button->onRefusedClick.AddListener([r = Ref<RefusalShake>(refusal)] {
        if (r) r->Answer();
    });
    // Action, coin and cost sit side by side in the 320-wide button: -154 to 2, 10 to 50 and 54 to
    // 154 from the middle.
    FittedLabel(p.button->transform(), "Action", {-76.f, 0.f}, {156.f, 86.f}, action, 28.f, kInk);
    Image* coin = UiFactory::CreateImage(p.button->transform(), "Coin", {30.f, 0.f}, {40.f, 40.f}, Rgba::white());
    coin->sprite = MakeRewardIcons()[1];
    coin->raycastTarget = false;
    p.cost = FittedLabel(p.button->transform(), "Cost", {104.f, 0.f}, {100.f, 80.f}, "", 34.f, kInk);
    p.display = card->gameObject().AddComponent<DisplayBase>();
    // Hidden once everything is in place; the returned DisplayBase is there for showing it.
    card->gameObject().SetActive(false);
    return p;
}

Text* BuildWorldSign(Scene& scene, const std::string& name, Vec3 position, const std::string& text, Rgba board,
                     float width) {
    Canvas* sign = UiFactory::CreateWorldCanvas(scene, name, position, {width, 90.f}, 0.012f);
    Image* plate = UiFactory::CreateImage(sign->transform(), "Board", Vec2::zero(), {width, 90.f}, board);
    plate->raycastTarget = false;
    // The text box is 10 units narrower than the board, leaving a margin of 5 at either end. This
    // label does not shrink to fit, so the width passed in has to suit the text. It is returned so
    // that the caller can change the wording later.
    return Label(sign->transform(), "Text", Vec2::zero(), {width - 10.f, 86.f}, text, 54.f, Rgba::white());
}

} // namespace meadow
