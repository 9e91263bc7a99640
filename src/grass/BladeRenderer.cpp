/*
 * Grows grass blades on the GPU: a compute kernel reads source points and appends triangles, and
 * an indirect draw renders them without the CPU learning how many there are. CreateResources must
 * succeed first, since the per-frame methods use its buffers and copies directly. In a frame, the
 * buffer reset and the view and blade inputs have to come before DispatchAndDraw, which runs the
 * kernel and then queues the draw. ReleaseResources undoes the setup and also serves as the
 * failure path of CreateResources.
 */
#include "src/grass/BladeRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/ComputeShader.h"
#include "engine/render/Graphics.h"
#include "engine/render/GraphicsBuffer.h"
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
    int fogStart = PropertyId::Of("_FogStartDistance");
    int fogEnd = PropertyId::Of("_FogEndDistance");
};
// The ids are looked up on the first call and shared by every renderer after that.
const Ids& Id() {
    static const Ids ids;
    return ids;
}
glm::vec4 Point(Vec3 p) { return {p.x, p.y, p.z, 0.f}; }
}  // namespace

// Can still be null when no camera is assigned and there is no main one; SetViewInputs checks for
// that.
Camera* BladeRenderer::ViewCamera() const { return m_MainCamera ? m_MainCamera.get() : Camera::main(); }

bool BladeRenderer::CreateResources(const ComputeShader& kernel, const Material& material, int count, int sourceStride,
                                    int drawStride, std::span<const std::byte> source, const Aabb& meshBounds) {
    // Set at the start; the failure path below clears it again through ReleaseResources.
    m_Initialized = true;
    m_InstantiatedComputeShader = ComputeShader::Instantiate(kernel);
    m_InstantiatedMaterial = Material::Instantiate(material);
    ComputeShader& cs = *m_InstantiatedComputeShader;
    Material& mat = *m_InstantiatedMaterial;

    const int blades = std::max(1, m_AllowedBladesPerVertex);
    const int segments = std::max(1, m_AllowedSegmentsPerBlade);

    m_SourceVertBuffer = GraphicsBuffer::Create(GraphicsBuffer::Structured, count, sourceStride);
    m_SourceVertBuffer->name = "_SourceVertices";
    m_SourceVertBuffer->SetData(source.data(), source.size());
    // Room for the worst case, because the kernel decides how much it appends. Each blade may take
    // 2 * 5 - 1 = 9 triangles and each point 4 blades, so 1000 points reserve 4 * 1000 * 9 = 36000
    // elements.
    m_DrawBuffer = GraphicsBuffer::Create(GraphicsBuffer::Append, blades * count * (2 * segments - 1), drawStride);
    m_DrawBuffer->name = "_DrawTriangles";
    // One element of 16 bytes, the size of the four 32-bit integers that ResetFrameBuffers writes
    // into it.
    m_ArgsBuffer = GraphicsBuffer::Create(GraphicsBuffer::IndirectArguments, 1, INDIRECT_ARGS_STRIDE);
    m_ArgsBuffer->name = "_IndirectArgsBuffer";
    m_IdGrassKernel = cs.HasKernel("Main") ? cs.FindKernel("Main") : -1;
    // Draw nothing rather than dispatch into buffers that do not exist.
    if (m_IdGrassKernel < 0 || !m_SourceVertBuffer->IsValid() || !m_DrawBuffer->IsValid() || !m_ArgsBuffer->IsValid()) {
        ReleaseResources();
        return false;
    }
    m_DrawBuffer->SetCounterValue(0);

    // The kernel and the material must be bound to the same triangle buffer: one fills it, the
    // other draws from it.
    cs.SetBuffer(m_IdGrassKernel, "_SourceVertices", m_SourceVertBuffer);
    cs.SetBuffer(m_IdGrassKernel, "_DrawTriangles", m_DrawBuffer);
    cs.SetBuffer(m_IdGrassKernel, "_IndirectArgsBuffer", m_ArgsBuffer);
    cs.SetInt("_NumSourceVertices", count);
    cs.SetInt("_MaxBladesPerVertex", blades);
    cs.SetInt("_MaxSegmentsPerBlade", segments);

    mat.SetBuffer("_DrawTriangles", m_DrawBuffer);
    // Shadow and colour settings reach the material here, at creation; SetBladeInputs does not
    // send them again.
    mat.SetShaderPassEnabled("ShadowCaster", castShadow);
    if (overrideMaterial) {
        mat.SetColor("_TopColor", topColor);
        mat.SetColor("_BaseColor", baseColor);
        mat.SetFloat("_AmbientStrength", ambientStrength);
    }

    std::uint32_t x = 0, y = 0, z = 0;
    cs.GetKernelThreadGroupSizes(m_IdGrassKernel, x, y, z);
    // Rounded up so that a last, partly filled group still runs: 1000 points in groups of 128 need
    // 8 groups, as 7 would cover only 896. A reported group size of 0 gives no groups instead of a
    // division by zero.
    m_DispatchSize = x > 0 ? static_cast<int>(std::ceil(static_cast<double>(count) / static_cast<double>(x))) : 0;

    // Blades stick out beyond the points they grow from, so the bounds must grow too or the grass
    // could be culled while still in view. With the default sizes, max(1 + 0.25, 0.06) = 1.25,
    // which adds 0.625 to the extents on each axis.
    const float grow = std::max(grassHeight + grassRandomHeight, grassWidth);
    m_LocalBounds = Aabb(meshBounds.center, meshBounds.extents + Vec3(grow, grow, grow) * 0.5f);
    return true;
}

