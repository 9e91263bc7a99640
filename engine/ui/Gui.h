#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Rect.h"
#include "engine/ui/TextAnchor.h"

namespace meadow {

struct GuiStyle {
    float fontSize = 14.f;
    bool bold = false;
    Rgba color = Rgba::white();
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    bool richText = true;
};

struct GuiLabel {
    Rect rect;
    std::string text;
    GuiStyle style;
};

// Immediate-mode overlay: labels asked for during a frame are drawn over everything at
// the end of that frame, then forgotten. Rectangles are in screen pixels measured from the
// top-left corner, x to the right and y downwards, as overlay tools usually are.
class Gui {
public:
    static void Label(const Rect& rect, std::string_view text, const GuiStyle& style = {});

    // Asked for so far in this frame.
    static const std::vector<GuiLabel>& pending();
    // Those of the last frame that ended (what was drawn), for tests and tools.
    static const std::vector<GuiLabel>& lastFrame();

    // Engine side: the frame is over.
    static void EndFrame();
    static void Reset();
};

} // namespace meadow
