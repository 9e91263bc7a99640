#pragma once
#include "engine/scene/Component.h"

namespace meadow {

class Rigidbody2D;
class Transform;

// Runs its 2D body straight at the shepherd at a constant speed, whatever its mass; a body
// already standing where the shepherd is has nowhere to run and stops.
class DummyMovement : public Component {
public:
    // Set by the scene
    float force = 5.f;  // units per second
    Ref<Transform> shepard;

    void Awake() override;
    void FixedUpdate() override;

private:
    Ref<Rigidbody2D> rb;
};

} // namespace meadow
