#pragma once
#include <functional>

namespace meadow {

class Scene;

// One frame, in order: fixed steps (as many as the accumulated scaled time holds, capped),
// input, Update, routines / timed calls / tweens, agent moves, LateUpdate, rendering, and
// the end-of-frame removal of destroyed objects.
class FrameLoop {
public:
    explicit FrameLoop(Scene* scene = nullptr) : _scene(scene) {}

    void SetScene(Scene* scene);
    Scene* scene() const { return _scene; }

    // Reads the platform's input; set by the application shell or the test world.
    std::function<void()> pollInput;
    // Upper bound on physics steps in one frame, so a long frame cannot snowball.
    int maxFixedStepsPerFrame = 16;

    // Runs one frame that lasted `unscaledSeconds` (ignored when a fixed frame time is set).
    void Frame(float unscaledSeconds);
    int fixedStepsLastFrame() const { return _stepsLastFrame; }

private:
    Scene* _scene;
    double _accumulator = 0.0;
    int _stepsLastFrame = 0;
};

} // namespace meadow
