#pragma once
#include "engine/scene/Component.h"

namespace meadow {

class Rigidbody;

// Kicks its rigid body in a random direction and spin right away, then again every p
// seconds, with p drawn once between 1 and 2. The body's mass plays no part. A decoration:
// its draws come from the looks' own random sequence, so a scene's play is the same with it.
class RandomForceOvertime : public Component {
public:
    void Awake() override;
    void ApplyRandomForce();

    float period() const { return _period; }

private:
    Rigidbody* _rigidbody = nullptr;
    float _period = 0.f;
};

} // namespace meadow
