#pragma once
#include "engine/core/Math.h"
#include "src/misc/PlRigidbody.h"

namespace meadow {

// A planet body with room for steering: a direction and a speed are kept, but nothing moves
// by them yet, so it falls and stands exactly as a PlRigidbody does.
class PlController : public PlRigidbody {
public:
    // Set by the scene
    float speed = 10.f;

    void FixedUpdate() override;

    void ChangeDirection(Vec3 _direction);
    void Movement();

    Vec3 direction() const { return _direction; }

private:
    Vec3 _direction;
};

} // namespace meadow
