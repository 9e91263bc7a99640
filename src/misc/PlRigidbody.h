#pragma once
#include <optional>

#include "engine/core/Math.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "src/misc/HitInfo.h"
#include "src/misc/PlGravityCentre.h"

namespace meadow {

class Transform;

// Drives its rigid body towards the planet centre instead of the engine's downward gravity:
// each physics step the pull grows with the distance from the centre and adds up for as long
// as the planet's surface lies between the body and the centre, and the body stands upright
// on the surface (its up axis away from the centre). Whatever else moved the body since the
// last step is overwritten.
class PlRigidbody : public Component {
public:
    // Set by the scene
    Ref<Transform> bottomPoint;  // where the ground test starts; the body's own transform if none

    Vec3 gravityForce;  // the velocity given to the body every step

    void Start() override;
    void FixedUpdate() override;

    void RigidUpdate();
    void Gravity();
    std::optional<HitInfo> GetHitInfo(Vec3 direction, float distanceFromPlanet) const;

protected:
    Ref<PlGravityCentre> _gravityCentre;
    Ref<Rigidbody> _rigidbody;
};

} // namespace meadow
