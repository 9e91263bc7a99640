#include "engine/app/FrameLoop.h"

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
    _accumulator += Time::deltaTime();
    _stepsLastFrame = 0;
    // A little slack: summing 1/60 s frames must still give a 0.02 s step on time.
    while (_accumulator + 1e-7 >= step && _stepsLastFrame < maxFixedStepsPerFrame) {
        s.RunFixedStep(static_cast<float>(step));
        _accumulator -= step;
        ++_stepsLastFrame;
    }
    if (_stepsLastFrame == maxFixedStepsPerFrame && _accumulator > step) _accumulator = 0.0;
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
