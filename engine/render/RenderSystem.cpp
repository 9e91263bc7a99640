/*
 * Draws a scene with OpenGL. Components register through Add, and game code queues draws that last
 * until Render has served the cameras. RenderCamera runs for each active camera in depth order: it
 * gathers renderers, queued draws and emitters into one item list, draws the casters into two
 * shadow maps, then draws the visible items, opaque before transparent. GL objects and scratch
 * lists live in Gpu, which is rebuilt when the device's generation changes. PreLateUpdate moves
 * the particles that Render uploads, and EndFrame takes the requested screenshots.
 */
#include "engine/render/RenderSystem.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/GlProgram.h"
#include "engine/render/GraphicsBuffer.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Quality.h"
#include "engine/render/PropertyId.h"
#include "engine/render/SceneShade.h"
#include "engine/render/Screenshot.h"
#include "engine/render/Shader.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"

namespace meadow {

namespace {

// Mirrors the MeadowFrame block of assets/shaders/MeadowCommon.glsl (std140).
struct FrameBlock {
    glm::mat4 view;
    glm::mat4 projection;
    glm::mat4 viewProj;
    glm::mat4 shadowMatrix;
    glm::vec4 cameraPos;
    glm::vec4 sunDirection;  // towards the sun
    glm::vec4 sunColor;
    glm::vec4 ambient;
    glm::vec4 fogColor;
    glm::vec4 fogParams;     // start, end, on, 0
    glm::vec4 timeParams;    // time, delta time, sin(time), cos(time)
    glm::vec4 screenParams;  // width, height, 1 / width, 1 / height
    glm::vec4 shadowParams;  // on, strength, bias, 1 / map size
    glm::mat4 staticShadowMatrix;
    glm::vec4 staticShadowParams;  // on, 1 / map size, the every-frame map on, 0
};
// Five matrices and ten vec4s make 480 bytes without padding, matching std140. The check catches a
// change of size but not two fields swapped, so the order here and in the shader block must be
// kept the same by hand.
static_assert(sizeof(FrameBlock) == 5 * 64 + 10 * 16);

// Frames a caster must keep its mesh and place before it moves to the static shadow map.
constexpr int kStillFrames = 30;

// One copy of an instanced mesh draw, as Mesh::BindInstances lays it out.
struct MeshInstance {
    glm::mat4 toWorld;
    // Columns of the 3×3 normal matrix, each padded to a vec4 with w 0, which brings one instance
    // to 64 + 48 = 112 bytes.
    glm::vec4 normal[3];
};
static_assert(sizeof(MeshInstance) == Mesh::kInstanceStride);

// Two vec4s, 32 bytes, read as vertex attributes 5 and 6: the world position with the size in w,
// then the colour.
struct ParticleInstance {
    glm::vec4 positionSize;
    glm::vec4 color;
};

// One material slot to draw: a renderer's submesh, a queued draw or an emitter.
struct Item {
    Material* material = nullptr;
    Shader* shader = nullptr;
    // The geometry source is tested in a fixed order by drawItem: particles first, then mesh, then
    // queued. A queued mesh draw sets both mesh and queued and is drawn through its mesh.
    Mesh* mesh = nullptr;
    int submesh = 0;
    glm::mat4 matrix{1.f};
    // The Queued entry this item came from, null for renderers and emitters. It points into
    // _queue, so nothing may be added to the queue while a camera is being drawn.
    const void* queued = nullptr;
    // Index of the emitter's first particle in the instance buffer that all emitters share for the
    // frame.
    int particleFirst = -1;
    int particleCount = 0;
    Aabb bounds;
    float distance = 0.f;
    int order = 0;  // gathering order, the tie-breaker that keeps sorting stable
    bool castShadows = true;
    bool receiveShadows = true;
    bool visible = true;
    bool still = false;  // a caster that kept its mesh and place for kStillFrames
};

// The inverse transpose keeps normals perpendicular under uneven scale: stretching x by 2
// multiplies a normal's x by 0.5. The result is not unit length.
glm::mat3 NormalMatrix(const glm::mat4& m) { return glm::transpose(glm::inverse(glm::mat3(m))); }

GLenum ModeOf(MeshTopology t) {
    switch (t) {
    case MeshTopology::Lines: return GL_LINES;
    case MeshTopology::LineStrip: return GL_LINE_STRIP;
    case MeshTopology::Points: return GL_POINTS;
    default: return GL_TRIANGLES;
    }
}

// The six clip planes of a view-projection matrix, taken as sums and differences of its rows. glm
// indexes by column first, so row 0 is m[0][0], m[1][0], m[2][0], m[3][0]. A point is inside where
// all six give zero or more.
struct Frustum {
    std::array<glm::vec4, 6> planes{};
    explicit Frustum(const glm::mat4& m) {
        const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
        const glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
        const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
        const glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
        planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    }
    bool Intersects(const Aabb& b) const {
        for (const glm::vec4& p : planes) {
            const glm::vec3 n(p);
            // Half the box's width as seen along the plane's normal. The planes are not
            // normalised, but this and the distance below carry the same scale, so the sign of the
            // sum is right.
            const float r = b.extents.x * std::fabs(n.x) + b.extents.y * std::fabs(n.y) + b.extents.z * std::fabs(n.z);
            // Rejects a box that lies wholly behind one plane. A box outside near an edge of the
            // frustum may still pass, which costs a draw but loses nothing visible.
            if (glm::dot(n, glm::vec3(b.center)) + p.w + r < 0.f) return false;
        }
        return true;
    }
};

} // namespace

// What one Draw call asked for. The shared pointers keep material, mesh and buffers alive until
// Render clears the queue, even if the caller lets go of them straight after the call.
struct RenderSystem::Queued {
    std::shared_ptr<Material> material;
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<GraphicsBuffer> args;       // indirect arguments, or the indices of an instanced draw
    std::shared_ptr<GraphicsBuffer> instances;  // per-instance attributes
    glm::mat4 matrix{1.f};
    Aabb bounds;
    MeshTopology topology = MeshTopology::Triangles;
    int submesh = 0;
    int argsOffset = 0;
    int vertexCount = 0;
    int instanceCount = 1;
    int layer = 0;
    bool indirect = false;
    bool castShadows = true;
    bool receiveShadows = true;
};

// The GL objects of one scene's renderer, with the CPU lists reused between frames. The handles
// belong to the device generation they were made in, and the sizes beside them tell the Ensure
// functions when a target must be made again.
struct RenderSystem::Gpu {
    std::uint32_t generation = 0;
    GLuint frameUbo = 0;
    GLuint shadowUbo = 0;
    GLuint emptyVao = 0;
    GLuint shadowFbo = 0;
    GLuint shadowTex = 0;
    int shadowSize = 0;
    // The static casters' map, drawn again only when its key (the region it covers, the
    // light, and the casters with their meshes and places) changes.
    GLuint staticUbo = 0;
    GLuint staticFbo = 0;
    GLuint staticTex = 0;
    int staticSize = 0;
    // Hash of what the static map was last drawn from; it means something only while staticValid
    // is true.
    std::uint64_t staticKey = 0;
    bool staticValid = false;
    std::vector<const Item*> stillCasters;
    // The scene drawn below the screen's resolution (the quality's render scale), then
    // stretched onto the screen with its depth, which the UI's world layers test against.
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    int sceneW = 0, sceneH = 0;
    GLuint target = 0;  // the framebuffer the cameras draw into this frame
    int targetW = 0, targetH = 0;
    std::shared_ptr<Material> shadeMaterial;  // the scene shades' one draw each
    GLuint particleVao = 0;
    GLuint instanceVao = 0;  // per-instance attributes of DrawProceduralInstanced
    GLuint particleVbo = 0;
    std::size_t particleCapacity = 0;
    std::vector<ParticleInstance> particleData;
    // Scratch lists kept between frames so that a steady scene allocates nothing to draw.
    std::vector<Item> items;
    // These lists, like the caster lists, point into items. Gathering must be complete before the
    // first pointer is taken, because a growing vector moves its elements.
    std::vector<const Item*> opaque, transparent;
    std::vector<Camera*> cameras;
    std::vector<ParticleSystem*> simulated;
    // Instanced draws: runs of items drawn together, and their copies' matrices, one buffer
    // for the shadow pass and one for the camera passes so neither overwrites the other's
    // data while the driver may still read it.
    struct Run {
        std::size_t begin = 0, end = 0;  // into the pass's item list
        std::size_t firstInstance = 0;   // into the instance list; used when end - begin > 1
    };
    // Holds one plan at a time: planRuns overwrites it, so drawRuns must follow with the same list
    // before another list is planned.
    std::vector<Run> runs;
    std::vector<const Item*> casters;
    std::vector<MeshInstance> instances;
    GLuint instanceVbo[2] = {0, 0};
    std::size_t instanceCapacity[2] = {0, 0};

