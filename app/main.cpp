// The game's executable: everything it does is in RunMeadow, so tests can run it too.
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/Application.h"
#include "scenes/MeadowGame.h"

#if defined(__EMSCRIPTEN__)
#include <SDL.h>
#include <emscripten.h>
#include <nlohmann/json.hpp>

#include "engine/app/Platform.h"
#include "engine/app/Services.h"
#include "engine/save/SaveStore.h"

// In the browser the page owns the loop: the shell runs one frame per animation frame, and
// the page reads the report, pauses the game and resizes the canvas through the calls below.
extern "C" void meadow_js_keep_runtime();

EM_JS(void, MeadowSaveChanged, (const char* key, int length, int value, int deleted), {
    if (Module.meadowSaveChanged) Module.meadowSaveChanged(UTF8ToString(key, length), deleted ? null : value);
});

namespace {
std::unique_ptr<meadow::Application> g_app;
std::string g_report;
std::string g_saved;
bool g_paused = false;
bool g_running = false;

void BrowserFrame() {
    if (!g_app || !g_running || g_paused) return;
    if (!g_app->Step()) {
        g_running = false;
        g_app->Finish();
        emscripten_cancel_main_loop();
    }
}
} // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE const char* meadow_report() {
    if (!g_app) return "null";
    g_report = g_app->ReportText();
    return g_report.c_str();
}
// Every value the save holds, as a JSON object: what a reloaded page read back.
EMSCRIPTEN_KEEPALIVE const char* meadow_saved_values() {
    if (!g_app) return "null";
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [key, value] : meadow::Services::save().Values()) values[key] = value;
    g_saved = values.dump();
    return g_saved.c_str();
}
EMSCRIPTEN_KEEPALIVE void meadow_set_paused(int paused) { g_paused = paused != 0; }
// The page's size in CSS pixels; the window's drawable follows at the device pixel ratio and
// the shell picks the new size up from the window's own resize event.
EMSCRIPTEN_KEEPALIVE void meadow_resize(int width, int height) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (window && width > 0 && height > 0) SDL_SetWindowSize(window, width, height);
}
}

int main(int argc, char** argv) {
    meadow_js_keep_runtime();
    int status = 0;
    g_app = meadow::PrepareMeadow(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr, status);
    if (!g_app) return status;
    g_app->SetHostPaced(true);
    if (const int failed = g_app->Begin(); failed >= 0) return failed;
    // Each value that reaches the save file is handed to the browser's storage by the page,
    // which gathers a burst of them into one write; it is told the key and the value (none
    // for a deletion) so tests can follow what was committed when.
    meadow::Services::save().SetCommitObserver([](std::string_view key, std::optional<int> value) {
        MeadowSaveChanged(key.data(), static_cast<int>(key.size()), value.value_or(0), value ? 0 : 1);
    });
    g_running = true;
    emscripten_set_main_loop(BrowserFrame, 0, 0);
    return 0;
}
#else
int main(int argc, char** argv) {
    return meadow::RunMeadow(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
#endif
