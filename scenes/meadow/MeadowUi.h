#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/tween/Tween.h"

namespace meadow {

class Button;
class Canvas;
class CanvasGroup;
class DisplayBase;
class GameObject;
class Image;
class Joystick;
class RectTransform;
class NumberDisplay;
class Scene;
class Text;
class Texture2D;
class Transform;
struct MeadowTuning;

// Fits the screen's UI to the screen's shape, every frame (a window may be resized): each
// canvas scales so the 540 x 960 layout fits inside the screen whole (a wider screen gets
// room at the sides, a taller one at the top and the foot), and the HUD and the panels keep
// inside the safe area, clear of a phone's notch, rounded corners and home bar.
class HudLayout : public Component {
public:
    struct Insets {
        float top = 0.f, bottom = 0.f, side = 0.f;
    };
    // Set by the scene
    std::vector<Ref<Canvas>> canvases;
    // Stretched over the canvas less the insets; the HUD hangs from it.
    Ref<RectTransform> safeArea;
    // Stand on the foot of the screen, lifted by the bottom inset.
    std::vector<Ref<RectTransform>> footPanels;

    // Canvas units kept clear on a screen whose canvas is `canvasSize` units.
    static Insets SafeInsets(Vec2 canvasSize);
    // The match that makes the reference layout fit inside a `screen`-sized screen.
    static float MatchFor(Vec2 screen);

    void Update() override;

private:
    Vec2 _laidFor{-1.f, -1.f};
};

// The payoff of a counter going up: the counter pulses, and for a gain made by the shepherd
// a few small icons fly from him on the screen into the counter first.
class CounterPulse : public Component {
public:
    // Set by the scene
    Ref<NumberDisplay> counter;
    Ref<Transform> pill;
    // Where the icons start (the shepherd); none: the counter only pulses.
    Ref<Transform> source;
    std::shared_ptr<Texture2D> icon;
    int flyers = 3;
    float flight = 0.45f;

    int pulses() const { return _pulses; }
    void Start() override;
    void Update() override;

private:
    void Pulse();
    void Fly();
    Vec3 IconAt(std::size_t i) const;
    void SetIconAt(std::size_t i, Vec3 v);
    // The icons, made at the first flight and reused, so play allocates nothing.
    std::vector<Ref<RectTransform>> _icons;
    int _last = 0;
    int _pulses = 0;
    Tween _pulse;
};

// The screen: the three menus, the counters, the vibration, sound and music switches, the fade image and the
// stick. Panels of the buildings go on the same canvas.
struct MeadowMenus {
    Canvas* canvas = nullptr;
    DisplayBase* mainMenu = nullptr;
    DisplayBase* inGameMenu = nullptr;
    DisplayBase* endGameMenu = nullptr;
    NumberDisplay* coins = nullptr;
    NumberDisplay* wool = nullptr;
    NumberDisplay* sheep = nullptr;
    // The small switches at the top right, slot 0 the rightmost; the slots beside the
    // vibration switch are free for more switches made by HudToggle.
    RectTransform* toggles = nullptr;
    Button* vibration = nullptr;
    GameObject* vibrationOn = nullptr;
    GameObject* vibrationOff = nullptr;
    Button* sound = nullptr;
    GameObject* soundOn = nullptr;
    GameObject* soundOff = nullptr;
    Button* music = nullptr;
    GameObject* musicOn = nullptr;
    GameObject* musicOff = nullptr;
    Button* endDay = nullptr;
    // Free room under the end of the day's button, where --fps writes the frame rate.
    RectTransform* frameRateSpot = nullptr;
    // The title covers the screen, so a tap anywhere on it is its own and reaches nothing below.
    Button* title = nullptr;
    // The day's figures on the end card.
    Text* summary = nullptr;
    Button* playAgain = nullptr;
    // Over the day while it is paused; a tap anywhere on it goes on.
    DisplayBase* pauseMenu = nullptr;
    Button* resume = nullptr;
    Image* fade = nullptr;
    HudLayout* layout = nullptr;
};
MeadowMenus BuildMeadowMenus(Scene& scene, const MeadowTuning& tuning);

// A small on/off switch in slot `slot` of the HUD's row of switches; the two labels say
// its states and start hidden (the component that owns the switch shows one of them).
struct HudToggleParts {
    Button* button = nullptr;
    GameObject* on = nullptr;
    GameObject* off = nullptr;
};
HudToggleParts HudToggle(MeadowMenus& menus, const char* name, int slot, const std::string& onLabel,
                         const std::string& offLabel);
// Where the building panels go; kept so the layout can lift them off the screen's foot.
void AddFootPanel(MeadowMenus& menus, RectTransform& panel);

Joystick* BuildMeadowJoystick(Scene& scene, const MeadowTuning& tuning);

// A building's panel at the foot of the screen, shown while the shepherd stands in its zone:
// a title, an information line, and a button with its price, dimmed through the group.
struct BuildingPanel {
    DisplayBase* display = nullptr;
    CanvasGroup* group = nullptr;  // on the button's row
    Text* title = nullptr;
    Text* info = nullptr;
    Text* level = nullptr;
    Text* cost = nullptr;
    Button* button = nullptr;
};
BuildingPanel BuildBuildingPanel(MeadowMenus& menus, const std::string& name, const std::string& title, Rgba colour,
                                 const std::string& action);

// A sign over a building, in the world, turned to the camera.
Text* BuildWorldSign(Scene& scene, const std::string& name, Vec3 position, const std::string& text, Rgba board,
                     float width = 360.f);

} // namespace meadow
