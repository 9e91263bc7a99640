#include "engine/app/SdlPlatform.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstring>
#include <string>

#include "engine/app/NullPlatform.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/render/GraphicsDevice.h"

namespace meadow {
namespace {

constexpr Uint32 kSubsystems = SDL_INIT_VIDEO;

// A variable set to an empty string counts as unset.
bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

bool EnvIs(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v && std::strcmp(v, value) == 0;
}

// The drivers that never show anything on a screen.
bool IsOffscreenDriver(const char* name) {
    return name && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0);
}

std::string SdlError() {
    const char* e = SDL_GetError();
    return e && *e ? e : "unknown SDL error";
}

} // namespace

bool Platform::DisplayAvailable() {
#if defined(__EMSCRIPTEN__)
    return true;  // the page's canvas
#endif
    static int cached = -1;
    if (cached >= 0) return cached == 1;
    if (!EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) {
        cached = 0;
        return false;
    }
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        // Someone already runs the video subsystem; re-initialising it would tear it down.
        return !IsOffscreenDriver(SDL_GetCurrentVideoDriver());
    }
    // Opening the driver is the only reliable test that the display really answers.
    bool ok = false;
    const char* drivers[] = {EnvSet("WAYLAND_DISPLAY") ? "wayland" : nullptr, EnvSet("DISPLAY") ? "x11" : nullptr};
    for (const char* d : drivers) {
        if (!d || ok) continue;
        if (SDL_VideoInit(d) == 0) {
            ok = true;
            SDL_VideoQuit();
        }
    }
    cached = ok ? 1 : 0;
    return ok;
}

std::unique_ptr<Platform> Platform::Create(const PlatformOptions& options) {
    if (options.nullDevice) return std::make_unique<NullPlatform>(options);
    // The environment can force the offscreen driver (CTest does); otherwise headless is
    // asked for or implied by the lack of a display.
    bool offscreen = options.headless || EnvIs("SDL_VIDEODRIVER", "offscreen") || !DisplayAvailable();
    if (auto p = SdlPlatform::Open(options, offscreen)) return p;
    if (!offscreen) {
        Log::Diag("platform: no window could be opened; falling back to the offscreen surface");
        // A second try makes sense only after a failed window; a failed offscreen attempt would
        // just be repeated.
        if (auto p = SdlPlatform::Open(options, true)) return p;
    }
    return nullptr;
}

namespace {
// A software GL driver allocates and frees blocks of several megabytes every frame (its
// binned scenes, its vertex buffers). With glibc's defaults each such block is mapped from
// the kernel and given back on free, so every frame paid thousands of page faults; keeping
// freed memory in the heap makes the next frame reuse it.
void KeepLargeBlocksInTheHeap() {
#ifdef __GLIBC__
    static const bool once = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 512 << 20);
        return true;
    }();
    (void)once;
#endif
}
} // namespace

std::unique_ptr<SdlPlatform> SdlPlatform::Open(const PlatformOptions& options, bool offscreen) {
    KeepLargeBlocksInTheHeap();
    if (offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(kSubsystems) != 0) {
        Log::Diag("platform: SDL video could not start (" + SdlError() + ")");
        if (offscreen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        return nullptr;
    }
    auto fail = [offscreen](const std::string& what) -> std::unique_ptr<SdlPlatform> {
        Log::Diag("platform: " + what);
        SDL_QuitSubSystem(kSubsystems);
        if (offscreen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        return nullptr;
    };

    const bool es = options.renderer == RenderBackend::GLES;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, es ? 3 : 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    // A debug context is what makes the driver report errors through the debug callback.
#if defined(__EMSCRIPTEN__)
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);  // WebGL has no debug contexts
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, EnvIs("MEADOW_GL_DEBUG", "0") ? 0 : SDL_GL_CONTEXT_DEBUG_FLAG);
#endif
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    const int w = options.width > 0 ? options.width : 540;
    const int h = options.height > 0 ? options.height : 960;
    Uint32 flags = SDL_WINDOW_OPENGL;
    flags |= offscreen ? SDL_WINDOW_HIDDEN : (SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Window* window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window) return fail("the window could not be created (" + SdlError() + ")");

    const char* wanted = es ? "OpenGL ES 3.0" : "OpenGL 4.5 core";
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        SDL_DestroyWindow(window);
        return fail(std::string("no ") + wanted + " context (" + SdlError() + ")");
    }
    SDL_GL_MakeCurrent(window, context);
    // A driver may hand out a later version than asked (Mesa gives ES 3.2 for 3.0); the
    // engine keeps to what it asked for either way.
    const int version = epoxy_gl_version();
    if (epoxy_is_desktop_gl() == es || version < (es ? 30 : 45)) {
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        return fail(std::string("the context is ") + (epoxy_is_desktop_gl() ? "OpenGL " : "OpenGL ES ") +
                    std::to_string(version / 10) + "." + std::to_string(version % 10) + ", " + wanted + " is needed");
    }

    std::unique_ptr<SdlPlatform> p(new SdlPlatform());
    p->_window = window;
    p->_context = context;
    p->_offscreen = offscreen || IsOffscreenDriver(SDL_GetCurrentVideoDriver());
    SDL_GL_SetSwapInterval(options.vsync && !p->_offscreen ? 1 : 0);
    p->RefreshDrawableSize();
    GraphicsDevice::ContextCreated(options.renderer);
    GraphicsDevice::CheckErrors("context creation");
    return p;
}

SdlPlatform::~SdlPlatform() {
    // Comes first, while the context still exists; the context then goes before its window, and
    // the window before the subsystem.
    GraphicsDevice::ContextLost();
    if (_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    if (_window) SDL_DestroyWindow(static_cast<SDL_Window*>(_window));
    SDL_QuitSubSystem(kSubsystems);
    // Left in place, the override would force the offscreen driver on a later windowed Open.
    if (_offscreen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}

// On a high-DPI display the drawable can have more pixels than the window has units, so the
// drawable is asked first and the window size is only a fallback.
void SdlPlatform::RefreshDrawableSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(_window), &w, &h);
    if (w <= 0 || h <= 0) SDL_GetWindowSize(static_cast<SDL_Window*>(_window), &w, &h);
    _width = w;
    _height = h;
    Screen::SetSize(w, h);
}

// Empties the queue each call. A resize is handled before Dispatch, so listeners already see the
// new size in Screen. The event lives on this stack frame, so a listener must copy what it wants
// to keep. Once set, _quit stays set and each later call returns false.
bool SdlPlatform::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) _quit = true;
        if (e.type == SDL_WINDOWEVENT) {
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
                RefreshDrawableSize();
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) _quit = true;
        }
        Dispatch(&e);
    }
    return !_quit;
}

void SdlPlatform::Present() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(_window)); }

double SdlPlatform::Now() const {
    // The counter's frequency is fixed, so it is read once. Only differences between two results
    // mean anything.
    static const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    return static_cast<double>(SDL_GetPerformanceCounter()) / freq;
}

void SdlPlatform::SleepSeconds(double seconds) const {
    if (seconds <= 0.0) return;
    // SDL_Delay takes whole milliseconds and the cast cuts off the rest: 0.0167 s waits 16 ms, and
    // less than 1 ms becomes 0.
    SDL_Delay(static_cast<Uint32>(seconds * 1000.0));
}

} // namespace meadow
