#pragma once
#include <cstdint>

namespace meadow {

// The run's clock. The frame loop advances it; game code only reads it.
// During FixedUpdate and physics steps, deltaTime() answers the fixed step and time() the
// game time at the end of that step, so logic that runs in steps sees its own clock advance
// even when several steps fall into one frame.
class Time {
public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static float time();
    static double timeAsDouble();
    // Game time of the latest fixed step; never ahead of the frame's time.
    static double fixedTimeAsDouble();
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
    // The game time the next fixed step ends at.
    static void SetFixedTime(double seconds);
    static void BeginFixedStep();
    static void EndFixedStep();
    static void SetFixedDeltaTime(float seconds);
};

} // namespace meadow
