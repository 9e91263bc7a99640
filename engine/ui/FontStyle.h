/*
 * Folds a bold and an italic flag into one style, whose value from 0 to 3 can index per-style
 * arrays.
 */
#pragma once
#include <cstdint>

namespace meadow {

enum class FontStyle : std::uint8_t { Normal, Bold, Italic, BoldItalic };
inline constexpr int kFontStyleCount = 4;

inline FontStyle MakeFontStyle(bool bold, bool italic) {
    return bold ? (italic ? FontStyle::BoldItalic : FontStyle::Bold) : (italic ? FontStyle::Italic : FontStyle::Normal);
}

} // namespace meadow