void BladeRenderer::ReleaseResources() {
    m_InstantiatedComputeShader.reset();
    m_InstantiatedMaterial.reset();
    for (std::shared_ptr<GraphicsBuffer>* b : {&m_SourceVertBuffer, &m_DrawBuffer, &m_ArgsBuffer}) {
        // The accessors hand out shared pointers, so dropping ours may not destroy the buffer;
        // Release acts on the buffer itself, whoever still holds it.
        if (*b) (*b)->Release();
        b->reset();
    }
    m_Initialized = false;
}

void BladeRenderer::ResetFrameBuffers() {
    // Without this, new triangles would be appended behind those of the last frame until the
    // fixed-size buffer was full.
    m_DrawBuffer->SetCounterValue(0);
    m_ArgsBuffer->SetData(argsBufferReset, sizeof(argsBufferReset));
}

void BladeRenderer::UploadSource(std::span<const std::byte> source) {
    // The buffer keeps the size it got in CreateResources, so the data must not exceed that point
    // count times the stride.
    m_SourceVertBuffer->SetData(source.data(), source.size());
    m_InstantiatedComputeShader->SetBuffer(m_IdGrassKernel, "_SourceVertices", m_SourceVertBuffer);
}

void BladeRenderer::DispatchAndDraw(const Aabb& worldBounds) {
    // Must precede the draw, which takes its triangles and its arguments from buffers bound to
    // this kernel. Points are spread along x alone, matching how the group count was worked out.
    m_InstantiatedComputeShader->Dispatch(m_IdGrassKernel, m_DispatchSize, 1, 1);
    Graphics::DrawProceduralIndirect(m_InstantiatedMaterial, worldBounds, MeshTopology::Triangles, m_ArgsBuffer, 0,
                                     true, false, gameObject().layer());
}

bool BladeRenderer::CastFootprint(const Camera& camera, const Plane& plane, const std::array<Vec2, 4>& screenPoints,
                                  const std::array<Vec3*, 4>& hits) {
    for (std::size_t i = 0; i < 4; ++i) {
        const Ray ray = camera.ScreenPointToRay(screenPoints[i]);
        float enter = 0.f;
        // Hits are written as they are found, so a miss on the third ray leaves the first two
        // already replaced.
        if (!plane.Raycast(ray, enter)) return false;
        *hits[i] = ray.GetPoint(enter);
    }
    return true;
}

void BladeRenderer::SetViewInputs(float margin) {
    const Ids& id = Id();
    ComputeShader& cs = *m_InstantiatedComputeShader;
    cs.SetMatrix(id.localToWorld, transform().localToWorldMatrix());
    cs.SetFloat(id.time, Time::time());

    const Camera* camera = ViewCamera();
    // Without a camera only the matrix and the time are set; camera position, footprint corners
    // and the valid flag are left alone.
    if (!camera) return;
    cs.SetVector(id.cameraPosition, Point(camera->transform().position()));
    const float w = static_cast<float>(camera->pixelWidth());
    const float h = static_cast<float>(camera->pixelHeight());
    // Screen y runs upwards from the bottom edge. At 1920 by 1080 with a margin of 100 the corners
    // are (0, 1080), (1920, 1080), (2020, -100) and (-100, -100). The order must match the list of
    // hit targets passed below.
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
}

// The caller passes the ids of the two fade values, so each renderer can use the property names of
// its own kernel.
void BladeRenderer::SetBladeInputs(int minFadeId, float minFade, int maxFadeId, float maxFade) {
    const Ids& id = Id();
    ComputeShader& cs = *m_InstantiatedComputeShader;
    cs.SetFloat(id.grassHeight, grassHeight);
    cs.SetFloat(id.grassWidth, grassWidth);
    cs.SetFloat(id.grassRandomHeight, grassRandomHeight);
    cs.SetFloat(id.windSpeed, windSpeed);
    cs.SetFloat(id.windStrength, windStrength);
    cs.SetFloat(id.interactorRadius, affectRadius);
    cs.SetFloat(id.interactorStrength, affectStrength);
    cs.SetFloat(id.bladeRadius, bladeRadius);
    cs.SetFloat(id.bladeForward, bladeForwardAmount);
    // A negative curve from the scene is sent as 0.
    cs.SetFloat(id.bladeCurve, std::max(0.f, bladeCurveAmount));
    cs.SetFloat(minFadeId, minFade);
    cs.SetFloat(maxFadeId, maxFade);

    const RenderSettings& fog = scene().GetSystem<RenderSystem>().settings;
    // Fog goes to the material, not the kernel: it is used when the blades are drawn, not when
    // they are made.
    m_InstantiatedMaterial->SetFloat(id.fogStart, fog.fogStartDistance);
    m_InstantiatedMaterial->SetFloat(id.fogEnd, fog.fogEndDistance);
}

Aabb BladeRenderer::TransformBounds(const Aabb& boundsOS) const {
    return RenderSystem::TransformBounds(boundsOS, transform().localToWorldMatrix());
}

}  // namespace meadow