    // Fixed-function state as last set, to skip redundant calls.
    bool stateKnown = false;
    // Code that changes culling, blending or depth state without going through Apply has to clear
    // stateKnown, or Apply will skip calls that are needed.
    PassState state;
    const GlProgram* program = nullptr;

    // False once the context has been replaced. The old handles may then name unrelated objects in
    // the new one, so they are forgotten rather than deleted.
    bool live() const { return generation == GraphicsDevice::generation() && GraphicsDevice::hasGL(); }

    void Create() {
        // Bind-based calls throughout: what OpenGL ES 3.0 and desktop GL share.
        generation = GraphicsDevice::generation();
        glGenBuffers(1, &frameUbo);
        glBindBuffer(GL_UNIFORM_BUFFER, frameUbo);
        glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);
        glGenBuffers(1, &shadowUbo);
        glBindBuffer(GL_UNIFORM_BUFFER, shadowUbo);
        glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);
        glGenBuffers(1, &staticUbo);
        glBindBuffer(GL_UNIFORM_BUFFER, staticUbo);
        glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);
        glGenVertexArrays(1, &emptyVao);
        glGenVertexArrays(1, &particleVao);
        glGenVertexArrays(1, &instanceVao);
        glGenBuffers(1, &particleVbo);
        glBindVertexArray(particleVao);
        glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
        // The divisor of 1 advances both attributes once per particle instead of once per corner.
        // drawItem sets the pointers again with each emitter's own offset.
        for (GLuint loc : {5u, 6u}) {
            glEnableVertexAttribArray(loc);
            glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                                  reinterpret_cast<const void*>(static_cast<std::uintptr_t>(loc == 5 ? 0 : 16)));
            glVertexAttribDivisor(loc, 1);
        }
        glBindVertexArray(0);
        glGenFramebuffers(1, &shadowFbo);
        glGenFramebuffers(1, &staticFbo);
        glGenBuffers(2, instanceVbo);
        instanceCapacity[0] = instanceCapacity[1] = 0;
        // One-texel maps give the main pass a depth texture to bind on both shadow units even
        // while shadows are off.
        EnsureShadowMap(1);
        EnsureStaticMap(1);
        stateKnown = false;
    }

    // Makes a new texture each time because glTexStorage2D fixes the size for good. The texture
    // stays bound to its shadow unit, and the framebuffer binding ends at 0, so callers bind their
    // own target afterwards.
    static void MakeDepthMap(GLuint fbo, GLuint& tex, int size, int unit) {
        if (tex) glDeleteTextures(1, &tex);
        glGenTextures(1, &tex);
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT24, size, size);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // OpenGL ES has no border colour; the shaders treat points off the map as lit.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Lookups return the result of comparing a reference depth with the stored one, so the
        // shaders must read the map through a shadow sampler.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
        // The framebuffer has no colour attachment, so colour writing and reading are both turned
        // off to make it complete on desktop GL too.
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    void EnsureShadowMap(int size) {
        if (size == shadowSize) return;
        MakeDepthMap(shadowFbo, shadowTex, size, GlProgram::kShadowUnit);
        shadowSize = size;
    }
    void EnsureSceneTarget(int w, int h) {
        // Made again when the size changes, as after a window resize or a change of tier. Colour
        // and depth always share one size, as the framebuffer needs.
        if (sceneFbo && w == sceneW && h == sceneH) return;
        ReleaseSceneTarget();
        glGenFramebuffers(1, &sceneFbo);
        glGenRenderbuffers(1, &sceneColor);
        glGenRenderbuffers(1, &sceneDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        sceneW = w;
        sceneH = h;
    }
    void ReleaseSceneTarget() {
        if (sceneFbo && live()) {
            glDeleteFramebuffers(1, &sceneFbo);
            GLuint rb[2] = {sceneColor, sceneDepth};
            glDeleteRenderbuffers(2, rb);
        }
        // The handles are zeroed even when the context is gone, so the next EnsureSceneTarget
        // builds from nothing.
        sceneFbo = sceneColor = sceneDepth = 0;
        sceneW = sceneH = 0;
    }
    void EnsureStaticMap(int size) {
        if (size == staticSize) return;
        MakeDepthMap(staticFbo, staticTex, size, GlProgram::kStaticShadowUnit);
        staticSize = size;
        // The new texture has no contents yet, so an unchanged key must not be enough to skip the
        // redraw.
        staticValid = false;
    }

    void Release() {
        // Goes first because live() compares the generation, which is set to 0 further down; after
        // that the scene target would no longer be deleted.
        ReleaseSceneTarget();
        if (live()) {
            GLuint buffers[] = {frameUbo, shadowUbo, staticUbo, particleVbo};
            glDeleteBuffers(4, buffers);
            GLuint vaos[] = {emptyVao, particleVao, instanceVao};
            glDeleteVertexArrays(3, vaos);
            GLuint fbos[] = {shadowFbo, staticFbo};
            glDeleteFramebuffers(2, fbos);
            GLuint textures[] = {shadowTex, staticTex};
            glDeleteTextures(2, textures);
            glDeleteBuffers(2, instanceVbo);
        }
        instanceVbo[0] = instanceVbo[1] = 0;
        instanceCapacity[0] = instanceCapacity[1] = 0;
        generation = 0;
        frameUbo = shadowUbo = emptyVao = shadowFbo = shadowTex = particleVao = particleVbo = instanceVao = 0;
        staticUbo = staticFbo = staticTex = 0;
        // Sizes of 0 make the Ensure calls in Create build the maps again, since 0 differs from
        // the size 1 asked for there.
        shadowSize = staticSize = 0;
        staticValid = false;
        particleCapacity = 0;
        stateKnown = false;
        program = nullptr;
    }

    // Sets the pass's cull, blend and depth state, calling GL just for what differs from the last
    // call. After stateKnown was cleared it sets all of it.
    void Apply(const PassState& s, bool shadowPass) {
        if (!stateKnown || s.cull != state.cull) {
            if (s.cull == PassState::Cull::Off) glDisable(GL_CULL_FACE);
            else {
                glEnable(GL_CULL_FACE);
                glCullFace(s.cull == PassState::Cull::Back ? GL_BACK : GL_FRONT);
            }
        }
        // The shadow maps have no colour to blend into, so blending stays off there whatever the
        // pass asks for.
        const PassState::Blend blend = shadowPass ? PassState::Blend::Off : s.blend;
        if (!stateKnown || blend != state.blend) {
            if (blend == PassState::Blend::Off) glDisable(GL_BLEND);
            else {
                glEnable(GL_BLEND);
                switch (blend) {
                case PassState::Blend::Alpha: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
                case PassState::Blend::Additive: glBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
                default: glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); break;
                }
            }
        }
        if (!stateKnown || s.zwrite != state.zwrite) glDepthMask(s.zwrite ? GL_TRUE : GL_FALSE);
        if (!stateKnown || s.ztest != state.ztest)
            glDepthFunc(s.ztest == PassState::ZTest::Less ? GL_LESS
                        : s.ztest == PassState::ZTest::Always ? GL_ALWAYS
                                                              : GL_LEQUAL);
        state = s;
        // Remembers the blend actually set, not the one asked for. Otherwise a blended pass after
        // the shadow pass would look unchanged and draw with blending off.
        state.blend = blend;
        stateKnown = true;
    }
};

