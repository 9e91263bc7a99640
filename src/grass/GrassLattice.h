#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/core/Math.h"

namespace meadow {

// A rectangle of the field on the ground: its middle and half sizes, x along world x and y
// along world z.
struct LatticeRect {
    Vec2 center;
    Vec2 extents;
};

// The most points a lattice of spacing `gap` over the rectangle holds (room to reserve).
inline std::size_t LatticeRoom(LatticeRect r, float gap) {
    const float columns = std::floor(std::max(0.f, r.extents.x * 2.f) / gap) + 2.f;
    const float rows = std::floor(std::max(0.f, r.extents.y * 2.f) / gap) + 2.f;
    return static_cast<std::size_t>(std::min(columns * rows, 1e9f));
}

// Calls `place(point)` for every lattice point of the rectangle that `skip(point)` does not
// refuse, in columns of increasing x, each from low z up. The positions are summed step by
// step from the low corner, as the field has always laid them out, so strips laid beside
// earlier ones put their seams on the positions already there. A gap of zero or less would
// never leave the rectangle: it places nothing.
template <class Skip, class Place>
void ForEachLatticePoint(LatticeRect r, float gap, Skip&& skip, Place&& place) {
    if (!(gap > 0.f)) return;
    const float edgeX = r.center.x + r.extents.x;
    const float edgeY = r.center.y + r.extents.y;
    for (float x = r.center.x - r.extents.x; x <= edgeX; x += gap) {
        for (float z = r.center.y - r.extents.y; z <= edgeY; z += gap) {
            const Vec3 p{x, 0.f, z};
            if (!skip(p)) place(p);
        }
    }
}

}  // namespace meadow
