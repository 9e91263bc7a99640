/*
 * Makes the GPU resources for grass blades and draws them, by a compute dispatch and an indirect
 * draw or, on GL without compute, by one instanced draw of points culled on the CPU.
 * CreateResources picks the path and has to succeed before the upload, input and draw methods,
 * which rely on its buffers and shader copies. In a frame the counters are reset and the inputs
 * sent, through ForInputs to whichever side builds the blades, before DispatchAndDraw. The
 * instanced path sorts its points into tiles once, and GatherVisible packs the visible ones again
 * for each draw.
 */
#include "src/grass/BladeRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/Camera.h"
#include "engine/render/ComputeShader.h"
#include "engine/render/Graphics.h"
#include "engine/render/GraphicsBuffer.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Material.h"
#include "engine/render/PropertyId.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"

namespace meadow {
namespace {
// Ids looked up once: the frame sets about twenty values and should not hash their names.
struct Ids {
    int localToWorld = PropertyId::Of("_LocalToWorld");
    int time = PropertyId::Of("_Time");
    int cameraPosition = PropertyId::Of("_CameraPositionWS");
    int upperLeft = PropertyId::Of("_UpperLeft");
    int upperRight = PropertyId::Of("_UpperRight");
    int lowerRight = PropertyId::Of("_LowerRight");
    int lowerLeft = PropertyId::Of("_LowerLeft");
    int footprintValid = PropertyId::Of("_FootprintValid");
    int grassHeight = PropertyId::Of("_GrassHeight");
    int grassWidth = PropertyId::Of("_GrassWidth");
    int grassRandomHeight = PropertyId::Of("_GrassRandomHeight");
    int windSpeed = PropertyId::Of("_WindSpeed");
    int windStrength = PropertyId::Of("_WindStrength");
    int interactorRadius = PropertyId::Of("_InteractorRadius");
    int interactorStrength = PropertyId::Of("_InteractorStrength");
    int bladeRadius = PropertyId::Of("_BladeRadius");
    int bladeForward = PropertyId::Of("_BladeForward");
    int bladeCurve = PropertyId::Of("_BladeCurve");
    int segmentsPerBlade = PropertyId::Of("_SegmentsPerBlade");
    int numSource = PropertyId::Of("_NumSourceVertices");
    int maxBlades = PropertyId::Of("_MaxBladesPerVertex");
    int maxSegments = PropertyId::Of("_MaxSegmentsPerBlade");
    int fogStart = PropertyId::Of("_FogStartDistance");
    int fogEnd = PropertyId::Of("_FogEndDistance");
};
// Built at the first call and kept, so the names are not looked up during static initialisation on
// this function's account.
const Ids& Id() {
    static const Ids ids;
    return ids;
}
glm::vec4 Point(Vec3 p) { return {p.x, p.y, p.z, 0.f}; }

// Points lowered this far are grazed and hidden until they grow back.
constexpr float kHiddenBelow = -5.f;

// Tests a box against the six clip planes, taken as sums and differences of the matrix rows; glm
// stores columns, hence m[column][row]. The planes face inwards and are in the space the matrix
// maps from. With an identity matrix the left plane is (1, 0, 0, 1): a box of half size 1 at x =
// -3 gives -3 + 1 + 1 = -1 and is out. The test errs towards keeping: a box near a corner of the
// view may pass though it is not visible.
bool InFrustum(const glm::mat4& m, const Aabb& b) {
    const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    for (const glm::vec4& p : {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2}) {
        // The box's half size measured along the plane normal. The planes need no normalising,
        // since this and the distance below scale alike and the sign alone counts.
        const float r = b.extents.x * std::fabs(p.x) + b.extents.y * std::fabs(p.y) + b.extents.z * std::fabs(p.z);
        if (p.x * b.center.x + p.y * b.center.y + p.z * b.center.z + p.w + r < 0.f) return false;
    }
    return true;
}
}  // namespace

// The one place that chooses who receives an input. fn is compiled for both types, so it can call
// just those setters that Material and ComputeShader share, with the same arguments. _instanced
// has to be settled first.
template <class Fn>
void BladeRenderer::ForInputs(Fn&& fn) {
    if (_instanced) fn(*m_InstantiatedMaterial);
    else fn(*m_InstantiatedComputeShader);
}

// Gives derived renderers a way to send their own inputs along the same path, as ForInputs is
// private.
void BladeRenderer::SetInputInt(int id, int value) {
    ForInputs([&](auto& t) { t.SetInt(id, value); });
}

// Each level but the last gives a quad of two triangles, and the tip closes the blade with one.
// For one blade of 2 segments the vertices are 0 to 4 and the list is 0 1 2, 1 3 2, then the tip 2
// 3 4; a second blade starts at vertex 5. Counts below 1 are taken as 1.
std::vector<std::uint32_t> BladeRenderer::BladeIndices(int blades, int segments) {
    std::vector<std::uint32_t> out;
    const auto s = static_cast<std::uint32_t>(std::max(1, segments));
    const std::uint32_t perBlade = 2 * s + 1;
    for (std::uint32_t b = 0; b < static_cast<std::uint32_t>(std::max(1, blades)); ++b) {
        const std::uint32_t o = b * perBlade;
        for (std::uint32_t k = 0; k + 1 < s; ++k) {
            const std::uint32_t l = o + 2 * k, r = l + 1, l1 = l + 2, r1 = l + 3;
            out.insert(out.end(), {l, r, l1, r, r1, l1});
        }
        out.insert(out.end(), {o + 2 * (s - 1), o + 2 * (s - 1) + 1, o + 2 * s});
    }
    return out;
}

// May be null when no camera was given and there is no main one; the callers test for that.
Camera* BladeRenderer::ViewCamera() const { return m_MainCamera ? m_MainCamera.get() : Camera::main(); }

// The flag is set at the start, and a failure goes through ReleaseResources, which clears it
// again, so after the call initialized() agrees with the returned value.
bool BladeRenderer::CreateResources(const ComputeShader& kernel, const Material& material, int count, int sourceStride,
                                    int drawStride, std::span<const std::byte> source, const Aabb& meshBounds) {
    m_Initialized = true;
    m_InstantiatedComputeShader = ComputeShader::Instantiate(kernel);
    m_InstantiatedMaterial = Material::Instantiate(material);
    // Settled before the first ForInputs call below, which would otherwise send the counts to the
    // wrong side.
    _instanced = GraphicsDevice::hasGL() && !GraphicsDevice::supportsCompute();
    ComputeShader& cs = *m_InstantiatedComputeShader;
    Material& mat = *m_InstantiatedMaterial;

    const int blades = std::max(1, m_AllowedBladesPerVertex);
    const int segments = std::max(1, m_AllowedSegmentsPerBlade);

    m_SourceVertBuffer = GraphicsBuffer::Create(GraphicsBuffer::Structured, count, sourceStride);
    m_SourceVertBuffer->name = "_SourceVertices";
    m_SourceVertBuffer->SetData(source.data(), source.size());
    // Room for the worst case, counted in triangles: a blade of s segments has 2s - 1 of them, so
    // 5 segments give 9 and 4 blades a point give 36 per point.
    m_DrawBuffer = GraphicsBuffer::Create(GraphicsBuffer::Append, blades * count * (2 * segments - 1), drawStride);
    m_DrawBuffer->name = "_DrawTriangles";
    m_ArgsBuffer = GraphicsBuffer::Create(GraphicsBuffer::IndirectArguments, 1, INDIRECT_ARGS_STRIDE);
    m_ArgsBuffer->name = "_IndirectArgsBuffer";
    // Asked for by HasKernel first, so that a missing entry point becomes -1 and takes the failure
    // branch below.
    m_IdGrassKernel = cs.HasKernel("Main") ? cs.FindKernel("Main") : -1;
    // Draw nothing rather than dispatch into buffers that do not exist.
    if (m_IdGrassKernel < 0 || !m_SourceVertBuffer->IsValid() || !m_DrawBuffer->IsValid() || !m_ArgsBuffer->IsValid()) {
        ReleaseResources();
        return false;
    }
    m_DrawBuffer->SetCounterValue(0);

    cs.SetBuffer(m_IdGrassKernel, "_SourceVertices", m_SourceVertBuffer);
    cs.SetBuffer(m_IdGrassKernel, "_DrawTriangles", m_DrawBuffer);
    cs.SetBuffer(m_IdGrassKernel, "_IndirectArgsBuffer", m_ArgsBuffer);
    // The point count and the segment maximum are sent here and not again by the frame methods, so
    // later uploads must keep the same number of points. The blade maximum is a starting value
    // that SetBladeInputs replaces with the clamped bladesPerPoint.
    ForInputs([&](auto& t) {
        t.SetInt(Id().numSource, count);
        t.SetInt(Id().maxBlades, blades);
        t.SetInt(Id().maxSegments, segments);
    });

    mat.SetBuffer("_DrawTriangles", m_DrawBuffer);
    mat.SetShaderPassEnabled("ShadowCaster", castShadow);
    // Without the override the copy keeps the colours of the material it was made from.
    if (overrideMaterial) {
        mat.SetColor("_TopColor", topColor);
        mat.SetColor("_BaseColor", baseColor);
        mat.SetFloat("_AmbientStrength", ambientStrength);
    }

    std::uint32_t x = 0, y = 0, z = 0;
    cs.GetKernelThreadGroupSizes(m_IdGrassKernel, x, y, z);
    // Rounded up so that the last, partly filled group still runs: 130 points in groups of 64 need
    // 3 groups. A group size of 0 gives no groups instead of a division by zero.
    m_DispatchSize = x > 0 ? static_cast<int>(std::ceil(static_cast<double>(count) / static_cast<double>(x))) : 0;

    // The extents grow by half the larger of blade height and width on all axes: with the default
    // sizes, max(1 + 0.25, 0.06) / 2 = 0.625. This is worked out once, so after a change of blade
    // size the resources must be made again for the bounds to follow.
    const float grow = std::max(grassHeight + grassRandomHeight, grassWidth);
    m_LocalBounds = Aabb(meshBounds.center, meshBounds.extents + Vec3(grow, grow, grow) * 0.5f);
    if (_instanced) CreateInstancing(source, sourceStride);
    return true;
}

// Keeps a CPU copy of the source and sorts the points into tiles, so that GatherVisible can drop
// whole tiles before it looks at points. It needs m_SourceVertBuffer made, at least one point, and
// source elements that begin with the x, y and z of the position as floats.
void BladeRenderer::CreateInstancing(std::span<const std::byte> source, int sourceStride) {
    const int count = m_SourceVertBuffer->count();
    _sourceFloats = sourceStride / 4;
    // One float is added for the point's index and the sum rounded up to a multiple of four: 10
    // source floats become (10 + 1 + 3) / 4 * 4 = 12.
    _instanceFloats = (_sourceFloats + 1 + 3) / 4 * 4;
    _source.assign(static_cast<std::size_t>(count) * static_cast<std::size_t>(_sourceFloats), 0.f);
    std::memcpy(_source.data(), source.data(), std::min(source.size(), _source.size() * sizeof(float)));
    _instances.assign(static_cast<std::size_t>(count) * static_cast<std::size_t>(_instanceFloats), 0.f);
    m_InstanceBuffer = GraphicsBuffer::Create(GraphicsBuffer::Vertex, count, _instanceFloats * 4);
    m_InstanceBuffer->name = "_GrassPoints";
    // No clamped segment count is 0, so the next DispatchAndDraw is bound to build the index list.
    // That matters after a release, which drops the index buffer but leaves the remembered counts.
    _indexSegments = 0;

    // Tiles of kChunkSize on the ground, each bounded in x and z by its points and in y by the
    // ones in sight and the ground a hidden point grows back to, grown by what a blade reaches.
    const float reach = grassHeight + grassRandomHeight;
    // How far a blade may stand out sideways from its point: with the defaults, 0.3 + 1.25 * (0.38
    // + 0.2) + 0.06 = 1.085.
    const float side = 0.5f * bladeRadius + reach * (std::fabs(bladeForwardAmount) + 4.f * windStrength) + grassWidth;
    auto point = [&](int i) { return &_source[static_cast<std::size_t>(i) * static_cast<std::size_t>(_sourceFloats)]; };
    float minX = point(0)[0], minZ = point(0)[2], maxX = minX, maxZ = minZ;
    for (int i = 1; i < count; ++i) {
        minX = std::min(minX, point(i)[0]);
        maxX = std::max(maxX, point(i)[0]);
        minZ = std::min(minZ, point(i)[2]);
        maxZ = std::max(maxZ, point(i)[2]);
    }
    // Sparse points over a wide area get larger tiles: never many more tiles than points.
    float tile = kChunkSize;
    // Doubles the tile until the estimated number of tiles is within the number of points, or 64
    // if there are fewer. For 100 points over 200 by 200 the estimates are 2601, 676, 182 and 53,
    // so the tile ends at 32. The estimate sinks towards 1, which ends the loop.
    while (((maxX - minX) / tile + 1.f) * ((maxZ - minZ) / tile + 1.f) > static_cast<float>(std::max(count, 64)))
        tile *= 2.f;
    const int columns = std::max(1, static_cast<int>((maxX - minX) / tile) + 1);
    const int rows = std::max(1, static_cast<int>((maxZ - minZ) / tile) + 1);
    auto tileOf = [&](int i) {
        const int cx = std::clamp(static_cast<int>((point(i)[0] - minX) / tile), 0, columns - 1);
        const int cz = std::clamp(static_cast<int>((point(i)[2] - minZ) / tile), 0, rows - 1);
        return cz * columns + cx;
    };
    // A counting sort of the points by tile, in source order within a tile.
    std::vector<int> starts(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) + 1, 0);
    // Counted one place to the right, so that after the running sum starts[t] is the first slot of
    // tile t and starts[t + 1] its end: counts 2, 0, 3 become 0, 2, 2, 5.
    for (int i = 0; i < count; ++i) ++starts[static_cast<std::size_t>(tileOf(i)) + 1];
    for (std::size_t t = 1; t < starts.size(); ++t) starts[t] += starts[t - 1];
    _chunkPoints.assign(static_cast<std::size_t>(count), 0);
    // A separate cursor for each tile, since starts is still needed for the chunks below.
    std::vector<int> fill(starts.begin(), starts.end() - 1);
    for (int i = 0; i < count; ++i) _chunkPoints[static_cast<std::size_t>(fill[static_cast<std::size_t>(tileOf(i))]++)] = i;
    _chunks.clear();
    for (std::size_t t = 0; t + 1 < starts.size(); ++t) {
        Chunk c;
        c.first = starts[t];
        c.count = starts[t + 1] - starts[t];
        // Empty tiles make no chunk, so the box below is seeded from a real point.
        if (c.count == 0) continue;
        glm::vec3 lo(0.f), hi(0.f);
        for (int k = 0; k < c.count; ++k) {
            const float* p = point(_chunkPoints[static_cast<std::size_t>(c.first + k)]);
            // A hidden point is counted at height 0 rather than at its lowered y, which would
            // stretch the box far below the ground. The line after the maximum lets a point that
            // is in sight below 0 pull the box down to itself.
            const glm::vec3 q(p[0], std::max(p[1], 0.f), p[2]);
            if (k == 0) lo = hi = glm::vec3(q.x, 0.f, q.z);
            lo = glm::min(lo, q);
            hi = glm::max(hi, q);
            if (p[1] > kHiddenBelow) lo.y = std::min(lo.y, p[1]);
        }
        lo -= glm::vec3(side, 0.f, side);
        hi += glm::vec3(side, reach, side);
        c.bounds = Aabb(Vec3((lo + hi) * 0.5f), Vec3((hi - lo) * 0.5f));
        _chunks.push_back(c);
    }
}

