#pragma once
#include <span>

#include "engine/core/Math.h"

namespace meadow {

class Mesh;

// The grass field's lists as one point mesh takes them, index by index.
struct PointLists {
    std::span<const Vec3> positions;
    std::span<const Vec3> normals;
    std::span<const Rgba> colors;
    std::span<const Vec2> lengths;  // uv0
    std::span<const int> indices;
};

// Keeps a point mesh in step with lists that only grow: the mesh holds every point up to the
// last upload, so only what was appended since goes over, unless the lists were laid out anew
// (a new `layout` number) or the mesh is not the one they went to.
class PointMeshUpload {
public:
    void Upload(Mesh& mesh, const PointLists& lists, int layout);

private:
    const Mesh* _uploadedTo = nullptr;
    int _uploadedCount = 0;
    int _uploadedLayout = -1;
};

}  // namespace meadow
