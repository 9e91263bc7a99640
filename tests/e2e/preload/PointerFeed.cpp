// Preloaded into the game's executable by the end-to-end tests: real SDL events, pushed into
// SDL's own queue at set frames, so the game decodes them exactly as a person's mouse, finger
// or window. The frame is counted by pumps: a pump starts with the first SDL_PollEvent after
// one that found the queue empty.
//
// MEADOW_POINTER_FEED holds the events, separated by ';', each "PUMP KIND [A B]":
//   md / mm / mu X Y   mouse button 1 down / motion / up at window point (X, Y)
//   fd / fm / fu X Y   finger 1 down / motion / up at (X, Y) as shares of the window
//   fl / fg            the window loses / gains the focus
//   kd / ku K          key down / up (K: one lower-case letter)
//   quit               the window's close button
#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Planned {
    long pump = 0;
    std::string kind;
    double a = 0, b = 0;
    std::string key;
};

std::vector<Planned> Load() {
    std::vector<Planned> all;
    const char* text = std::getenv("MEADOW_POINTER_FEED");
    if (!text) return all;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ';');) {
        std::istringstream fields(item);
        Planned p;
        if (!(fields >> p.pump >> p.kind)) continue;
        if (p.kind == "kd" || p.kind == "ku")
            fields >> p.key;
        else if (p.kind != "quit")
            fields >> p.a >> p.b;
        all.push_back(p);
    }
    return all;
}

void Push(const Planned& p) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    const Uint32 id = window ? SDL_GetWindowID(window) : 0;
    const int x = static_cast<int>(p.a), y = static_cast<int>(p.b);
    if (p.kind == "md" || p.kind == "mu") {
        e.type = p.kind == "md" ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = id;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = p.kind == "md" ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
    } else if (p.kind == "mm") {
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = id;
        e.motion.x = x;
        e.motion.y = y;
    } else if (p.kind == "fd" || p.kind == "fm" || p.kind == "fu") {
        e.type = p.kind == "fd" ? SDL_FINGERDOWN : p.kind == "fm" ? SDL_FINGERMOTION : SDL_FINGERUP;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = 1;
        e.tfinger.x = static_cast<float>(p.a);
        e.tfinger.y = static_cast<float>(p.b);
        e.tfinger.pressure = 1.f;
        e.tfinger.windowID = id;
    } else if (p.kind == "fl" || p.kind == "fg") {
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = id;
        e.window.event = p.kind == "fl" ? SDL_WINDOWEVENT_FOCUS_LOST : SDL_WINDOWEVENT_FOCUS_GAINED;
    } else if (p.kind == "quit") {
        e.type = SDL_QUIT;
    } else if ((p.kind == "kd" || p.kind == "ku") && p.key.size() == 1) {
        e.type = p.kind == "kd" ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = id;
        e.key.state = p.kind == "kd" ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = static_cast<SDL_Keycode>(p.key[0]);
    } else {
        return;
    }
    SDL_PushEvent(&e);
}

}  // namespace

extern "C" int SDL_PollEvent(SDL_Event* event) {
    using PollFn = int (*)(SDL_Event*);
    static const PollFn real = reinterpret_cast<PollFn>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
    static const std::vector<Planned> planned = Load();
    static std::size_t next = 0;
    static long pump = 0;
    static bool pumping = false;
    if (!pumping) {
        pumping = true;
        ++pump;
        while (next < planned.size() && planned[next].pump <= pump) Push(planned[next++]);
    }
    const int got = real ? real(event) : 0;
    if (!got) pumping = false;
    return got;
}
