#pragma once
#include <string>

#include "engine/core/Math.h"

namespace meadow {

class Button;
class Canvas;
class CanvasGroup;
class DisplayBase;
class GameObject;
class Image;
class Joystick;
class NumberDisplay;
class Scene;
class Text;
struct MeadowTuning;

// The screen: the three menus, the counters, the vibration switch, the fade image and the
// stick. Panels of the buildings go on the same canvas.
struct MeadowMenus {
    Canvas* canvas = nullptr;
    DisplayBase* mainMenu = nullptr;
    DisplayBase* inGameMenu = nullptr;
    DisplayBase* endGameMenu = nullptr;
    NumberDisplay* coins = nullptr;
    NumberDisplay* wool = nullptr;
    NumberDisplay* sheep = nullptr;
    Button* vibration = nullptr;
    GameObject* vibrationOn = nullptr;
    GameObject* vibrationOff = nullptr;
    Button* endDay = nullptr;
    // The title covers the screen, so a tap anywhere on it is its own and reaches nothing below.
    Button* title = nullptr;
    // The day's figures on the end card.
    Text* summary = nullptr;
    Button* playAgain = nullptr;
    Image* fade = nullptr;
};
MeadowMenus BuildMeadowMenus(Scene& scene, const MeadowTuning& tuning);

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
BuildingPanel BuildBuildingPanel(Canvas& canvas, const std::string& name, const std::string& title, Rgba colour,
                                 const std::string& action);

// A sign over a building, in the world, turned to the camera.
Text* BuildWorldSign(Scene& scene, const std::string& name, Vec3 position, const std::string& text, Rgba board,
                     float width = 360.f);

} // namespace meadow
