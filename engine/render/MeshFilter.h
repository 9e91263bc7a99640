#pragma once
#include <memory>

#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace meadow {

// Holds the mesh its object's MeshRenderer draws.
class MeshFilter : public Component {
public:
    // Set by the scene. Shared: whoever else holds the mesh sees every change.
    std::shared_ptr<Mesh> sharedMesh;
    // Detail by screen size: drawn in place of sharedMesh while the object's bounds span fewer
    // than `coarseBelowPixels` of the screen's height (0: never). Shared like sharedMesh.
    std::shared_ptr<Mesh> coarseMesh;
    float coarseBelowPixels = 0.f;

    // This filter's own copy of the shared mesh, made on first call (later calls return the
    // same copy), so changing it leaves other users of the shared mesh alone.
    const std::shared_ptr<Mesh>& mesh();

private:
    Mesh* _ownCopy = nullptr;
};

} // namespace meadow
