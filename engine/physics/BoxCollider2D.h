#pragma once
#include "engine/physics/Collider2D.h"

namespace meadow {

// A rectangle of `size` (full width and height, local units) around the offset.
class BoxCollider2D : public Collider2D {
public:
    Vec2 size() const { return _size; }
    void SetSize(Vec2 size);

    Shape WorldShape(Vec2 lossyScale) const override;

private:
    Vec2 _size{1.f, 1.f};
};

} // namespace meadow