// Packs the instances of this frame from the start of _instances and counts them in _drawnPoints.
// The count is cleared first, so that a missing camera or a field out of view leaves nothing to
// draw instead of the last frame's points.
void BladeRenderer::GatherVisible(const Aabb& worldBounds) {
    _drawnPoints = 0;
    const Camera* camera = ViewCamera();
    if (!camera) return;
    // Maps from world space, so the boxes tested against it have to be in world space too.
    const glm::mat4 viewProj = camera->projectionMatrix() * camera->worldToCameraMatrix();
    if (!InFrustum(viewProj, worldBounds)) return;
    const glm::mat4& toWorld = transform().localToWorldMatrix();
    const Vec3 eye = camera->transform().position();
    const float far = maxFadeDistance;
    const std::size_t sf = static_cast<std::size_t>(_sourceFloats), inf = static_cast<std::size_t>(_instanceFloats);
    float* out = _instances.data();
    for (const Chunk& c : _chunks) {
        const Aabb w = RenderSystem::TransformBounds(c.bounds, toWorld);
        // Beyond the fade distance nothing grows: the box's nearest point decides.
        const Vec3 d(std::max(0.f, std::fabs(eye.x - w.center.x) - w.extents.x),
                     std::max(0.f, std::fabs(eye.y - w.center.y) - w.extents.y),
                     std::max(0.f, std::fabs(eye.z - w.center.z) - w.extents.z));
        // Squared distances spare the root. With the default fade of 60, a tile whose nearest
        // point is 59 away is kept and one at exactly 60 is dropped.
        if (d.x * d.x + d.y * d.y + d.z * d.z >= far * far || !InFrustum(viewProj, w)) continue;
        for (int k = c.first; k < c.first + c.count; ++k) {
            const int i = _chunkPoints[static_cast<std::size_t>(k)];
            const float* p = &_source[static_cast<std::size_t>(i) * sf];
            if (p[1] < kHiddenBelow) continue;
            std::memcpy(out, p, sf * sizeof(float));
            // The inner k counts floats and hides the outer k, which counts points. The padding is
            // cleared because _instances still holds what earlier frames packed there.
            for (std::size_t k = sf; k < inf; ++k) out[k] = 0.f;
            // The point's own index, not its slot in this draw: the slot changes as tiles enter
            // and leave the view, and a blade seeded by it would change shape. A float holds whole
            // numbers exactly up to 16777216.
            out[inf - 1] = static_cast<float>(i);
            out += inf;
            ++_drawnPoints;
        }
    }
    if (_drawnPoints > 0) m_InstanceBuffer->SetData(_instances.data(), static_cast<std::size_t>(_drawnPoints) * inf * sizeof(float));
}

