/*
 * Hands a kind's millisecond pattern to the page's meadowVibrate hook, first copying it from the
 * module's memory into a JavaScript array; without the hook the call does nothing.
 */
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

#include "engine/haptics/Haptics.h"

// clang-format off
EM_JS(void, meadow_js_vibrate, (const int* pattern, int count), {
    if (!Module.meadowVibrate) return;
    const list = [];
    for (let i = 0; i < count; ++i) list.push(HEAP32[(pattern >> 2) + i]);
    Module.meadowVibrate(list);
});
// clang-format on

namespace meadow {

void BrowserHaptics::Play(HapticKind kind) {
    const auto pattern = VibrationPattern(kind);
    meadow_js_vibrate(pattern.data(), static_cast<int>(pattern.size()));
}

} // namespace meadow
#endif
