#pragma once

namespace meadow {

// The drawable size in pixels, set by the platform (window, offscreen surface or headless).
class Screen {
public:
    static int width();
    static int height();
    static void SetSize(int width, int height);
};

} // namespace meadow