// Copes with resources that are partly made or already gone, which CreateResources needs when it
// fails halfway.
void BladeRenderer::ReleaseResources() {
    m_InstantiatedComputeShader.reset();
    m_InstantiatedMaterial.reset();
    for (std::shared_ptr<GraphicsBuffer>* b : {&m_SourceVertBuffer, &m_DrawBuffer, &m_ArgsBuffer, &m_InstanceBuffer, &m_IndexBuffer}) {
        if (*b) (*b)->Release();
        b->reset();
    }
    m_Initialized = false;
    _instanced = false;
    _drawnPoints = 0;
    _source = {};
    _instances = {};
    _chunks = {};
    _chunkPoints = {};
}

// Has to come before the dispatch: an append buffer goes on from its counter, so new triangles
// would otherwise be added behind those of the last frame.
void BladeRenderer::ResetFrameBuffers() {
    m_DrawBuffer->SetCounterValue(0);
    m_ArgsBuffer->SetData(argsBufferReset, sizeof(argsBufferReset));
}

// Takes the same number and layout of points as CreateResources did. On the instanced path the
// tiles are not sorted again, so an upload may hide a point or bring it back by its height, but a
// point moved in x or z would stay in its old tile.
void BladeRenderer::UploadSource(std::span<const std::byte> source) {
    m_SourceVertBuffer->SetData(source.data(), source.size());
    m_InstantiatedComputeShader->SetBuffer(m_IdGrassKernel, "_SourceVertices", m_SourceVertBuffer);
    if (_instanced) std::memcpy(_source.data(), source.data(), std::min(source.size(), _source.size() * sizeof(float)));
}