RenderSystem::RenderSystem(Scene& scene) : SceneSystem(scene), _gpu(std::make_unique<Gpu>()) {}

RenderSystem::~RenderSystem() { _gpu->Release(); }

// Moves the centre as a point and the half-extents as three vectors, then adds the vectors'
// absolute values. A cube with half-extents of 1 turned 45 degrees about y gets about 1.41 in x
// and z and keeps 1 in y.
Aabb RenderSystem::TransformBounds(const Aabb& local, const glm::mat4& m) {
    const glm::vec3 c = glm::vec3(m * glm::vec4(glm::vec3(local.center), 1.f));
    const glm::vec3 ex = glm::vec3(m * glm::vec4(local.extents.x, 0.f, 0.f, 0.f));
    const glm::vec3 ey = glm::vec3(m * glm::vec4(0.f, local.extents.y, 0.f, 0.f));
    const glm::vec3 ez = glm::vec3(m * glm::vec4(0.f, 0.f, local.extents.z, 0.f));
    const glm::vec3 e = glm::abs(ex) + glm::abs(ey) + glm::abs(ez);
    return Aabb(Vec3(c), Vec3(e));
}

// --- Registration -----------------------------------------------------------------------

namespace {
template <class T>
void AddUnique(std::vector<T*>& v, T* p) {
    // A second Add of the same object changes nothing. Order of registration is kept, and
    // mainCamera and sun choose by it.
    if (std::find(v.begin(), v.end(), p) == v.end()) v.push_back(p);
}
template <class T>
void RemoveOne(std::vector<T*>& v, T* p) {
    std::erase(v, p);
}
} // namespace

void RenderSystem::Add(MeshRenderer* r) { AddUnique(_renderers, r); }
void RenderSystem::Remove(MeshRenderer* r) { RemoveOne(_renderers, r); }
void RenderSystem::Add(Camera* c) { AddUnique(_cameras, c); }
void RenderSystem::Remove(Camera* c) { RemoveOne(_cameras, c); }
void RenderSystem::Add(SceneShade* s) { AddUnique(_shades, s); }
void RenderSystem::Remove(SceneShade* s) { RemoveOne(_shades, s); }
void RenderSystem::Add(Light* l) { AddUnique(_lights, l); }
void RenderSystem::Remove(Light* l) { RemoveOne(_lights, l); }
void RenderSystem::Add(ParticleSystem* p) { AddUnique(_particles, p); }
void RenderSystem::Remove(ParticleSystem* p) { RemoveOne(_particles, p); }

// The first active camera tagged MainCamera, else the first active one of any tag, else null.
Camera* RenderSystem::mainCamera() const {
    Camera* first = nullptr;
    for (Camera* c : _cameras) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->gameObject().tag == "MainCamera") return c;
        if (!first) first = c;
    }
    return first;
}

Light* RenderSystem::sun() const {
    // With several active lights the one registered first is the sun; the others add no light in
    // this pass.
    for (Light* l : _lights)
        if (l->isActiveAndEnabled()) return l;
    return nullptr;
}

// --- Queued draws -----------------------------------------------------------------------

void RenderSystem::DrawProceduralIndirect(std::shared_ptr<Material> material, const Aabb& bounds, MeshTopology topology,
                                          std::shared_ptr<GraphicsBuffer> args, int argsOffset, bool castShadows,
                                          bool receiveShadows, int layer) {
    if (!material || !args) return;
    if (GraphicsDevice::hasGL() && !GraphicsDevice::supportsCompute()) {
        static std::uint32_t reported = 0;
        // Reported once per device generation, since callers would otherwise fill the log with the
        // same line every frame.
        if (reported != GraphicsDevice::generation()) {
            reported = GraphicsDevice::generation();
            Log::Diag(std::string("DrawProceduralIndirect: the ") + GraphicsDevice::backendName() +
                      " renderer has no indirect draws; the draw is dropped");
        }
        return;
    }
    // The sign of argsOffset is tested before the cast to an unsigned type, where a negative value
    // would turn huge. Four 32-bit values make the 16 bytes; an offset of 16 therefore needs a
    // buffer of at least 32.
    if (!(args->target() & GraphicsBuffer::IndirectArguments) || argsOffset < 0 || argsOffset % 4 != 0 ||
        static_cast<std::size_t>(argsOffset) + 16 > args->sizeInBytes()) {
        Log::Diag("DrawProceduralIndirect: buffer '" + args->name + "' holds no 16-byte argument block at byte " +
                  std::to_string(argsOffset) + " (it needs the IndirectArguments target)");
        return;
    }
    Queued q;
    q.material = std::move(material);
    q.args = std::move(args);
    q.bounds = bounds;
    q.topology = topology;
    q.argsOffset = argsOffset;
    q.indirect = true;
    q.castShadows = castShadows;
    q.receiveShadows = receiveShadows;
    q.layer = layer;
    _queue.push_back(std::move(q));
}

void RenderSystem::DrawProceduralInstanced(std::shared_ptr<Material> material, const Aabb& bounds, MeshTopology topology,
                                           std::shared_ptr<GraphicsBuffer> indices,
                                           std::shared_ptr<GraphicsBuffer> instances, int instanceCount,
                                           bool castShadows, bool receiveShadows, int layer) {
    if (!material || !indices || !instances || instanceCount <= 0) return;
    // Index size must be 4 bytes because drawItem draws with GL_UNSIGNED_INT, and the instance
    // count is held to what the vertex buffer contains.
    if (!(indices->target() & GraphicsBuffer::Index) || indices->stride() != 4 ||
        !(instances->target() & GraphicsBuffer::Vertex) || instanceCount > instances->count()) {
        Log::Diag("DrawProceduralInstanced: '" + indices->name + "' must be an Index buffer of 4-byte indices and '" +
                  instances->name + "' a Vertex buffer of at least " + std::to_string(instanceCount) + " elements");
        return;
    }
    Queued q;
    q.material = std::move(material);
    q.args = std::move(indices);
    q.instances = std::move(instances);
    q.bounds = bounds;
    q.topology = topology;
    // Read through q.args because indices was moved from just above. The whole index buffer is
    // drawn for each instance.
    q.vertexCount = q.args->count();
    q.instanceCount = instanceCount;
    q.castShadows = castShadows;
    q.receiveShadows = receiveShadows;
    q.layer = layer;
    _queue.push_back(std::move(q));
}

void RenderSystem::DrawProcedural(std::shared_ptr<Material> material, const Aabb& bounds, MeshTopology topology,
                                  int vertexCount, int instanceCount, bool castShadows, bool receiveShadows, int layer) {
    if (!material || vertexCount <= 0 || instanceCount <= 0) return;
    Queued q;
    q.material = std::move(material);
    q.bounds = bounds;
    q.topology = topology;
    q.vertexCount = vertexCount;
    q.instanceCount = instanceCount;
    q.castShadows = castShadows;
    q.receiveShadows = receiveShadows;
    q.layer = layer;
    _queue.push_back(std::move(q));
}

void RenderSystem::DrawMesh(std::shared_ptr<Mesh> mesh, const glm::mat4& localToWorld, std::shared_ptr<Material> material,
                            int layer, int submesh, bool castShadows, bool receiveShadows) {
    if (!mesh || !material) return;
    Queued q;
    // The world bounds are computed before mesh is moved into the entry, after which the parameter
    // is null.
    q.bounds = TransformBounds(mesh->bounds(), localToWorld);
    q.mesh = std::move(mesh);
    q.material = std::move(material);
    q.matrix = localToWorld;
    q.submesh = submesh;
    q.layer = layer;
    q.castShadows = castShadows;
    q.receiveShadows = receiveShadows;
    _queue.push_back(std::move(q));
}

