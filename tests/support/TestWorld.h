#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/analytics/Analytics.h"
#include "engine/app/FrameLoop.h"
#include "engine/haptics/Haptics.h"
#include "engine/save/SaveStore.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace meadow::test {

// A headless scene on a fixed frame time with a seeded generator, a captured log, an
// in-memory save store and recording haptics and analytics, all installed as the services.
// Step(n) runs n whole frames; Advance(s) runs frames until s seconds of frame time passed.
class TestWorld {
public:
    explicit TestWorld(float frameTime = 1.f / 60.f, std::uint64_t seed = 1234);
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    Scene& scene() { return *_scene; }
    LogCapture& log() { return _log; }
    FrameLoop& loop() { return _loop; }
    float frameTime() const { return _frameTime; }
    SaveStore& saves() { return *_saves; }
    RecordingHaptics& haptics() { return _haptics; }
    RecordingAnalytics& analytics() { return _analytics; }
    // Build indices asked for through SceneManager::LoadScene, in order.
    const std::vector<int>& sceneLoads() const { return _sceneLoads; }

    void Step(int frames = 1);
    // Runs ceil(seconds / frame time) frames.
    void Advance(double seconds);

    GameObject* Create(const char* name, Transform* parent = nullptr) { return _scene->CreateObject(name, parent); }

private:
    float _frameTime;
    LogCapture _log;
    std::unique_ptr<SaveStore> _saves = SaveStore::InMemory();
    RecordingHaptics _haptics;
    RecordingAnalytics _analytics;
    std::vector<int> _sceneLoads;
    std::unique_ptr<Scene> _scene;
    FrameLoop _loop;
};

} // namespace meadow::test
