#pragma once
#include <vector>

#include "engine/core/Math.h"

namespace meadow::test {

// How many times a straight-line path, seen frame by frame from its start at the origin, turns
// back along the line of its first step (a shake's oscillations).
inline int TurnsAlongFirstStep(const std::vector<Vec3>& path) {
    if (path.size() < 2) return 0;
    const Vec3 axis = path[1].normalized();
    int turns = 0;
    float prev = 0.f, prevDelta = 0.f;
    for (const Vec3& p : path) {
        const float along = Vec3::Dot(p, axis);
        const float delta = along - prev;
        if (delta * prevDelta < 0.f) ++turns;
        if (delta != 0.f) prevDelta = delta;
        prev = along;
    }
    return turns;
}

}  // namespace meadow::test
