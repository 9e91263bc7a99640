#pragma once
#include <vector>

#include "engine/scene/SceneSystem.h"

namespace meadow {

class Animator;

// Advances every enabled animator of the scene once a frame, before LateUpdate.
class AnimatorSystem : public SceneSystem {
public:
    explicit AnimatorSystem(Scene& scene) : SceneSystem(scene) {}
    void PreLateUpdate(float dt) override;

    void Add(Animator* a);
    void Remove(Animator* a);
    std::size_t count() const { return _animators.size(); }

private:
    std::vector<Animator*> _animators;
};

} // namespace meadow
