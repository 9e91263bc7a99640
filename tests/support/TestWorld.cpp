/*
 * Installs a test's own time, random seed, services, scene and input in the engine's shared state,
 * then drives frames through the loop. That state is reached through static calls, so a second
 * world alive at once would replace the first one's setup.
 */
#include "tests/support/TestWorld.h"

#include <cmath>

#include "engine/app/SceneManager.h"
#include "engine/app/Services.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/time/Time.h"

namespace meadow::test {

TestWorld::TestWorld(float frameTime, std::uint64_t seed) : _frameTime(frameTime) {
    Time::Reset();
    Time::SetFixedFrameTime(frameTime);
    Random::Seed(seed);
    Services::SetSave(_saves.get());
    Services::SetHaptics(&_haptics);
    Services::SetAnalytics(&_analytics);
    SceneManager::Reset();
    SceneManager::SetHandler([this](int index) { _sceneLoads.push_back(index); });
    _scene = std::make_unique<Scene>("test");
    Scene::SetActive(_scene.get());
    _loop.SetScene(_scene.get());
    Input::Reset();
    _loop.pollInput = [] { Input::BeginFrame(); };
}

TestWorld::~TestWorld() {
    // The scene goes first, while the services are still installed for its teardown.
    _scene.reset();
    Scene::SetActive(nullptr);
    Services::Reset();
    SceneManager::Reset();
    Input::Reset();
    Time::Reset();
}

void TestWorld::Step(int frames) {
    for (int i = 0; i < frames; ++i) _loop.Frame(_frameTime);
}

void TestWorld::Advance(double seconds) {
    // The small subtraction absorbs float error: 0.1 s over 0.02f is about 5.0000001, which would
    // otherwise round up to 6 frames, not 5.
    int frames = static_cast<int>(std::ceil(seconds / _frameTime - 1e-6));
    Step(frames);
}

} // namespace meadow::test