// Only records the path; the capture happens in EndFrame, so several requests in one frame each
// get their file.
void RenderSystem::CaptureScreenshotAtEndOfFrame(std::string path) { _screenshots.push_back(std::move(path)); }

// --- Frame --------------------------------------------------------------------------------

void RenderSystem::PreLateUpdate(float dt) {
    // A copy: an emitter's simulation never changes the list, but game code reached from it
    // might.
    auto& systems = _gpu->simulated;
    // assign reuses the list's storage, so a steady number of emitters allocates nothing here.
    systems.assign(_particles.begin(), _particles.end());
    for (ParticleSystem* p : systems) p->Simulate(dt);
}

void RenderSystem::EndFrame() {
    for (const std::string& path : _screenshots) Screenshot::Capture(path);
    _screenshots.clear();
}

void RenderSystem::Render() {
    _stats = Stats();
    if (!GraphicsDevice::hasGL()) {
        // Draws are dropped without a GL device too, or the queue would grow with every frame.
        _queue.clear();
        return;
    }
    // Covers both the first frame and a replaced context. Release deletes nothing here, since the
    // handles are not live, and resets the sizes and capacities that Create relies on.
    if (!_gpu->live()) {
        _gpu->Release();
        _gpu->Create();
    }
    Gpu& g = *_gpu;
    // Whatever drew after the last frame (the UI) may have changed shared state: set what
    // this pass relies on.
    glFrontFace(GL_CW);
    if (GraphicsDevice::backend() == RenderBackend::GL) glEnable(GL_PROGRAM_POINT_SIZE);
    // Scissor and colour mask also limit glClear, so leaving the UI's values in place would clear
    // just part of the target.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    g.stateKnown = false;
    g.program = nullptr;

    // Particle instances once per frame: their world positions do not depend on the camera.
    g.particleData.clear();
    // RenderCamera finds each emitter's particles by counting through this same list with the same
    // active test. The two loops must skip the same emitters, or particleFirst points at another
    // emitter's particles.
    for (ParticleSystem* p : _particles) {
        if (!p->isActiveAndEnabled()) continue;
        const glm::mat4& m = p->transform().localToWorldMatrix();
        for (const ParticleSystem::Particle& q : p->particles()) {
            const float t = math::Clamp01(q.age / q.lifetime);
            const float size = q.size * math::LerpUnclamped(1.f, p->endSize, t);
            // Local particles go through the full matrix, so the emitter's scale spreads their
            // positions but does not change their size.
            const glm::vec3 pos = p->worldSpace ? glm::vec3(q.position) : glm::vec3(m * glm::vec4(glm::vec3(q.position), 1.f));
            g.particleData.push_back({glm::vec4(pos, size), glm::vec4(q.color.r, q.color.g, q.color.b, q.color.a)});
        }
    }
    _stats.particles = static_cast<int>(g.particleData.size());
    if (!g.particleData.empty()) {
        const std::size_t bytes = g.particleData.size() * sizeof(ParticleInstance);
        if (bytes > g.particleCapacity) {
            // Twice the need, so a slowly growing count does not reallocate each frame: 100
            // particles take 3200 bytes and get 6400.
            g.particleCapacity = bytes * 2;
            glBindBuffer(GL_ARRAY_BUFFER, g.particleVbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.particleCapacity), nullptr, GL_STREAM_DRAW);
        }
        glBindBuffer(GL_ARRAY_BUFFER, g.particleVbo);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), g.particleData.data());
    }

    auto& cams = g.cameras;
    // Sorting works on a copy, which leaves the registration order that mainCamera depends on
    // untouched.
    cams.assign(_cameras.begin(), _cameras.end());
    std::erase_if(cams, [](Camera* c) { return !c->isActiveAndEnabled(); });
    // Insertion sort: stable, and no scratch memory for the handful of cameras.
    for (std::size_t i = 1; i < cams.size(); ++i)
        for (std::size_t j = i; j > 0 && cams[j]->depth < cams[j - 1]->depth; --j) std::swap(cams[j], cams[j - 1]);
    const float scale = std::clamp(Quality::level().renderScale, 0.25f, 1.f);
    const int screenW = std::max(1, Screen::width()), screenH = std::max(1, Screen::height());
    g.target = 0;
    g.targetW = screenW;
    g.targetH = screenH;
    // At full scale, or with no camera, the screen's own framebuffer is the target and no
    // stretching is needed.
    if (scale < 1.f && !cams.empty()) {
        // A 1920 × 1080 screen at 0.85 gives a 1632 × 918 target. Rounding may shift the two
        // scales slightly apart, so CopySceneDepth works them out per axis.
        g.targetW = std::max(1, static_cast<int>(std::lround(static_cast<float>(screenW) * scale)));
        g.targetH = std::max(1, static_cast<int>(std::lround(static_cast<float>(screenH) * scale)));
        g.EnsureSceneTarget(g.targetW, g.targetH);
        g.target = g.sceneFbo;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, Screen::width(), Screen::height());
    if (cams.empty()) {
        // glClear obeys the depth mask, so depth writing has to be on for the depth to be cleared.
        glDepthMask(GL_TRUE);
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        g.stateKnown = false;
    }
    // Higher depths draw later and so over the lower ones. Each camera goes through the whole
    // queue, which is why it is emptied after the loop.
    for (Camera* c : cams) RenderCamera(*c);
    _queue.clear();
    // Shades go into the scene's target before it is stretched, so they darken or tint what the
    // cameras drew and not the UI.
    if (!cams.empty()) DrawShades();
    if (g.target != 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, g.target);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, g.targetW, g.targetH, 0, 0, screenW, screenH, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        // The depth follows only where it is asked for (CopySceneDepth): stretching all of
        // it cost as much as the colour.
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, Screen::width(), Screen::height());
    // Leaves no vertex array, program or scene target bound and depth writing on for whatever
    // draws next.
    glBindVertexArray(0);
    glUseProgram(0);
    glDepthMask(GL_TRUE);
    g.program = nullptr;
    g.stateKnown = false;
    GraphicsDevice::CheckErrors("the scene's render pass");
}

// Covers the target with each active shade's colour in registration order, using one material
// whose colour is set anew per shade. A shade with alpha 0 or less costs no draw.
void RenderSystem::DrawShades() {
    Gpu& g = *_gpu;
    for (SceneShade* shade : _shades) {
        if (!shade->isActiveAndEnabled() || shade->color.a <= 0.f) continue;
        if (!g.shadeMaterial) {
            // Created when the first visible shade turns up and kept afterwards, so a scene
            // without shades never loads the shader.
            g.shadeMaterial = Material::Create("SceneShade");
            if (!g.shadeMaterial->shader()) return;  // reported by the shader's load
        }
        Shader& shader = *g.shadeMaterial->shader();
        GlProgram* prog = shader.Program(0);
        if (!prog) return;
        glBindFramebuffer(GL_FRAMEBUFFER, g.target);
        glViewport(0, 0, g.targetW, g.targetH);
        g.Apply(shader.passState(0), false);
        if (g.program != prog) {
            prog->Use();
            g.program = prog;
        }
        static const int kColor = PropertyId::Of("_Color");
        g.shadeMaterial->SetColor(kColor, shade->color);
        prog->ApplyValues(g.shadeMaterial->properties());
        glBindVertexArray(g.emptyVao);
        // Three vertices without attributes; a vertex array must be bound even so, hence the empty
        // one.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++_stats.drawCalls;
    }
}

// The target stays set after Render, so this answers for the last frame drawn until the next one
// begins.
bool RenderSystem::sceneReduced() const { return _gpu->target != 0 && _gpu->live(); }

