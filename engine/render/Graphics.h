#pragma once
#include <memory>

#include <glm/mat4x4.hpp>

#include "engine/core/Math.h"
#include "engine/render/MeshTopology.h"

namespace meadow {

class GraphicsBuffer;
class Material;
class Mesh;

// Draws queued for the active scene's next render (see RenderSystem for the details).
// Without an active scene the draw is dropped with a diagnostic.
class Graphics {
public:
    // `args` holds four 32-bit ints at `argsOffset`: vertex count, instance count, start
    // vertex, start instance. The material's vertex shader gets gl_VertexID in
    // [start, start + count) for each instance; `bounds` is in world space.
    static void DrawProceduralIndirect(std::shared_ptr<Material> material, const Aabb& bounds, MeshTopology topology,
                                       std::shared_ptr<GraphicsBuffer> args, int argsOffset = 0, bool castShadows = true,
                                       bool receiveShadows = true, int layer = 0);
    static void DrawProcedural(std::shared_ptr<Material> material, const Aabb& bounds, MeshTopology topology,
                               int vertexCount, int instanceCount = 1);
    // Instances of an indexed vertex list with per-instance attributes (both backends).
    static void DrawProceduralInstanced(std::shared_ptr<Material> material, const Aabb& bounds, MeshTopology topology,
                                        std::shared_ptr<GraphicsBuffer> indices,
                                        std::shared_ptr<GraphicsBuffer> instances, int instanceCount,
                                        bool castShadows = true, bool receiveShadows = true, int layer = 0);
    static void DrawMesh(std::shared_ptr<Mesh> mesh, const glm::mat4& localToWorld, std::shared_ptr<Material> material,
                         int layer = 0, int submesh = 0);
};

} // namespace meadow
