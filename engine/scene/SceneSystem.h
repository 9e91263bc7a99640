#pragma once

namespace meadow {

class Scene;

// A per-scene service that plugs into the frame loop (physics, navigation, tweens,
// rendering). Created on first use through Scene::GetSystem<T>() and destroyed with the
// scene, before its objects. Phases run in ascending `order` within each step.
class SceneSystem {
public:
    explicit SceneSystem(Scene& scene) : _scene(&scene) {}
    virtual ~SceneSystem() = default;
    SceneSystem(const SceneSystem&) = delete;
    SceneSystem& operator=(const SceneSystem&) = delete;

    Scene& scene() const { return *_scene; }
    virtual int order() const { return 0; }

    // One physics step, after every component's FixedUpdate.
    virtual void FixedStep(float dt) { (void)dt; }
    // After Update, the routines and the timed calls (tweens advance here).
    virtual void PostUpdate(float dt) { (void)dt; }
    // Before LateUpdate (navigation agents move here).
    virtual void PreLateUpdate(float dt) { (void)dt; }
    // After LateUpdate.
    virtual void Render() {}
    // After the frame's destroyed objects are gone.
    virtual void EndFrame() {}

private:
    Scene* _scene;
};

} // namespace meadow
