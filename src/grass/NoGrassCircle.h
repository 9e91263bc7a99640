#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace meadow {

// A round bare spot in the meadow, around its object's position. Height plays no part.
class NoGrassCircle : public Component {
public:
    // Set by the scene
    float _radius = 1.f;
    Rgba _color = Rgba::white();

    // Strictly inside: a point on the rim still gets grass.
    bool InCircle(Vec3 position) const;

    void Awake() override;

private:
    // Taken once, so a later change of the radius is not seen.
    float _sqrRadius = 1.f;
};

}  // namespace meadow
