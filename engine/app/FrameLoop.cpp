#include "engine/app/FrameLoop.h"

#include <algorithm>

#include "engine/scene/Scene.h"
#include "engine/time/Time.h"

namespace meadow {

void FrameLoop::SetScene(Scene* scene) {
    _scene = scene;
    _accumulator = 0.0;
}

void FrameLoop::Frame(float unscaledSeconds) {
    Time::BeginFrame(unscaledSeconds);
    if (!_scene) return;
    Scene& s = *_scene;
    s.RunPendingStarts();

    const double step = Time::fixedDeltaTime();
    const double frameTime = Time::timeAsDouble();
    _accumulator += Time::deltaTime();
    _stepsLastFrame = 0;
    // A little slack: summing 1/60 s frames must still give a 0.02 s step on time.
    constexpr double kSlack = 1e-7;
    // A backlog longer than the steps a frame may run is dropped before stepping, so the steps
    // that do run are the latest ones and end at the frame's time.
    if (_accumulator + kSlack >= step * (maxFixedStepsPerFrame + 1)) _accumulator = step * maxFixedStepsPerFrame;
    while (_accumulator + kSlack >= step && _stepsLastFrame < maxFixedStepsPerFrame) {
        _accumulator -= step;
        // What is still accumulated lies after this step, so the step ends that much before
        // the frame's time.
        Time::SetFixedTime(std::min(frameTime, frameTime - _accumulator));
        s.RunFixedStep(static_cast<float>(step));
        ++_stepsLastFrame;
    }
    if (_accumulator < 0.0) _accumulator = 0.0;

    if (pollInput) pollInput();
    s.RunUpdate();
    s.RunPostUpdate();
    s.RunPreLateUpdate();
    s.RunLateUpdate();
    s.RunRender();
    s.RunEndOfFrame();
}

} // namespace meadow
