/*
 * Turns an integer and a pattern into display text in two steps. Parse reduces the pattern to
 * literal text, a minimum digit count and a grouping flag; Format then builds the digits and joins
 * the pieces. Nothing is kept between calls.
 */
#include "src/core/NumberFormat.h"

#include <cstdlib>

namespace meadow {

namespace {

struct Pattern {
    std::string prefix;
    std::string suffix;
    int minDigits = 1;
    bool grouping = false;
};

// Splits the pattern into a literal prefix, the run of digit places and a literal suffix.
Pattern Parse(std::string_view p) {
    Pattern out;
    std::string* literal = &out.prefix;
    bool inDigits = false;
    bool seenDigits = false;
    int zeros = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        if (c == '\\' && i + 1 < p.size()) {
            if (inDigits) inDigits = false, literal = &out.suffix;
            *literal += p[++i];
        } else if (c == '"' || c == '\'') {
            if (inDigits) inDigits = false, literal = &out.suffix;
            std::size_t end = p.find(c, i + 1);
            if (end == std::string_view::npos) end = p.size();
            *literal += p.substr(i + 1, end - i - 1);
            // The loop's own increment steps past the closing quote; an unclosed quote makes the
            // rest of the pattern literal.
            i = end;
        } else if ((c == '0' || c == '#') && !(seenDigits && !inDigits)) {
            // Only the first run of digit places counts: "0.00" has one place and the suffix
            // ".00".
            inDigits = seenDigits = true;
            if (c == '0') ++zeros;
        } else if (c == ',' && inDigits) {
            out.grouping = true;
        } else {
            if (inDigits) inDigits = false, literal = &out.suffix;
            *literal += c;
        }
    }
    // For "#" this is 0, so a value of zero writes no digit; without digit places the default of 1
    // stays.
    if (seenDigits) out.minDigits = zeros;
    return out;
}

} // namespace

std::string NumberFormat::Format(std::int64_t value, std::string_view pattern) {
    Pattern p = Parse(pattern);
    // Magnitude through unsigned arithmetic so the most negative value has one too.
    std::uint64_t magnitude = value < 0 ? 0ull - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = magnitude == 0 ? std::string() : std::to_string(magnitude);
    if (static_cast<int>(digits.size()) < p.minDigits)
        digits.insert(0, static_cast<std::size_t>(p.minDigits) - digits.size(), '0');
    // Grouping follows padding, so padded zeros are grouped too: 7 with "0,000" becomes "0007",
    // then "0,007".
    if (p.grouping)
        for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
            digits.insert(static_cast<std::size_t>(i), 1, ',');
    std::string out = p.prefix;
    if (value < 0) out += '-';
    out += digits;
    out += p.suffix;
    return out;
}

} // namespace meadow
