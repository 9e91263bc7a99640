#pragma once
#include "engine/physics/Collider.h"

namespace meadow {

// A box of `size` (full lengths, local units) around the collider's centre.
class BoxCollider : public Collider {
public:
    Vec3 size() const { return _size; }
    // Negative lengths count by their size.
    void SetSize(Vec3 size);

    Shape WorldShape(Vec3 lossyScale) const override;

private:
    Vec3 _size{1.f, 1.f, 1.f};
};

} // namespace meadow
