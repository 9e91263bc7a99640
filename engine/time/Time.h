#pragma once
#include <cstdint>

namespace meadow {

// The run's clock. The frame loop advances it; game code only reads it.
// During FixedUpdate and physics steps, deltaTime() answers the fixed step.
class Time {
public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static float time();
    static double timeAsDouble();
    static float unscaledTime();
    static double unscaledTimeAsDouble();
    static float timeScale();
    static void SetTimeScale(float scale);
    static std::int64_t frameCount();
    static bool inFixedTimeStep();

    // The rate the loop paces itself to in a window; 0 or below means as fast as possible.
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);

    // Deterministic runs: every frame lasts exactly this many unscaled seconds. 0 turns it off.
    static void SetFixedFrameTime(float seconds);
    static float fixedFrameTime();

    // Longest frame the simulation accepts; longer frames are cut to this.
    static float maximumDeltaTime();

    // Frame loop side.
    static void Reset();
    static void BeginFrame(float unscaledSeconds);
    static void BeginFixedStep();
    static void EndFixedStep();
    static void SetFixedDeltaTime(float seconds);
};

} // namespace meadow
