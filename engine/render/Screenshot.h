#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace meadow {

// Reads back what the current frame drew on the default framebuffer.
class Screenshot {
public:
    // RGBA8, rows from the bottom of the drawable up; empty without GL or for a rectangle
    // outside the drawable.
    static std::vector<std::uint8_t> ReadPixels(int x, int y, int width, int height);
    // The whole drawable as a PNG (top row first, as image viewers expect). False with a
    // diagnostic naming the path and the reason when any of it cannot be written (a full
    // disk included); a file cut short is not left behind.
    static bool Capture(const std::string& path);
};

} // namespace meadow
