#pragma once
#include <cstddef>

#include "engine/core/Math.h"

namespace meadow {

// One painted grass point as the painted-grass kernel reads it: 44 bytes of 32-bit floats,
// packed without padding (the kernel indexes them as a float array).
struct SourceVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
    Vec3 color;  // the vertex colour's red, green and blue; its alpha is not needed

    static SourceVertex From(Vec3 position, Vec3 normal, Vec2 uv, Rgba color) {
        return {position, normal, uv, Vec3(color.r, color.g, color.b)};
    }
};

static_assert(sizeof(SourceVertex) == 44);
static_assert(offsetof(SourceVertex, normal) == 12 && offsetof(SourceVertex, uv) == 24 &&
              offsetof(SourceVertex, color) == 32);

} // namespace meadow