void BladeRenderer::DispatchAndDraw(const Aabb& worldBounds) {
    if (_instanced) {
        // The same clamps as in SetBladeInputs, so that the index list matches the counts sent to
        // the shader: a setting of 9 segments is drawn as 5, and 0 as 1.
        const int segments = std::clamp(segmentsPerBlade, 1, std::max(1, m_AllowedSegmentsPerBlade));
        const int blades = std::clamp(bladesPerPoint, 1, std::max(1, m_AllowedBladesPerVertex));
        if (segments != _indexSegments || blades != _indexBlades) {
            // The index list follows the near blades' segments and the blades a point grows:
            // less detail, fewer vertices.
            const std::vector<std::uint32_t> indices = BladeIndices(blades, segments);
            m_IndexBuffer = GraphicsBuffer::Create(GraphicsBuffer::Index, static_cast<int>(indices.size()), 4);
            m_IndexBuffer->name = "_BladeIndices";
            m_IndexBuffer->SetData(indices);
            _indexSegments = segments;
            _indexBlades = blades;
        }
        GatherVisible(worldBounds);
        if (_drawnPoints > 0)
            Graphics::DrawProceduralInstanced(m_InstantiatedMaterial, worldBounds, MeshTopology::Triangles, m_IndexBuffer,
                                              m_InstanceBuffer, _drawnPoints, true, false, gameObject().layer());
        return;
    }
    // The dispatch goes first, because the draw takes its triangles and its arguments from buffers
    // that are bound to the kernel.
    m_InstantiatedComputeShader->Dispatch(m_IdGrassKernel, m_DispatchSize, 1, 1);
    Graphics::DrawProceduralIndirect(m_InstantiatedMaterial, worldBounds, MeshTopology::Triangles, m_ArgsBuffer, 0,
                                     true, false, gameObject().layer());
}

