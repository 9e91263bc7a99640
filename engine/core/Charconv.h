#pragma once
// std::from_chars for every number type the engine parses. Some standard libraries (the one the
// browser build ships) have only the integer overloads; there floats go through strtod on a
// bounded copy, with from_chars' rules kept: no leading space, no '+', no hex prefix.
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <type_traits>

namespace meadow {

template <class T>
std::from_chars_result FromChars(const char* first, const char* last, T& out) {
#if defined(__cpp_lib_to_chars)
    return std::from_chars(first, last, out);
#else
    if constexpr (std::is_integral_v<T>) {
        return std::from_chars(first, last, out);
    } else {
        const std::size_t n = static_cast<std::size_t>(last - first);
        char buffer[128];
        if (n == 0 || n >= sizeof buffer || *first == '+' || *first == ' ' || *first == '\t' ||
            *first == '\n' || std::memchr(first, 'x', n) || std::memchr(first, 'X', n)) {
            return {first, std::errc::invalid_argument};
        }
        std::memcpy(buffer, first, n);
        buffer[n] = '\0';
        char* end = nullptr;
        const double value = std::strtod(buffer, &end);
        if (end == buffer) return {first, std::errc::invalid_argument};
        out = static_cast<T>(value);
        return {first + (end - buffer), std::errc()};
    }
#endif
}

} // namespace meadow
