#pragma once
#include "engine/physics/Collider2D.h"

namespace meadow {

// A circle around the offset; the larger of the x and y scales sizes it.
class CircleCollider2D : public Collider2D {
public:
    float radius() const { return _radius; }
    void SetRadius(float radius);

    Shape WorldShape(Vec2 lossyScale) const override;

private:
    float _radius = 0.5f;
};

} // namespace meadow
