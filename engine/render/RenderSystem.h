#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/Math.h"
#include "engine/render/MeshTopology.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/SceneSystem.h"

namespace meadow {

class Camera;
class GraphicsBuffer;
class Light;
class Material;
class Mesh;
class MeshRenderer;
class ParticleSystem;
class SceneShade;

// Draws the scene once per frame, in the Render phase: for every enabled camera in depth
// order, the sun's shadow map (when the sun casts shadows), then opaque mesh renderers and
// procedural draws, then transparent ones far to near, then particles. Particles simulate
// before LateUpdate. Without a GL context it keeps its bookkeeping and draws nothing.
//
// Drawing happens on the default framebuffer of the current context (a window or SDL's
// offscreen surface) at the drawable size. Afterwards the default framebuffer is still
// bound, the viewport covers it, and no program or vertex array is bound; a later pass (the
// UI) sets every other state it needs itself.
class RenderSystem : public SceneSystem {
public:
    explicit RenderSystem(Scene& scene);
    ~RenderSystem() override;

    // UI systems order themselves after this one.
    static constexpr int kOrder = 0;
    int order() const override { return kOrder; }

    RenderSettings settings;
    // Runs of mesh draws that share a mesh, submesh and material (and shadow reception) are
    // drawn as one instanced draw each, in the order they would have been drawn one by one.
    bool instancing = true;
    // Reads each indirect draw's vertex count back after drawing, so that `triangles` counts
    // them too (a read-back waits for the GPU: for reports and benches, not for play).
    bool countIndirectTriangles = false;

    void PreLateUpdate(float dt) override;
    void Render() override;
    void EndFrame() override;

    // Whether this frame's scene was drawn below the screen's resolution (the quality's render
    // scale) and stretched onto the screen. Only its colour is stretched: what draws over the
    // scene at the screen's resolution and must hide behind it (signs in the world) asks for
    // the depth where it draws, with CopySceneDepth.
    bool sceneReduced() const;
    // Copies the reduced scene's depth onto the screen inside [x0, x1) × [y0, y1), screen
    // pixels from the bottom left, widened to whole scene pixels. Nothing to do when the scene
    // was drawn at the screen's resolution.
    void CopySceneDepth(int x0, int y0, int x1, int y1);

    // Queued for this frame's drawing (or the next frame's, once this frame has drawn).
    // Procedural draws have no vertex input: the vertex shader reads gl_VertexID and
    // gl_InstanceID. Indirect draws need the gl backend (elsewhere they are dropped, with a
    // diagnostic once). The arguments block is four 32-bit ints at `argsOffset`: vertex count,
    // instance count, start vertex, start instance. `bounds` (world space) decides visibility.
    void DrawProceduralIndirect(std::shared_ptr<Material> material, const Aabb& bounds, MeshTopology topology,
                                std::shared_ptr<GraphicsBuffer> args, int argsOffset = 0, bool castShadows = true,
                                bool receiveShadows = true, int layer = 0);
    void DrawProcedural(std::shared_ptr<Material> material, const Aabb& bounds, MeshTopology topology, int vertexCount,
                        int instanceCount = 1, bool castShadows = true, bool receiveShadows = true, int layer = 0);
    void DrawMesh(std::shared_ptr<Mesh> mesh, const glm::mat4& localToWorld, std::shared_ptr<Material> material,
                  int layer = 0, int submesh = 0, bool castShadows = true, bool receiveShadows = true);
    // Instanced draw that both backends have: `instanceCount` instances of the vertices
    // `indices` (a GraphicsBuffer of the Index kind, 32-bit) lists, in order; the vertex shader
    // reads gl_VertexID (the index) and per-instance attributes. Element i of `instances` (a
    // Vertex buffer) feeds instance i: its floats, four at a time, are the attributes from
    // location kInstanceAttribute on (the last one takes what is left of the stride).
    static constexpr int kInstanceAttribute = 8;
    void DrawProceduralInstanced(std::shared_ptr<Material> material, const Aabb& bounds, MeshTopology topology,
                                 std::shared_ptr<GraphicsBuffer> indices, std::shared_ptr<GraphicsBuffer> instances,
                                 int instanceCount, bool castShadows = true, bool receiveShadows = true, int layer = 0);

    // Writes the frame's back buffer (with whatever drew after this system) to a PNG at the
    // end of the frame.
    void CaptureScreenshotAtEndOfFrame(std::string path);

    // Registration by components.
    void Add(MeshRenderer* r);
    void Remove(MeshRenderer* r);
    void Add(Camera* c);
    void Remove(Camera* c);
    void Add(Light* l);
    void Remove(Light* l);
    void Add(ParticleSystem* p);
    void Remove(ParticleSystem* p);
    void Add(SceneShade* s);
    void Remove(SceneShade* s);

    // The camera tagged "MainCamera", else the first enabled one; null when there is none.
    Camera* mainCamera() const;
    const std::vector<Camera*>& cameras() const { return _cameras; }
    // The first enabled light, or null.
    Light* sun() const;

    struct Stats {
        int drawCalls = 0;
        int shadowDrawCalls = 0;
        int culled = 0;
        int particles = 0;
        // Triangles submitted by the camera passes and by the shadow pass. Indirect draws
        // count only with countIndirectTriangles.
        long long triangles = 0;
        long long shadowTriangles = 0;
        int instancedDraws = 0;  // of drawCalls and shadowDrawCalls, those drawing many copies
    };
    const Stats& lastFrame() const { return _stats; }
    // Times the static casters' shadow map was drawn: once, then whenever a caster that kept
    // still moves, changes its mesh or stops casting, one comes to rest, or the view leaves
    // the region the map covers.
    int staticShadowRedraws() const { return _staticShadowRedraws; }

    // The world box enclosing a local box under a transform.
    static Aabb TransformBounds(const Aabb& local, const glm::mat4& localToWorld);

private:
    struct Gpu;
    struct Queued;
    void RenderCamera(Camera& camera);
    void DrawShades();

    std::vector<MeshRenderer*> _renderers;
    std::vector<Camera*> _cameras;
    std::vector<Light*> _lights;
    std::vector<ParticleSystem*> _particles;
    std::vector<SceneShade*> _shades;
    std::vector<Queued> _queue;
    std::vector<std::string> _screenshots;
    std::unique_ptr<Gpu> _gpu;
    Stats _stats;
    int _staticShadowRedraws = 0;
};

} // namespace meadow
