/*
 * Sends only the new tail of the point lists to the mesh when it still holds the earlier points,
 * and otherwise refills it whole, then records what went over for the next call.
 */
#include "src/grass/PointMeshUpload.h"

#include "engine/render/Mesh.h"

namespace meadow {

void PointMeshUpload::Upload(Mesh& mesh, const PointLists& lists, int layout) {
    const std::size_t from = static_cast<std::size_t>(_uploadedCount);
    const std::size_t count = lists.positions.size();
    const bool appendOnly = &mesh == _uploadedTo && _uploadedLayout == layout &&
                            mesh.vertexCount() == _uploadedCount && from <= count;
    // With 100 points uploaded and 130 listed, entries 100 to 129 are appended; a refused Append
    // falls back to the full refill.
    if (!appendOnly || !mesh.Append(lists.positions.subspan(from), lists.normals.subspan(from),
                                    lists.colors.subspan(from), lists.lengths.subspan(from),
                                    lists.indices.subspan(from), MeshTopology::Points)) {
        mesh.Clear();
        mesh.SetVertices(lists.positions);
        mesh.SetIndices(lists.indices, MeshTopology::Points, 0, false);
        mesh.SetUVs(0, lists.lengths);
        mesh.SetColors(lists.colors);
        mesh.SetNormals(lists.normals);
    }
    _uploadedTo = &mesh;
    _uploadedCount = static_cast<int>(count);
    _uploadedLayout = layout;
}

}  // namespace meadow
