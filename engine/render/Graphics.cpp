/*
 * Forwards static draw calls to the RenderSystem of the active scene, so callers need no reference
 * to either. Each method looks up its target through Target and passes its arguments on unchanged.
 * Nothing is stored here, and the scene is looked up again on every call.
 */
#include "engine/render/Graphics.h"

#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Scene.h"

namespace meadow {
namespace {
// Returns null only when no scene is active, after logging the name of the draw passed in `what`.
// Callers test the result and drop the draw.
RenderSystem* Target(const char* what) {
    Scene* s = Scene::active();
    if (!s) {
        Log::Diag(std::string(what) + ": there is no active scene to draw in");
        return nullptr;
    }
    return &s->GetSystem<RenderSystem>();
}
} // namespace

void Graphics::DrawProceduralIndirect(std::shared_ptr<Material> material, const Aabb& bounds, MeshTopology topology,
                                      std::shared_ptr<GraphicsBuffer> args, int argsOffset, bool castShadows,
                                      bool receiveShadows, int layer) {
    // The shared pointers are taken by value and moved on, which hands over the caller's reference
    // without another count change. If there is no target they are simply released on return.
    if (RenderSystem* r = Target("DrawProceduralIndirect"))
        r->DrawProceduralIndirect(std::move(material), bounds, topology, std::move(args), argsOffset, castShadows,
                                  receiveShadows, layer);
}

void Graphics::DrawProcedural(std::shared_ptr<Material> material, const Aabb& bounds, MeshTopology topology,
                              int vertexCount, int instanceCount) {
    if (RenderSystem* r = Target("DrawProcedural"))
        r->DrawProcedural(std::move(material), bounds, topology, vertexCount, instanceCount);
}

void Graphics::DrawProceduralInstanced(std::shared_ptr<Material> material, const Aabb& bounds, MeshTopology topology,
                                       std::shared_ptr<GraphicsBuffer> indices, std::shared_ptr<GraphicsBuffer> instances,
                                       int instanceCount, bool castShadows, bool receiveShadows, int layer) {
    if (RenderSystem* r = Target("DrawProceduralInstanced"))
        r->DrawProceduralInstanced(std::move(material), bounds, topology, std::move(indices), std::move(instances),
                                   instanceCount, castShadows, receiveShadows, layer);
}

// Unlike the procedural draws, this passes a transform instead of bounds.
void Graphics::DrawMesh(std::shared_ptr<Mesh> mesh, const glm::mat4& localToWorld, std::shared_ptr<Material> material,
                        int layer, int submesh) {
    if (RenderSystem* r = Target("DrawMesh")) r->DrawMesh(std::move(mesh), localToWorld, std::move(material), layer, submesh);
}

} // namespace meadow
