/*
 * Keeps one process-wide clock with scaled, unscaled and fixed time. BeginFrame advances the first
 * two; between BeginFixedStep and EndFixedStep, deltaTime and time answer from the fixed values
 * instead. BeginFixedStep does not advance fixedTime, so the caller has to set it through
 * SetFixedTime.
 */
#include "engine/time/Time.h"

#include <algorithm>

namespace meadow {
namespace {
struct Clock {
    float delta = 0.f;
    float unscaledDelta = 0.f;
    float fixedDelta = 0.02f;
    // Totals are doubles because a float near 100,000 seconds only resolves steps of about 0.008.
    double time = 0.0;
    double fixedTime = 0.0;
    double unscaledTime = 0.0;
    float scale = 1.f;
    std::int64_t frames = 0;
    bool inFixed = false;
    int targetFps = -1;
    float fixedFrame = 0.f;
    float maxDelta = 1.f / 3.f;
};
Clock& C() {
    static Clock c;
    return c;
}
} // namespace

float Time::deltaTime() { return C().inFixed ? C().fixedDelta : C().delta; }
float Time::unscaledDeltaTime() { return C().unscaledDelta; }
float Time::fixedDeltaTime() { return C().fixedDelta; }
float Time::time() { return static_cast<float>(timeAsDouble()); }
double Time::timeAsDouble() { return C().inFixed ? C().fixedTime : C().time; }
double Time::fixedTimeAsDouble() { return C().fixedTime; }
void Time::SetFixedTime(double seconds) { C().fixedTime = seconds; }
float Time::unscaledTime() { return static_cast<float>(C().unscaledTime); }
double Time::unscaledTimeAsDouble() { return C().unscaledTime; }
float Time::timeScale() { return C().scale; }
void Time::SetTimeScale(float scale) { C().scale = std::max(0.f, scale); }
std::int64_t Time::frameCount() { return C().frames; }
bool Time::inFixedTimeStep() { return C().inFixed; }
int Time::targetFrameRate() { return C().targetFps; }
void Time::SetTargetFrameRate(int fps) { C().targetFps = fps; }
void Time::SetFixedFrameTime(float seconds) { C().fixedFrame = std::max(0.f, seconds); }
float Time::fixedFrameTime() { return C().fixedFrame; }
float Time::maximumDeltaTime() { return C().maxDelta; }
// Settings such as the time scale, frame rate and fixed step go back to their defaults too.
void Time::Reset() { C() = Clock{}; }
void Time::SetFixedDeltaTime(float seconds) {
    if (seconds > 0.f) C().fixedDelta = seconds;
}

void Time::BeginFrame(float unscaledSeconds) {
    Clock& c = C();
    if (c.fixedFrame > 0.f) unscaledSeconds = c.fixedFrame;
    // The limit applies before scaling: a 0.5 s frame is cut to 0.333, and at scale 2 delta
    // becomes 0.667. A fixed frame time is bound by the same limit.
    unscaledSeconds = std::clamp(unscaledSeconds, 0.f, c.maxDelta);
    ++c.frames;
    c.unscaledDelta = unscaledSeconds;
    c.delta = unscaledSeconds * c.scale;
    c.unscaledTime += unscaledSeconds;
    c.time += c.delta;
}

void Time::BeginFixedStep() { C().inFixed = true; }
void Time::EndFixedStep() { C().inFixed = false; }

} // namespace meadow