bool BladeRenderer::CastFootprint(const Camera& camera, const Plane& plane, const std::array<Vec2, 4>& screenPoints,
                                  const std::array<Vec3*, 4>& hits) {
    for (std::size_t i = 0; i < 4; ++i) {
        const Ray ray = camera.ScreenPointToRay(screenPoints[i]);
        float enter = 0.f;
        // A miss leaves the earlier points overwritten and the later ones as they were, so the
        // four belong together only when the result is true.
        if (!plane.Raycast(ray, enter)) return false;
        *hits[i] = ray.GetPoint(enter);
    }
    return true;
}

void BladeRenderer::SetViewInputs(float margin) {
    const Ids& id = Id();
    ForInputs([&](auto& cs) {
        cs.SetMatrix(id.localToWorld, transform().localToWorldMatrix());
        cs.SetFloat(id.time, Time::time());

        const Camera* camera = ViewCamera();
        // Leaves the lambda with the matrix and time sent; the camera position and footprint keep
        // the values they last had.
        if (!camera) return;
        cs.SetVector(id.cameraPosition, Point(camera->transform().position()));
        const float w = static_cast<float>(camera->pixelWidth());
        const float h = static_cast<float>(camera->pixelHeight());
        // Screen y runs upwards, so h is the top edge. For 1920 by 1080 and a margin of 100 the
        // corners are (0, 1080), (1920, 1080), (2020, -100) and (-100, -100).
        const std::array<Vec2, 4> corners = {Vec2(0.f, h), Vec2(w, h), Vec2(w + margin, -margin), Vec2(-margin, -margin)};
        if (CastFootprint(*camera, plane, corners, {&_upperLeft, &_upperRight, &_lowerRight, &_lowerLeft})) {
            cs.SetVector(id.upperLeft, Point(_upperLeft));
            cs.SetVector(id.upperRight, Point(_upperRight));
            cs.SetVector(id.lowerRight, Point(_lowerRight));
            cs.SetVector(id.lowerLeft, Point(_lowerLeft));
            cs.SetInt(id.footprintValid, 1);
        } else {
            // The view reaches the horizon: the last footprint no longer bounds it, so the
            // kernel keeps to the fade distance alone this frame.
            cs.SetInt(id.footprintValid, 0);
        }
    });
}

