#pragma once
#include "engine/physics/Collider.h"

namespace meadow {

// A sphere around the collider's centre; the largest axis of the object's scale sizes it.
class SphereCollider : public Collider {
public:
    float radius() const { return _radius; }
    // Negative radii count by their size.
    void SetRadius(float radius);

    Shape WorldShape(Vec3 lossyScale) const override;

private:
    float _radius = 0.5f;
};

} // namespace meadow
