#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace meadow {

// Integers written through a small custom numeric pattern, as the UI's display formats are
// set in the scene: '0' is a digit that is always written (zero padding), '#' a digit written
// only when significant, ',' between digit places groups thousands, text in quotes or after a
// backslash is literal, and anything else is copied as it stands. The minus sign of a negative
// number goes before the first digit. An empty pattern, or one without digit places, writes
// the plain decimal digits in place of the digit places (after any literal prefix).
class NumberFormat {
public:
    static std::string Format(std::int64_t value, std::string_view pattern);
};

} // namespace meadow
