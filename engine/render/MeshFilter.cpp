/*
 * Swaps sharedMesh for a private mesh on demand; assigning another mesh later leads to a fresh
 * copy.
 */
#include "engine/render/MeshFilter.h"

namespace meadow {

const std::shared_ptr<Mesh>& MeshFilter::mesh() {
    if (!sharedMesh) {
        sharedMesh = Mesh::Create();
        _ownCopy = sharedMesh.get();
    }
    if (sharedMesh.get() != _ownCopy) {
        sharedMesh = sharedMesh->Clone();
        _ownCopy = sharedMesh.get();
    }
    return sharedMesh;
}

} // namespace meadow
