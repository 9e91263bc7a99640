#pragma once
#include "engine/core/Math.h"
#include "src/core/Singleton.h"

namespace meadow {

// The centre of a round planet and its gravity tuning; bodies with PlRigidbody fall towards
// its object's position.
class PlGravityCentre : public Singleton<PlGravityCentre> {
public:
    // Set by the scene
    float _gravity = 10.f;
    float _forceNullTime = 1.f;  // kept for the scene's tuning; nothing reads it
    LayerSet _collisionMask;     // layers of the planet's surface

    float gravity() const { return _gravity; }
    float forceNullTime() const { return _forceNullTime; }
    LayerSet collisionMask() const { return _collisionMask; }
};

} // namespace meadow
