#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace meadow {

// Spins its object at a constant rate about an axis of its own.
class Rotator : public Component {
public:
    // Set by the scene
    Vec3 _axis = Vec3::up();  // in the object's local space
    float _speed = 0.f;       // degrees per second

    void Update() override;
};

} // namespace meadow
