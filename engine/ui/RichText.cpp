/*
 * Turns marked-up UTF-8 into a flat list of characters that each carry a complete style, and
 * encodes code points back to UTF-8. Parse walks the text with one index: a `<` is first offered
 * to TryTag, and whatever that refuses goes through NextCodepoint and is emitted with the style on
 * top of the stack. Two stacks move in step: `styles[0]` is the base and `styles[k + 1]` is the
 * result of the tag in `open[k]`. TryTag leaves the index and both stacks untouched when it fails,
 * which is why a refused tag can simply be read again as text.
 */
#include "engine/ui/RichText.h"

#include <cctype>
#include "engine/core/Charconv.h"

namespace meadow {

namespace {

// Appends the next code point of `s` from `i`; malformed sequences yield U+FFFD and skip one byte.
char32_t NextCodepoint(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    // The lead byte tells how many continuation bytes follow; a stray continuation byte or one
    // from 0xF8 up gives -1.
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    // Keeps the payload bits of the lead byte: 5, 4 or 3 for one, two or three extra bytes. E2 82
    // AC starts as 0x2, becomes 0x82, then 0x20AC.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char cc = byte(i + static_cast<std::size_t>(k));
        if ((cc & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is decoded
            // afresh: C3 41 gives U+FFFD and then 'A'.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms and surrogates are not characters.
    static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

// The casts matter: std::tolower is undefined for negative values, which bytes above 0x7F would be
// where char is signed.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Removes one matching pair of quotes; mismatched quotes or a lone quote character stay. The
// result views the same storage as `v`.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
    return v;
}

struct Named {
    const char* name;
    Rgba color;
};
// Searched in order by ParseColor. Note that "green" is the half-bright one; full green is "lime".
constexpr Named kNamed[] = {
    {"aqua", {0, 1, 1, 1}},           {"black", {0, 0, 0, 1}},
    {"blue", {0, 0, 1, 1}},           {"brown", {0.647f, 0.165f, 0.165f, 1}},
    {"cyan", {0, 1, 1, 1}},           {"darkblue", {0, 0, 0.627f, 1}},
    {"fuchsia", {1, 0, 1, 1}},        {"green", {0, 0.502f, 0, 1}},
    {"grey", {0.502f, 0.502f, 0.502f, 1}}, {"gray", {0.502f, 0.502f, 0.502f, 1}},
    {"lightblue", {0.678f, 0.847f, 0.902f, 1}}, {"lime", {0, 1, 0, 1}},
    {"magenta", {1, 0, 1, 1}},        {"maroon", {0.502f, 0, 0, 1}},
    {"navy", {0, 0, 0.502f, 1}},      {"olive", {0.502f, 0.502f, 0, 1}},
    {"orange", {1, 0.647f, 0, 1}},    {"purple", {0.502f, 0, 0.502f, 1}},
    {"red", {1, 0, 0, 1}},            {"silver", {0.753f, 0.753f, 0.753f, 1}},
    {"teal", {0, 0.502f, 0.502f, 1}}, {"white", {1, 1, 1, 1}},
    {"yellow", {1, 0.922f, 0.016f, 1}},
};

enum class TagKind { Color, Bold, Italic, Size };

// The whole style at one nesting depth, not just the change a tag made, so drawing needs only the
// top entry. The cost is that closing a tag further down means recomputing those above it.
struct Style {
    Rgba color;
    float size;
    bool bold, italic;
};

// Tries to read a known tag starting at `<` (s[i]); on success moves `i` past `>` and
// updates the stacks.
bool TryTag(std::string_view s, std::size_t& i, std::vector<Style>& styles, std::vector<TagKind>& open) {
    std::size_t close = s.find('>', i + 1);
    if (close == std::string_view::npos) return false;
    std::string_view body = s.substr(i + 1, close - i - 1);
    // A second `<` before the `>` means this one opens no tag: in "a < b <b>" the first is drawn
    // and the second gets its own try.
    if (body.empty() || body.find('<') != std::string_view::npos) return false;

    if (body.front() == '/') {
        std::string_view name = body.substr(1);
        TagKind kind;
        if (EqualsNoCase(name, "color")) kind = TagKind::Color;
        else if (EqualsNoCase(name, "b")) kind = TagKind::Bold;
        else if (EqualsNoCase(name, "i")) kind = TagKind::Italic;
        else if (EqualsNoCase(name, "size")) kind = TagKind::Size;
        else return false;
        // Close the innermost open tag of this kind; a stray closer is text.
        for (std::size_t k = open.size(); k-- > 0;) {
            if (open[k] != kind) continue;
            // The tag and its style must leave together to keep the stacks aligned. The base at
            // `styles[0]` is never erased, so `styles.back()` stays valid.
            open.erase(open.begin() + static_cast<std::ptrdiff_t>(k));
            styles.erase(styles.begin() + static_cast<std::ptrdiff_t>(k) + 1);
            // Later tags keep their own change but must inherit what this one no longer gives.
            for (std::size_t j = k + 1; j < styles.size(); ++j) {
                // Working upwards lets each entry copy from one already corrected. For
                // "<b><i>x</b>y", closing b leaves the base and the italic entry; that entry takes
                // bold = false from the base but keeps its italic, so y is italic only.
                Style& st = styles[j];
                const Style& below = styles[j - 1];
                TagKind t = open[j - 1];
                if (t != TagKind::Color) st.color = below.color;
                if (t != TagKind::Size) st.size = below.size;
                if (t != TagKind::Bold) st.bold = below.bold;
                if (t != TagKind::Italic) st.italic = below.italic;
            }
            i = close + 1;
            return true;
        }
        return false;
    }

    Style next = styles.back();
    TagKind kind;
    std::size_t eq = body.find('=');
    // Without a '=' `eq` is npos and the name is the whole body.
    std::string_view name = body.substr(0, eq);
    if (eq == std::string_view::npos) {
        if (EqualsNoCase(name, "b")) {
            kind = TagKind::Bold;
            next.bold = true;
        } else if (EqualsNoCase(name, "i")) {
            kind = TagKind::Italic;
            next.italic = true;
        } else {
            return false;
        }
    } else {
        std::string_view value = Unquote(body.substr(eq + 1));
        if (EqualsNoCase(name, "color")) {
            if (!RichText::ParseColor(value, next.color)) return false;
            kind = TagKind::Color;
        } else if (EqualsNoCase(name, "size")) {
            float v = 0.f;
            auto [end, ec] = FromChars(value.data(), value.data() + value.size(), v);
            // The number must use up the whole value, so "30px" is refused; `!(v > 0.f)` also
            // turns away NaN.
            if (ec != std::errc() || end != value.data() + value.size() || !(v > 0.f) || v > 1000.f) return false;
            next.size = v;
            kind = TagKind::Size;
        } else {
            return false;
        }
    }
    styles.push_back(next);
    open.push_back(kind);
    i = close + 1;
    return true;
}

} // namespace

// Picks the shortest form, one to four bytes, without checking that `cp` is a valid character;
// NextCodepoint yields only valid ones.
void RichText::AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool RichText::ParseColor(std::string_view value, Rgba& out) {
    value = Unquote(value);
    if (!value.empty() && value.front() == '#') return Rgba::FromHex(value.data(), value.size(), out);
    for (const Named& n : kNamed)
        if (EqualsNoCase(value, n.name)) {
            out = n.color;
            return true;
        }
    return false;
}

// Appends without clearing `out`, so a caller reusing a vector must empty it first.
void RichText::Parse(std::string_view text, const Base& base, bool rich, std::vector<StyledChar>& out) {
    // Scratch kept between calls so relaying out a label does not allocate.
    thread_local std::vector<Style> styles;
    thread_local std::vector<TagKind> open;
    styles.assign(1, Style{base.color, base.size, base.bold, base.italic});
    open.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        if (rich && text[i] == '<' && TryTag(text, i, styles, open)) continue;
        char32_t cp = NextCodepoint(text, i);
        const Style& st = styles.back();
        out.push_back({cp, st.color, st.size, MakeFontStyle(st.bold, st.italic)});
    }
}

std::string RichText::Strip(std::string_view text) {
    std::vector<StyledChar> chars;
    Parse(text, Base{}, true, chars);
    std::string out;
    // Only a first guess: a malformed byte grows to the three bytes of U+FFFD.
    out.reserve(text.size());
    for (const StyledChar& c : chars) RichText::AppendUtf8(out, c.codepoint);
    return out;
}

} // namespace meadow