// Copies the scene's depth for a screen rectangle, rounded outwards to whole scene pixels. With a
// 960 wide scene on a 1920 wide screen, x from 101 to 200 reads scene pixels 50 to 100 and writes
// screen pixels 100 to 200.
void RenderSystem::CopySceneDepth(int x0, int y0, int x1, int y1) {
    if (!sceneReduced()) return;
    const Gpu& g = *_gpu;
    const int screenW = std::max(1, Screen::width()), screenH = std::max(1, Screen::height());
    const double sx = static_cast<double>(g.targetW) / screenW, sy = static_cast<double>(g.targetH) / screenH;
    // Whole scene pixels covering the rectangle, and where they land on the screen.
    const int s0 = std::clamp(static_cast<int>(std::floor(x0 * sx)), 0, g.targetW);
    const int s1 = std::clamp(static_cast<int>(std::ceil(x1 * sx)), 0, g.targetW);
    const int t0 = std::clamp(static_cast<int>(std::floor(y0 * sy)), 0, g.targetH);
    const int t1 = std::clamp(static_cast<int>(std::ceil(y1 * sy)), 0, g.targetH);
    // Nothing is left when the rectangle is empty or lies off the scene.
    if (s1 <= s0 || t1 <= t0) return;
    auto onScreen = [](int v, double scale) { return static_cast<int>(std::lround(v / scale)); };
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.target);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // GL allows depth to be stretched with GL_NEAREST alone.
    glBlitFramebuffer(s0, t0, s1, t1, onScreen(s0, sx), onScreen(t0, sy), onScreen(s1, sx), onScreen(t1, sy),
                      GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// One camera's whole drawing. Items are gathered first, then the shadow maps are drawn, because
// the frame block sent for the main view carries what that pass works out: the shadow matrices and
// which maps hold casters.
void RenderSystem::RenderCamera(Camera& camera) {
    Gpu& g = *_gpu;
    const glm::mat4 view = camera.worldToCameraMatrix();
    const glm::mat4 proj = camera.projectionMatrix();
    const glm::mat4 viewProj = proj * view;
    const Frustum frustum(viewProj);
    const Vec3 camPos = camera.transform().position();
    const Vec3 camFwd = camera.transform().forward();
    // Screen pixels a world length covers at a depth (perspective) or anywhere (orthographic).
    const bool ortho = proj[3][3] == 1.f;
    // proj[1][1] is 1 / tan(half the field of view), so at 60 degrees and 1080 rows one unit
    // covers about 935 pixels at depth 1. It uses the target's height, so a lower render scale
    // brings in coarse meshes nearer by.
    const float pixelsPerUnit = proj[1][1] * 0.5f * static_cast<float>(std::max(1, g.targetH));

    // Gather.
    std::vector<Item>& items = g.items;
    items.clear();
    for (MeshRenderer* r : _renderers) {
        if (!r->isActiveAndEnabled() || !camera.cullingMask.Contains(r->gameObject().layer())) continue;
        auto* filter = r->GetComponent<MeshFilter>();
        Mesh* mesh = filter ? filter->sharedMesh.get() : nullptr;
        if (!mesh) continue;
        const glm::mat4& m = r->transform().localToWorldMatrix();
        Aabb bounds = TransformBounds(mesh->bounds(), m);
        if (filter->coarseMesh && filter->coarseBelowPixels > 0.f) {
            const float depth = ortho ? 1.f : Vec3::Dot(bounds.center - camPos, camFwd);
            // The box's diagonal in pixels. The floor on the depth makes objects beside or behind
            // the camera count as huge, which keeps their full mesh.
            const float pixels = 2.f * bounds.extents.magnitude() * pixelsPerUnit / std::max(depth, 1e-3f);
            if (pixels < filter->coarseBelowPixels) {
                mesh = filter->coarseMesh.get();
                bounds = TransformBounds(mesh->bounds(), m);
            }
        }
        if (!mesh->PrepareForDraw()) continue;
        // A renderer first seen counts as still; one that moves or changes its mesh waits
        // kStillFrames before it counts again.
        MeshRenderer::Stillness& st = r->stillness;
        // Matrices are compared exactly, so the smallest movement restarts the count. A switch
        // between full and coarse mesh counts as a change of mesh as well.
        if (!st.mesh) st.frames = kStillFrames;
        else if (st.mesh != mesh || st.meshVersion != mesh->contentVersion() || st.matrix != m) st.frames = 0;
        else if (st.frames < kStillFrames) ++st.frames;
        st.mesh = mesh;
        st.meshVersion = mesh->contentVersion();
        st.matrix = m;
        const bool visible = frustum.Intersects(bounds);
        if (!visible) ++_stats.culled;
        // A renderer out of view is kept when it casts shadows, since its shadow can still fall
        // into view.
        if (!visible && !r->castShadows) continue;
        const int lastSubmesh = mesh->subMeshCount() - 1;
        for (std::size_t i = 0; i < r->sharedMaterials.size(); ++i) {
            Material* mat = r->sharedMaterials[i].get();
            if (!mat || !mat->shader()) continue;
            Item it;
            it.material = mat;
            it.shader = mat->shader().get();
            it.mesh = mesh;
            // Clamped to the last submesh: with two submeshes and three materials, the materials
            // draw submeshes 0, 1 and 1.
            it.submesh = std::min(static_cast<int>(i), lastSubmesh);
            it.matrix = m;
            it.bounds = bounds;
            it.castShadows = r->castShadows;
            it.receiveShadows = r->receiveShadows;
            it.visible = visible;
            it.still = st.frames >= kStillFrames;
            items.push_back(it);
        }
    }
    for (const Queued& q : _queue) {
        if (!q.material || !q.material->shader() || !camera.cullingMask.Contains(q.layer)) continue;
        if (q.mesh && !q.mesh->PrepareForDraw()) continue;
        Item it;
        it.material = q.material.get();
        it.shader = q.material->shader().get();
        it.mesh = q.mesh.get();
        it.submesh = q.submesh;
        it.matrix = q.matrix;
        // it.still stays false for queued draws, so they go into the shadow map drawn every frame.
        it.queued = &q;
        it.bounds = q.bounds;
        it.castShadows = q.castShadows;
        it.receiveShadows = q.receiveShadows;
        // Items out of view stay in the list for the shadow pass; the main view leaves them out
        // later.
        it.visible = frustum.Intersects(q.bounds);
        if (!it.visible) ++_stats.culled;
        items.push_back(it);
    }
    {
        int first = 0;
        // first must advance by every active emitter's count, including those the camera's mask
        // hides or that have no shader, because Render uploaded their particles too.
        for (ParticleSystem* p : _particles) {
            if (!p->isActiveAndEnabled()) continue;
            const int n = p->particleCount();
            if (n > 0 && camera.cullingMask.Contains(p->gameObject().layer())) {
                const auto& mat = p->drawMaterial();
                if (mat && mat->shader()) {
                    Item it;
                    it.material = mat.get();
                    it.shader = mat->shader().get();
                    it.particleFirst = first;
                    it.particleCount = n;
                    it.castShadows = false;
                    it.receiveShadows = false;
                    // The bounds have no extent and serve just to sort by distance; emitters are
                    // not tested against the frustum.
                    it.bounds = Aabb(p->transform().position(), Vec3::zero());
                    items.push_back(it);
                }
            }
            first += n;
        }
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Depth along the view direction, not the straight distance, and negative behind the
        // camera.
        items[i].distance = Vec3::Dot(items[i].bounds.center - camPos, camFwd);
        items[i].order = static_cast<int>(i);
    }

    // Frame values.
    FrameBlock fb{};
    fb.view = view;
    fb.projection = proj;
    fb.viewProj = viewProj;
    fb.cameraPos = glm::vec4(glm::vec3(camPos), 1.f);
    Light* light = sun();
    if (light) {
        const Vec3 d = light->direction();
        // direction() is the way the light travels; the shaders want the way towards the sun,
        // hence the minus signs.
        fb.sunDirection = glm::vec4(-d.x, -d.y, -d.z, 0.f);
        fb.sunColor = glm::vec4(light->color.r, light->color.g, light->color.b, 1.f) * light->intensity;
    } else {
        // Without a light the colour is zero, so the upward direction merely keeps the vector
        // usable for a shader that normalises it.
        fb.sunDirection = glm::vec4(0.f, 1.f, 0.f, 0.f);
        fb.sunColor = glm::vec4(0.f);
    }
    fb.ambient = glm::vec4(settings.ambientLight.r, settings.ambientLight.g, settings.ambientLight.b, 1.f);
    fb.fogColor = glm::vec4(settings.fogColor.r, settings.fogColor.g, settings.fogColor.b, settings.fogColor.a);
    fb.fogParams = glm::vec4(settings.fogStartDistance, settings.fogEndDistance, settings.fog ? 1.f : 0.f, 0.f);
    const float t = Time::time();
    fb.timeParams = glm::vec4(t, Time::deltaTime(), std::sin(t), std::cos(t));
    // The size of the target, which at a reduced render scale is smaller than the screen.
    const float w = static_cast<float>(std::max(1, g.targetW)), h = static_cast<float>(std::max(1, g.targetH));
    fb.screenParams = glm::vec4(w, h, 1.f / w, 1.f / h);

    // The lower tiers filter the shadows with one lookup a pixel rather than four.
    // (set again once the shadow pass knows whether anything that moves casts one).
    Shader::ShadowTaps taps = Quality::level().shadowTaps < 4 ? Shader::ShadowTaps::One : Shader::ShadowTaps::Four;
    const bool shadowsOn = light && light->shadows && light->shadowStrength > 0.f;

    // Draws an item, or `copies` of a run of items (their matrices at `firstInstance` of the
    // pass's instance buffer) in one instanced draw.
    auto drawItem = [&](const Item& it, int pass, bool shadowPass, int copies, std::size_t firstInstance) {
        // What takes no shadow draws without the lookups at all.
        const Shader::ShadowTaps t = it.receiveShadows && shadowsOn ? taps : Shader::ShadowTaps::None;
        // taps is captured by reference and may change after the shadow maps are drawn, so the
        // main view can pick a cheaper program than the shadow pass did for the same item.
        GlProgram* prog = copies > 1 ? it.shader->InstancedProgram(pass, t) : it.shader->Program(pass, t);
        if (!prog) return;
        g.Apply(it.shader->passState(pass), shadowPass);
        // Binding is skipped while the program stays the same; the material's values are applied
        // for each draw, since two materials can share a program.
        if (g.program != prog) {
            prog->Use();
            g.program = prog;
        }
        const PropertyBlock& props = it.material->properties();
        prog->ApplyValues(props);
        prog->ApplyTextures(props);
        prog->ApplyBuffers(props, "material", it.material->name);
        if (const int loc = prog->builtin(GlProgram::ObjectToWorld); loc >= 0)
            glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(it.matrix));
        // The inverse is worked out only when the program reads it.
        if (const int loc = prog->builtin(GlProgram::WorldToObject); loc >= 0) {
            const glm::mat4 inv = glm::inverse(it.matrix);
            glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(inv));
        }
        if (const int loc = prog->builtin(GlProgram::NormalMatrix); loc >= 0) {
            const glm::mat3 nm = NormalMatrix(it.matrix);
            glUniformMatrix3fv(loc, 1, GL_FALSE, glm::value_ptr(nm));
        }
        if (const int loc = prog->builtin(GlProgram::ReceiveShadows); loc >= 0)
            glUniform1f(loc, it.receiveShadows ? 1.f : 0.f);

        long long triangles = 0;
        if (it.particleCount > 0) {
            glBindVertexArray(g.particleVao);
            glBindBuffer(GL_ARRAY_BUFFER, g.particleVbo);
            // The emitter's first particle is reached by moving the attribute pointers, because
            // OpenGL ES 3.0 has no draw call with a base instance.
            const std::size_t first = static_cast<std::size_t>(it.particleFirst) * sizeof(ParticleInstance);
            for (GLuint loc : {5u, 6u})
                glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                                      reinterpret_cast<const void*>(first + (loc == 5 ? 0 : 16)));
            glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, it.particleCount);
            // Four strip corners make two triangles per particle.
            triangles = 2LL * it.particleCount;
        } else if (it.mesh) {
            if (copies > 1) {
                // Buffer 0 belongs to the shadow pass and 1 to the main view, the same numbers
                // that planRuns is called with.
                it.mesh->BindInstances(g.instanceVbo[shadowPass ? 0 : 1], firstInstance * sizeof(MeshInstance));
                ++_stats.instancedDraws;
            }
            it.mesh->DrawSubmesh(it.submesh, std::max(1, copies));
            triangles = static_cast<long long>(it.mesh->TriangleCount(it.submesh)) * std::max(1, copies);
        } else if (it.queued) {
            const Queued& q = *static_cast<const Queued*>(it.queued);
            glBindVertexArray(g.emptyVao);
            if (q.instances) {
                const GLuint vbo = q.instances->handle(), ibo = q.args->handle();
                // Returning here also keeps the failed draw out of the statistics.
                if (!vbo || !ibo) return;
                glBindVertexArray(g.instanceVao);
                glBindBuffer(GL_ARRAY_BUFFER, vbo);
                const int stride = q.instances->stride();
                for (int k = 0; k < 4; ++k) {
                    const auto loc = static_cast<GLuint>(kInstanceAttribute + k);
                    // Splits the stride into up to four attributes of at most four floats. A
                    // stride of 40 bytes gives 4, 4 and 2 floats and turns the fourth off, which
                    // an earlier draw with a wider stride may have left on.
                    const int floats = std::min(4, (stride - 16 * k) / 4);
                    if (floats <= 0) {
                        glDisableVertexAttribArray(loc);
                        continue;
                    }
                    glEnableVertexAttribArray(loc);
                    glVertexAttribPointer(loc, floats, GL_FLOAT, GL_FALSE, stride,
                                          reinterpret_cast<const void*>(static_cast<std::uintptr_t>(16 * k)));
                    glVertexAttribDivisor(loc, 1);
                }
                // The index buffer binding is part of the vertex array, so instanceVao has to be
                // bound before it.
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
                glDrawElementsInstanced(ModeOf(q.topology), q.vertexCount, GL_UNSIGNED_INT, nullptr, q.instanceCount);
            } else if (q.indirect) {
                if (!q.args->IsValid()) return;
                q.args->BindIndirect();
                glDrawArraysIndirect(ModeOf(q.topology), reinterpret_cast<const void*>(static_cast<std::uintptr_t>(q.argsOffset)));
                // The counts exist only in the GPU's buffer, and reading them back can make the
                // CPU wait, so it is done on request. The first two values are the vertex and
                // instance counts.
                if (countIndirectTriangles && q.topology == MeshTopology::Triangles) {
                    std::int32_t args[2] = {0, 0};
                    glGetBufferSubData(GL_DRAW_INDIRECT_BUFFER, q.argsOffset, sizeof(args), args);
                    triangles = static_cast<long long>(std::max(0, args[0]) / 3) * std::max(0, args[1]);
                }
                glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
            } else {
                glDrawArraysInstanced(ModeOf(q.topology), 0, q.vertexCount, q.instanceCount);
                if (q.topology == MeshTopology::Triangles) triangles = static_cast<long long>(q.vertexCount / 3) * q.instanceCount;
            }
        }
        if (shadowPass) {
            ++_stats.shadowDrawCalls;
            _stats.shadowTriangles += triangles;
        } else {
            ++_stats.drawCalls;
            _stats.triangles += triangles;
        }
    };

    // Splits a pass's list into runs of items that one instanced draw can carry, and writes
    // the copies' matrices of the runs longer than one into the pass's instance buffer.
    auto planRuns = [&](const std::vector<const Item*>& list, int bufferIndex) {
        auto sameDraw = [](const Item& a, const Item& b) {
            // Queued draws and particles always stand alone. The world matrix is not compared,
            // because it is what the copies may differ in.
            return a.mesh && b.mesh == a.mesh && !a.queued && !b.queued && a.particleCount == 0 && b.particleCount == 0 &&
                   a.material == b.material && a.submesh == b.submesh && a.receiveShadows == b.receiveShadows;
        };
        g.runs.clear();
        g.instances.clear();
        for (std::size_t i = 0; i < list.size();) {
            std::size_t j = i + 1;
            if (instancing)
                while (j < list.size() && sameDraw(*list[i], *list[j])) ++j;
            // Sorted items A A A B give the runs [0, 3) and [3, 4). Just the first writes instance
            // matrices, so firstInstance is of use only for runs longer than one.
            Gpu::Run run{i, j, g.instances.size()};
            if (j - i > 1)
                for (std::size_t k = i; k < j; ++k) {
                    const glm::mat4& m = list[k]->matrix;
                    const glm::mat3 n = NormalMatrix(m);
                    g.instances.push_back({m, {glm::vec4(n[0], 0.f), glm::vec4(n[1], 0.f), glm::vec4(n[2], 0.f)}});
                }
            g.runs.push_back(run);
            i = j;
        }
        if (g.instances.empty()) return;
        const std::size_t bytes = g.instances.size() * sizeof(MeshInstance);
        std::size_t& capacity = g.instanceCapacity[bufferIndex];
        glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo[bufferIndex]);
        if (bytes > capacity) {
            // Half as much again as needed: 100 copies take 11,200 bytes and get room for 16,800.
            capacity = bytes + bytes / 2;
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), g.instances.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    };
    // Draws a planned list: each run's passes, one draw per pass for the whole run where the
    // pass has an instanced program, else copy by copy.
    auto drawRuns = [&](const std::vector<const Item*>& list, bool shadowPass) {
        for (const Gpu::Run& run : g.runs) {
            // The run's items share material and mesh, so the first one answers for the pass list
            // and the enabled passes of the whole run.
            const Item& first = *list[run.begin];
            const int copies = static_cast<int>(run.end - run.begin);
            for (int pass = 0; pass < first.shader->passCount(); ++pass) {
                const std::string& name = first.shader->passName(pass);
                // The pass name alone separates the two uses: the shadow pass draws passes called
                // ShadowCaster, the main view draws the others.
                if ((name == "ShadowCaster") != shadowPass || !first.material->GetShaderPassEnabled(name)) continue;
                GlProgram* single = copies > 1 ? first.shader->Program(pass) : nullptr;
                // Instance data hold the world and normal matrices but not the inverse, so a pass
                // that reads WorldToObject falls back to copy by copy.
                if (copies > 1 && single && single->builtin(GlProgram::WorldToObject) < 0 &&
                    first.shader->InstancedProgram(pass)) {
                    drawItem(first, pass, shadowPass, copies, run.firstInstance);
                    continue;
                }
                for (std::size_t k = run.begin; k < run.end; ++k) drawItem(*list[k], pass, shadowPass, 1, 0);
            }
        }
    };
    // Opaque draws by the materials' order, then shader, material and mesh, to change programs
    // and values as seldom as possible and to put the copies of a mesh side by side.
    auto byState = [](const Item* a, const Item* b) {
        if (a->material->drawOrder != b->material->drawOrder) return a->material->drawOrder < b->material->drawOrder;
        // Pointers are compared just to bring equal ones together; which shader comes first has no
        // meaning. The gathering order at the end settles ties, so equal states keep a fixed
        // order.
        if (a->shader != b->shader) return a->shader < b->shader;
        if (a->material != b->material) return a->material < b->material;
        if (a->mesh != b->mesh) return a->mesh < b->mesh;
        if (a->submesh != b->submesh) return a->submesh < b->submesh;
        if (a->receiveShadows != b->receiveShadows) return a->receiveShadows < b->receiveShadows;
        return a->order < b->order;
    };

    // Shadow map.
    if (shadowsOn) {
        // The quality tier may ask for a smaller map than the light's.
        const int cap = Quality::level().shadowResolution;
        // A light's 2048 under a cap of 512 gives 512; a cap of 0 leaves the light's own size.
        const int size = std::clamp(cap > 0 ? std::min(light->shadowResolution, cap) : light->shadowResolution, 64, 8192);
        g.EnsureShadowMap(size);
        // A sphere around the part of the view that receives shadows, seen along the light.
        const float reach = std::min(light->shadowDistance, camera.farClipPlane);
        // The far plane is kept at least 0.01 beyond the near one, or a very short shadow distance
        // would give a projection that cannot be inverted.
        const glm::mat4 sliceProj =
            glm::perspective(glm::radians(camera.fieldOfView), camera.aspect(), camera.nearClipPlane, std::max(reach, camera.nearClipPlane + 0.01f));
        const glm::mat4 inv = glm::inverse(sliceProj * view);
        glm::vec3 corners[8];
        glm::vec3 center(0.f);
        for (int i = 0; i < 8; ++i) {
            // The three low bits of i choose the sides of the clip cube: i = 5 is (1, -1, 1).
            // Dividing by w below brings the corner back to world space.
            const glm::vec4 ndc((i & 1) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f, (i & 4) ? 1.f : -1.f, 1.f);
            const glm::vec4 p = inv * ndc;
            corners[i] = glm::vec3(p) / p.w;
            center += corners[i] / 8.f;
        }
        float radius = 0.f;
        for (const glm::vec3& c : corners) radius = std::max(radius, glm::length(c - center));
        // Rounded up to a sixteenth of a unit, so that rounding noise from frame to frame does not
        // change the texel size: 10.03 becomes 10.0625.
        radius = std::ceil(radius * 16.f) / 16.f;
        const glm::vec3 dir = glm::normalize(glm::vec3(light->direction()));
        // lookAt needs an up vector that is not parallel to the view, so a light shining almost
        // straight down or up uses z instead of y.
        const glm::vec3 up = std::fabs(dir.y) > 0.99f ? glm::vec3(0.f, 0.f, 1.f) : glm::vec3(0.f, 1.f, 0.f);
        // Rotation alone, seen from the world's origin. The camera's position enters through the
        // box's edges, which lets the centre be snapped on a grid that stays put in the world.
        const glm::mat4 lightRot = glm::lookAt(glm::vec3(0.f), dir, up);
        glm::vec3 lc = glm::vec3(lightRot * glm::vec4(center, 1.f));
        // Snapped to whole texels so the shadow edges do not crawl as the camera moves.
        const float texel = 2.f * radius / static_cast<float>(size);
        // With a radius of 32 and a 1024 map a texel is 0.0625 units, and the centre moves in
        // steps of that.
        lc.x = std::floor(lc.x / texel) * texel;
        lc.y = std::floor(lc.y / texel) * texel;
        const float back = radius * 3.f;  // casters between the light and the receivers
        // Light space looks along -z, so a larger z is nearer the light. With centre z 5 and
        // radius 10 the box runs from -35 to 5, reaching three radii towards the light and one
        // away from it.
        const glm::mat4 lightProj = glm::ortho(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius, -(lc.z + back), -(lc.z - radius));
        const glm::mat4 lightVP = lightProj * lightRot;
        // Maps clip space from -1..1 to 0..1, the range of texture coordinates and stored depth.
        const glm::mat4 bias = glm::translate(glm::mat4(1.f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.f), glm::vec3(0.5f));
        fb.shadowMatrix = bias * lightVP;
        fb.shadowParams = glm::vec4(1.f, light->shadowStrength, light->shadowBias, 1.f / static_cast<float>(size));

        // The static casters' map covers a larger sphere whose centre moves in steps, so it
        // stays valid while the view wanders inside it; its texels are as fine as the other's.
        const float stillRadius = radius * 1.4f;
        const int stillSize = std::clamp(static_cast<int>(std::lround(static_cast<float>(size) * 1.4f)), 64, 8192);
        g.EnsureStaticMap(stillSize);
        const float step = radius * 0.25f;
        glm::vec3 sc = glm::vec3(lightRot * glm::vec4(center, 1.f));
        // With a radius of 20 the step is 5: a centre at 13 snaps to 10, and the box from -18 to
        // 38 still holds the sphere from -7 to 33. The spare 0.4 radius must stay larger than the
        // 0.25 step.
        sc = glm::floor(sc / step) * step;
        const glm::mat4 stillProj = glm::ortho(sc.x - stillRadius, sc.x + stillRadius, sc.y - stillRadius, sc.y + stillRadius,
                                               -(sc.z + stillRadius * 3.f), -(sc.z - stillRadius));
        const glm::mat4 stillVP = stillProj * lightRot;
        fb.staticShadowMatrix = bias * stillVP;

        // Casters split by whether they keep still; the static ones make up the map's key. A
        // tier may leave what moves without a shadow.
        const bool movingShadows = Quality::level().movingShadows;
        const Frustum lightFrustum(lightVP), stillFrustum(stillVP);
        std::vector<const Item*>& casters = g.casters;
        std::vector<const Item*>& still = g.stillCasters;
        casters.clear();
        still.clear();
        std::uint64_t key = 1469598103934665603ull;
        auto mix = [&key](const void* data, std::size_t bytes) {
            // Each byte is mixed in by xor and multiplication, so the order of the casters counts
            // as well as their values.
            const auto* p = static_cast<const unsigned char*>(data);
            for (std::size_t i = 0; i < bytes; ++i) key = (key ^ p[i]) * 1099511628211ull;
        };
        // The matrix stands for both the light's direction and the region covered.
        mix(&stillVP, sizeof(stillVP));
        mix(&stillSize, sizeof(stillSize));
        for (const Item& it : items) {
            if (!it.castShadows || it.particleCount > 0) continue;
            const int pass = it.shader->FindPass("ShadowCaster");
            // Without an enabled ShadowCaster pass the item would draw nothing, so it stays out of
            // the lists and the key.
            if (pass < 0 || !it.material->GetShaderPassEnabled("ShadowCaster")) continue;
            // A still caster that starts to move leaves the key, which redraws the static map
            // without it; once it has rested for kStillFrames it comes back, with one more redraw.
            if (it.still) {
                // Still casters outside the region are not mixed in, so changes to them cause no
                // redraw.
                if (!stillFrustum.Intersects(it.bounds)) continue;
                still.push_back(&it);
                // Still items come from renderers alone, so mesh is not null here. The version
                // notices a mesh edited in place, whose address stays the same.
                const std::uint32_t version = it.mesh->contentVersion();
                const void* ids[2] = {it.mesh, it.material};
                mix(ids, sizeof(ids));
                mix(&version, sizeof(version));
                mix(&it.submesh, sizeof(it.submesh));
                mix(&it.matrix, sizeof(it.matrix));
            } else if (movingShadows && lightFrustum.Intersects(it.bounds)) {
                casters.push_back(&it);
            }
        }

        auto drawMap = [&](GLuint fbo, GLuint ubo, int mapSize, const glm::mat4& proj, const glm::mat4& vp,
                           std::vector<const Item*>& list) {
            // Starts from the camera's block so that time, sun and fog agree, then swaps in the
            // light's view. Each map has its own uniform buffer, so one upload does not overwrite
            // values an earlier draw may still be reading.
            FrameBlock sb = fb;
            sb.view = lightRot;
            sb.projection = proj;
            sb.viewProj = vp;
            sb.cameraPos = glm::vec4(center - dir * back, 1.f);
            glBindBuffer(GL_UNIFORM_BUFFER, ubo);
            glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(FrameBlock), &sb);
            glBindBufferBase(GL_UNIFORM_BUFFER, GlProgram::kFrameBlockBinding, ubo);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glViewport(0, 0, mapSize, mapSize);
            glEnable(GL_DEPTH_TEST);
            glDepthMask(GL_TRUE);
            // The depth mask was just set outside Apply, which the clear below needs, so the
            // remembered state no longer holds.
            g.stateKnown = false;
            glClear(GL_DEPTH_BUFFER_BIT);
            glEnable(GL_POLYGON_OFFSET_FILL);
            // Pushes the stored depths slightly away from the light, so that lit surfaces do not
            // shadow themselves in stripes.
            glPolygonOffset(1.5f, 3.f);
            std::sort(list.begin(), list.end(), byState);
            planRuns(list, 0);
            drawRuns(list, true);
            glDisable(GL_POLYGON_OFFSET_FILL);
        };
        // An empty caster list is drawn too when the key changes, which clears the shadows of
        // casters that have gone.
        if (!g.staticValid || key != g.staticKey) {
            drawMap(g.staticFbo, g.staticUbo, stillSize, stillProj, stillVP, still);
            g.staticKey = key;
            g.staticValid = true;
            ++_staticShadowRedraws;
        }
        // The every-frame map holds only the casters that move, and is skipped without any.
        if (!casters.empty()) drawMap(g.shadowFbo, g.shadowUbo, size, lightProj, lightVP, casters);
        // When nothing moves, the every-frame map keeps its old contents. The third value tells
        // the shaders to leave it out, as the first does for the static map.
        fb.staticShadowParams = glm::vec4(still.empty() ? 0.f : 1.f, 1.f / static_cast<float>(stillSize),
                                          casters.empty() ? 0.f : 1.f, 0.f);
        // Nothing in the every-frame map: one lookup a pixel, in the still casters' map.
        if (casters.empty() && taps == Shader::ShadowTaps::One) taps = Shader::ShadowTaps::OneStill;
    } else {
        // Zero in the first component of both parameter vectors turns the lookups off; identity
        // matrices keep the block defined.
        fb.shadowParams = glm::vec4(0.f);
        fb.shadowMatrix = glm::mat4(1.f);
        fb.staticShadowMatrix = glm::mat4(1.f);
        fb.staticShadowParams = glm::vec4(0.f);
    }

    // Main view.
    glBindBuffer(GL_UNIFORM_BUFFER, g.frameUbo);
    // Sent only now, because the shadow pass has just filled in the matrices and parameters. The
    // binding must be set again too, since the map draws put their own buffers there.
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(FrameBlock), &fb);
    glBindBufferBase(GL_UNIFORM_BUFFER, GlProgram::kFrameBlockBinding, g.frameUbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g.target);
    glViewport(0, 0, g.targetW, g.targetH);
    glEnable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE0 + GlProgram::kShadowUnit);
    glBindTexture(GL_TEXTURE_2D, g.shadowTex);
    glActiveTexture(GL_TEXTURE0 + GlProgram::kStaticShadowUnit);
    glBindTexture(GL_TEXTURE_2D, g.staticTex);
    // Nothing keeps colour and depth from the cameras before, SolidColor clears both, and any
    // other setting clears the depth alone, for a camera drawn on top.
    if (camera.clearFlags != Camera::ClearFlags::Nothing) {
        glDepthMask(GL_TRUE);
        g.stateKnown = false;
        GLbitfield bits = GL_DEPTH_BUFFER_BIT;
        if (camera.clearFlags == Camera::ClearFlags::SolidColor) {
            const Rgba& c = camera.backgroundColor;
            glClearColor(c.r, c.g, c.b, c.a);
            bits |= GL_COLOR_BUFFER_BIT;
        }
        glClear(bits);
    }

    std::vector<const Item*>& opaque = g.opaque;
    std::vector<const Item*>& transparent = g.transparent;
    opaque.clear();
    transparent.clear();
    for (const Item& it : items) {
        // Drops the items that were gathered just for their shadows.
        if (!it.visible) continue;
        (it.material->transparent() || it.particleCount > 0 ? transparent : opaque).push_back(&it);
    }
    // Transparent far to near.
    std::sort(opaque.begin(), opaque.end(), byState);
    std::sort(transparent.begin(), transparent.end(), [](const Item* a, const Item* b) {
        // Blending needs what lies behind to be drawn first. Equal distances fall back to the
        // gathering order, so overlapping items do not swap places between frames.
        if (a->distance != b->distance) return a->distance > b->distance;
        return a->order < b->order;
    });
    // One list, so that one upload holds every run's copies (a material is either opaque or
    // transparent, so no run spans the two).
    opaque.insert(opaque.end(), transparent.begin(), transparent.end());
    // Copies in the transparent part join a run only where they are neighbours after the distance
    // sort, so instancing does not disturb the far to near order.
    planRuns(opaque, 1);
    drawRuns(opaque, false);
}

} // namespace meadow
