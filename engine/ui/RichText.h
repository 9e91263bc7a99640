#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/FontStyle.h"

namespace meadow {

// One character to draw, with the style the markup gave it.
struct StyledChar {
    char32_t codepoint = 0;
    Rgba color;
    float size = 14.f;
    FontStyle face = FontStyle::Normal;
};

// Label markup. Known tags change the style of the text between them and are not drawn:
//   <color=#rrggbb> <color=#rrggbbaa> <color=red> ... </color>
//   <b> ... </b>   <i> ... </i>   <size=30> ... </size>
// Tags nest; an opening tag without its closing tag lasts to the end of the text. Anything
// else in angle brackets (an unknown tag, a malformed colour, a closing tag with nothing
// open, a "<" with no ">") is ordinary text and is drawn as written.
class RichText {
public:
    struct Base {
        Rgba color;
        float size = 14.f;
        bool bold = false;
        bool italic = false;
    };
    // Decodes UTF-8 (a bad byte becomes U+FFFD) and appends the characters to `out`;
    // with `rich` false every character is drawn as it stands.
    static void Parse(std::string_view text, const Base& base, bool rich, std::vector<StyledChar>& out);
    // The text as it reads on screen, in UTF-8: the known tags taken out.
    static std::string Strip(std::string_view text);
    // "#rrggbb", "#rrggbbaa" or a colour name (red, green, blue, white, black, yellow,
    // cyan, magenta, orange, grey, ...), optionally in quotes.
    static bool ParseColor(std::string_view value, Rgba& out);
    static void AppendUtf8(std::string& out, char32_t codepoint);
};

} // namespace meadow
