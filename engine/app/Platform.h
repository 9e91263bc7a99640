#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/GraphicsDevice.h"

namespace meadow {

struct PlatformOptions {
    std::string title = "Meadow";
    int width = 540;
    int height = 960;
    // Offscreen: SDL's offscreen video driver, same GL code path, no window on screen.
    bool headless = false;
    // No GL at all: logic-only runs and tests.
    bool nullDevice = false;
    bool vsync = true;
    // OpenGL 4.5 core (with compute) or OpenGL ES 3.0, the subset a browser's WebGL 2 has.
    RenderBackend renderer = RenderBackend::GL;
};

// The window (or offscreen surface) with its GL context (4.5 core or ES 3.0) and the event pump.
// SDL stays behind this interface.
class Platform {
public:
    virtual ~Platform() = default;

    // Picks a real window when a display exists, SDL's offscreen driver otherwise, or the
    // null device when asked. Returns null (with a diagnostic) when no context of the asked
    // backend can be had.
    static std::unique_ptr<Platform> Create(const PlatformOptions& options);
    // True when a display is reachable (DISPLAY or WAYLAND_DISPLAY set and openable).
    static bool DisplayAvailable();

    virtual bool headless() const = 0;
    virtual bool hasGL() const = 0;
    virtual int drawableWidth() const = 0;
    virtual int drawableHeight() const = 0;

    // Handles pending OS events; false once the user has asked to close.
    virtual bool PumpEvents() = 0;
    virtual void Present() = 0;
    // Seconds on a monotonic clock.
    virtual double Now() const = 0;
    virtual void SleepSeconds(double seconds) const = 0;

    // Every OS event is handed to the listeners as an opaque pointer to an SDL_Event;
    // the input module decodes it.
    using EventListener = std::function<void(const void* sdlEvent)>;
    void AddEventListener(EventListener listener) { _listeners.push_back(std::move(listener)); }

protected:
    void Dispatch(const void* sdlEvent) {
        for (auto& l : _listeners) l(sdlEvent);
    }

private:
    std::vector<EventListener> _listeners;
};

} // namespace meadow
