#pragma once
#include "engine/physics/Collider.h"

namespace meadow {

// A capsule along one local axis: `height` is the whole length, caps included; a height
// below two radii gives a sphere. The axis scale stretches the height, the larger of the
// other two the radius.
class CapsuleCollider : public Collider {
public:
    enum Direction { X = 0, Y = 1, Z = 2 };

    float radius() const { return _radius; }
    void SetRadius(float radius);
    float height() const { return _height; }
    void SetHeight(float height);
    int direction() const { return _direction; }
    // 0, 1 or 2; anything else is refused with a diagnostic.
    void SetDirection(int direction);

    Shape WorldShape(Vec3 lossyScale) const override;

private:
    float _radius = 0.5f;
    float _height = 2.f;
    int _direction = Y;
};

} // namespace meadow
