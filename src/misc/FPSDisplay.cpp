/*
 * Averages the frame time and draws it as a rate on every update.
 */
#include "src/misc/FPSDisplay.h"

#include <cmath>

#include "engine/core/Screen.h"
#include "engine/time/Time.h"
#include "engine/ui/Gui.h"

namespace meadow {

void FPSDisplay::Update() {
    // Moves a tenth of the way to the newest frame time: from 0.020, a frame of 0.010 gives 0.019.
    deltaTime += (Time::unscaledDeltaTime() - deltaTime) * 0.1f;

    const int w = Screen::width();
    const int s = FontSizeFor(Screen::height());
    GuiStyle style;
    style.alignment = TextAnchor::UpperLeft;
    style.fontSize = static_cast<float>(s);
    style.bold = true;
    style.color = Rgba::white();
    Gui::Label(Rect(20.f, 20.f, static_cast<float>(w), static_cast<float>(s)), Text(), style);
}

std::string FPSDisplay::Text() const {
    // A frame of no measurable length has no rate worth showing.
    if (!(deltaTime > 0.f)) return "0";
    // The cap keeps a tiny frame time within llround's range.
    const double fps = std::fmin(1.0 / static_cast<double>(deltaTime), 1e9);
    return std::to_string(std::llround(fps));
}

} // namespace meadow
