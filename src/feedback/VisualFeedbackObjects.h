#pragma once
#include "engine/scene/Ref.h"
#include "src/feedback/PoolObject.h"

namespace meadow {

class Transform;

// A small model that arcs from where it was placed onto a target: it heads for the target
// while its aim height climbs each frame until it is at height 2, then the aim sinks each
// frame and the icon leaves play once it is lower than the target. Copies are recycled; a
// reused one starts its arc afresh.
class VisualFeedbackObjects : public PoolObject {
public:
    // Set by the scene
    float _moveSpeed = 10.f;

    void SetMove(bool value) { _move = value; }
    void SetTarget(Transform* value) { _target = value; }

    // The aim height and phase, for inspection.
    float aimHeight() const { return _up; }
    bool climbing() const { return _moveUp; }

    void Reuse(Vec3 position, Quat rotation) override;
    void Update() override;

private:
    static constexpr float kClimbCeiling = 2.f;

    float _up = 0.f;
    // Per frame, not per second: the arc's height follows the frame rate.
    float _upSpeed = 0.5f;
    bool _moveUp = true;
    bool _move = false;
    Ref<Transform> _target;
};

}  // namespace meadow
