#pragma once
#include <vector>

#include "engine/core/Math.h"

namespace meadow {

// The five point lists of a grass field, as references, so a record can gather or hand on
// another's lists without copying them. A missing list is left alone.
struct MeshData {
    std::vector<Vec3>* vertices = nullptr;
    std::vector<int>* indicies = nullptr;
    std::vector<Rgba>* colors = nullptr;
    std::vector<Vec3>* normals = nullptr;
    std::vector<Vec2>* lengths = nullptr;

    // Appends the other record's lists to these; indices are taken as they are, not shifted.
    void AddData(const MeshData& other);
};

}  // namespace meadow