// The caller supplies the ids of the two fade inputs, because their names are not among the shared
// ones. These values are read from the fields at each call, so a change of tuning shows after the
// next one.
void BladeRenderer::SetBladeInputs(int minFadeId, float minFade, int maxFadeId, float maxFade) {
    const Ids& id = Id();
    ForInputs([&](auto& cs) {
        cs.SetFloat(id.grassHeight, grassHeight);
        cs.SetFloat(id.grassWidth, grassWidth);
        cs.SetFloat(id.grassRandomHeight, grassRandomHeight);
        cs.SetFloat(id.windSpeed, windSpeed);
        cs.SetFloat(id.windStrength, windStrength);
        cs.SetFloat(id.interactorRadius, affectRadius);
        cs.SetFloat(id.interactorStrength, affectStrength);
        cs.SetFloat(id.bladeRadius, bladeRadius);
        cs.SetFloat(id.bladeForward, bladeForwardAmount);
        cs.SetFloat(id.bladeCurve, std::max(0.f, bladeCurveAmount));
        cs.SetFloat(minFadeId, minFade);
        cs.SetFloat(maxFadeId, maxFade);
        cs.SetInt(id.segmentsPerBlade, std::clamp(segmentsPerBlade, 1, std::max(1, m_AllowedSegmentsPerBlade)));
        cs.SetInt(id.maxBlades, std::clamp(bladesPerPoint, 1, std::max(1, m_AllowedBladesPerVertex)));
    });

    // Fog goes straight to the material on both paths, not through ForInputs.
    const RenderSettings& fog = scene().GetSystem<RenderSystem>().settings;
    m_InstantiatedMaterial->SetFloat(id.fogStart, fog.fogStartDistance);
    m_InstantiatedMaterial->SetFloat(id.fogEnd, fog.fogEndDistance);
}

// Uses the object's present matrix, so the result has to be asked for again once the object has
// moved.
Aabb BladeRenderer::TransformBounds(const Aabb& boundsOS) const {
    return RenderSystem::TransformBounds(boundsOS, transform().localToWorldMatrix());
}

}  // namespace meadow
