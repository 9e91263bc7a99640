/*
 * Joins point lists and uploads them to a mesh drawn as points, passing over lists that are
 * missing.
 */
#include "src/grass/MeshData.h"

#include "engine/render/Mesh.h"
#include "src/core/Extensions.h"

namespace meadow {
namespace {
template <class T>
void AppendList(std::vector<T>* to, const std::vector<T>* from) {
    if (!to || !from) return;
    // Appending a list to itself would hand insert iterators into the vector it is growing. Room
    // for both halves is reserved first and the copy goes by index up to the old size, so {a, b}
    // becomes {a, b, a, b}.
    if (to == from) {
        const std::size_t n = to->size();
        to->reserve(n * 2);
        for (std::size_t i = 0; i < n; ++i) to->push_back((*to)[i]);
        return;
    }
    to->insert(to->end(), from->begin(), from->end());
}
}  // namespace

void MeshData::AddData(const MeshData& other) {
    AppendList(vertices, other.vertices);
    AppendList(indicies, other.indicies);
    AppendList(colors, other.colors);
    AppendList(normals, other.normals);
    AppendList(lengths, other.lengths);
}

void Extensions::ApplyMeshData(Mesh& mesh, const MeshData& data) {
    mesh.Clear();
    static const std::vector<Vec3> noPoints;
    // A missing vertex list is uploaded as an empty one.
    mesh.SetVertices(data.vertices ? *data.vertices : noPoints);
    if (data.indicies) mesh.SetIndices(*data.indicies, MeshTopology::Points, 0, false);
    if (data.lengths) mesh.SetUVs(0, *data.lengths);
    if (data.colors) mesh.SetColors(*data.colors);
    if (data.normals) mesh.SetNormals(*data.normals);
    mesh.RecalculateBounds();
}

}  // namespace meadow
