#pragma once
#include <span>

#include "engine/core/Math.h"

namespace meadow {

// One tube of the fence. Its triangle indices already count from where the tube's first
// vertex lands in the finished mesh, so both arrays are appended to the mesh lists as they
// are. The arrays are views into the generator's scratch lists: a pole is read at once,
// before the next one is made.
struct Pole {
    Pole(std::span<const Vec3> points, std::span<const int> triangles) : points(points), triangles(triangles) {}

    std::span<const Vec3> points;
    std::span<const int> triangles;
};

}  // namespace meadow
