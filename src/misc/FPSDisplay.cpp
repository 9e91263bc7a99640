#include "src/misc/FPSDisplay.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Screen.h"
#include "engine/time/Time.h"
#include "engine/ui/Gui.h"
#include "engine/ui/RectTransform.h"

namespace meadow {

void FPSDisplay::Update() {
    deltaTime += (Time::unscaledDeltaTime() - deltaTime) * 0.1f;

    const int w = Screen::width();
    const int s = FontSizeFor(Screen::height());
    GuiStyle style;
    style.alignment = TextAnchor::UpperLeft;
    style.fontSize = static_cast<float>(s);
    style.bold = true;
    style.color = Rgba::white();
    Rect area(20.f, 20.f, static_cast<float>(w), static_cast<float>(s));
    if (const RectTransform* r = spot.get()) {
        // The element's rectangle counts from the bottom; the overlay's from the top.
        const Rect box = r->screenRect();
        area = Rect(box.x, static_cast<float>(Screen::height()) - box.max().y, box.width, box.height);
        style.fontSize = std::min(style.fontSize, box.height);
        style.wrap = false;
    }
    Gui::Label(area, Text(), style);
}

std::string FPSDisplay::Text() const {
    // A frame of no measurable length has no rate worth showing.
    if (!(deltaTime > 0.f)) return "0";
    // The cap keeps a tiny frame time within llround's range.
    const double fps = std::fmin(1.0 / static_cast<double>(deltaTime), 1e9);
    return std::to_string(std::llround(fps));
}

} // namespace meadow
