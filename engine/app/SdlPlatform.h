#pragma once
#include "engine/app/Platform.h"

namespace meadow {

// An SDL2 window (or SDL's offscreen surface when headless) with an OpenGL 4.5 core or an
// OpenGL ES 3.0 context loaded through libepoxy. Both paths share every line after SDL_Init.
class SdlPlatform final : public Platform {
public:
    // Null (with a diagnostic) when SDL, the window or a context of the asked backend cannot be had.
    static std::unique_ptr<SdlPlatform> Open(const PlatformOptions& options, bool offscreen);
    ~SdlPlatform() override;

    bool headless() const override { return _offscreen; }
    bool hasGL() const override { return true; }
    int drawableWidth() const override { return _width; }
    int drawableHeight() const override { return _height; }
    bool PumpEvents() override;
    void Present() override;
    double Now() const override;
    void SleepSeconds(double seconds) const override;

private:
    SdlPlatform() = default;
    void RefreshDrawableSize();

    void* _window = nullptr;   // SDL_Window
    void* _context = nullptr;  // SDL_GLContext
    bool _offscreen = false;
    bool _quit = false;
    int _width = 0;
    int _height = 0;
};

} // namespace meadow
