/*
 * Gives logic-only runs a fixed size, published to Screen once at construction, and a steady clock
 * to time frames with.
 */
#include "engine/app/NullPlatform.h"

#include <chrono>
#include <thread>

#include "engine/core/Screen.h"

namespace meadow {

// Width and height fall back separately, so 800 by 0 becomes 800 by 960.
NullPlatform::NullPlatform(const PlatformOptions& options)
    : _width(options.width > 0 ? options.width : 540), _height(options.height > 0 ? options.height : 960) {
    Screen::SetSize(_width, _height);
}

double NullPlatform::Now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void NullPlatform::SleepSeconds(double seconds) const {
    if (seconds > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

} // namespace meadow
