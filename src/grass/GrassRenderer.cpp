#include "src/grass/GrassRenderer.h"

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
#include "src/grass/GrassField.h"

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
    int minFadeSqr = PropertyId::Of("_MinFadeDistSqr");
    int maxFadeSqr = PropertyId::Of("_MaxFadeDistSqr");
    int fogStart = PropertyId::Of("_FogStartDistance");
    int fogEnd = PropertyId::Of("_FogEndDistance");
};
const Ids& Id() {
    static const Ids ids;
    return ids;
}
glm::vec4 Point(Vec3 p) { return {p.x, p.y, p.z, 0.f}; }
// The lower corners reach past the screen so blades leaning in from below and the sides
// are not cut off.
constexpr float kMargin = 200.f;
} // namespace

void GrassRenderer::Awake() { _grassField = GetComponent<GrassField>(); }

Camera* GrassRenderer::ViewCamera() const { return m_MainCamera ? m_MainCamera.get() : Camera::main(); }

void GrassRenderer::Enable() {
    if (m_Initialized) Disable();
    // The field may have been added after this component woke.
    if (!_grassField) _grassField = GetComponent<GrassField>();
    const GrassField* field = _grassField.get();
    if (!field || !field->mesh || field->vertices.empty() || !_computeShader || !_material) return;
    const int n = static_cast<int>(field->vertices.size());
    m_Initialized = true;
    _minFadeDistanceSqr = minFadeDistance * minFadeDistance;
    _maxFadeDistanceSqr = maxFadeDistance * maxFadeDistance;

    m_InstantiatedComputeShader = ComputeShader::Instantiate(*_computeShader);
    m_InstantiatedMaterial = Material::Instantiate(*_material);
    ComputeShader& cs = *m_InstantiatedComputeShader;
    Material& mat = *m_InstantiatedMaterial;

    const int blades = std::max(1, m_AllowedBladesPerVertex);
    const int segments = std::max(1, m_AllowedSegmentsPerBlade);

    m_SourceVertBuffer = GraphicsBuffer::Create(GraphicsBuffer::Structured, n, SOURCE_VERT_STRIDE);
    m_SourceVertBuffer->name = "_SourceVertices";
    m_SourceVertBuffer->SetData(field->vertices);
    m_DrawBuffer = GraphicsBuffer::Create(GraphicsBuffer::Append, blades * n * (2 * segments - 1), DRAW_STRIDE);
    m_DrawBuffer->name = "_DrawTriangles";
    m_ArgsBuffer = GraphicsBuffer::Create(GraphicsBuffer::IndirectArguments, 1, INDIRECT_ARGS_STRIDE);
    m_ArgsBuffer->name = "_IndirectArgsBuffer";
    m_IdGrassKernel = cs.HasKernel("Main") ? cs.FindKernel("Main") : -1;
    // A kernel without its entry point, or a field too big for one buffer, draws nothing
    // rather than dispatching into buffers that do not exist.
    if (m_IdGrassKernel < 0 || !m_SourceVertBuffer->IsValid() || !m_DrawBuffer->IsValid() || !m_ArgsBuffer->IsValid()) {
        Disable();
        return;
    }
    m_DrawBuffer->SetCounterValue(0);

    cs.SetBuffer(m_IdGrassKernel, "_SourceVertices", m_SourceVertBuffer);
    cs.SetBuffer(m_IdGrassKernel, "_DrawTriangles", m_DrawBuffer);
    cs.SetBuffer(m_IdGrassKernel, "_IndirectArgsBuffer", m_ArgsBuffer);
    cs.SetInt("_NumSourceVertices", n);
    cs.SetInt("_MaxBladesPerVertex", blades);
    cs.SetInt("_MaxSegmentsPerBlade", segments);

    mat.SetBuffer("_DrawTriangles", m_DrawBuffer);
    mat.SetShaderPassEnabled("ShadowCaster", castShadow);
    if (overrideMaterial) {
        mat.SetColor("_TopColor", topColor);
        mat.SetColor("_BaseColor", baseColor);
        mat.SetFloat("_AmbientStrength", ambientStrength);
    }

    std::uint32_t x = 0, y = 0, z = 0;
    cs.GetKernelThreadGroupSizes(m_IdGrassKernel, x, y, z);
    m_DispatchSize = x > 0 ? static_cast<int>(std::ceil(static_cast<double>(n) / static_cast<double>(x))) : 0;

    const Aabb& meshBounds = field->mesh->bounds();
    const float grow = std::max(grassHeight + grassRandomHeight, grassWidth);
    m_LocalBounds = Aabb(meshBounds.center, meshBounds.extents + Vec3(grow, grow, grow) * 0.5f);
}

void GrassRenderer::Disable() {
    m_InstantiatedComputeShader.reset();
    m_InstantiatedMaterial.reset();
    for (std::shared_ptr<GraphicsBuffer>* b : {&m_SourceVertBuffer, &m_DrawBuffer, &m_ArgsBuffer}) {
        if (*b) (*b)->Release();
        b->reset();
    }
    m_Initialized = false;
}

void GrassRenderer::OnDisable() { Disable(); }

void GrassRenderer::LateUpdate() {
    if (_needsRebuild) {
        Disable();
        Enable();
        _needsRebuild = false;
        _needsRepaint = false;
    }
    if (!m_Initialized) return;

    m_DrawBuffer->SetCounterValue(0);
    m_ArgsBuffer->SetData(argsBufferReset, sizeof(argsBufferReset));
    SetGrassData();

    if (_needsRepaint) {
        _needsRepaint = false;
        const GrassField* field = _grassField.get();
        if (field && static_cast<int>(field->vertices.size()) == m_SourceVertBuffer->count()) {
            m_SourceVertBuffer->SetData(field->vertices);
            m_InstantiatedComputeShader->SetBuffer(m_IdGrassKernel, "_SourceVertices", m_SourceVertBuffer);
            ++_repaintUploads;
        } else {
            // The list changed size without a rebuild request: the buffers no longer fit it.
            Enable();
            if (!m_Initialized) return;
            SetGrassData();
        }
    }

    m_InstantiatedComputeShader->Dispatch(m_IdGrassKernel, m_DispatchSize, 1, 1);
    Graphics::DrawProceduralIndirect(m_InstantiatedMaterial, TransformBounds(m_LocalBounds), MeshTopology::Triangles,
                                     m_ArgsBuffer, 0, true, false, gameObject().layer());
}

bool GrassRenderer::CastFootprint(const Camera& camera, const Plane& plane, const std::array<Vec2, 4>& screenPoints,
                                  const std::array<Vec3*, 4>& hits) {
    for (std::size_t i = 0; i < 4; ++i) {
        const Ray ray = camera.ScreenPointToRay(screenPoints[i]);
        float enter = 0.f;
        if (!plane.Raycast(ray, enter)) return false;
        *hits[i] = ray.GetPoint(enter);
    }
    return true;
}

void GrassRenderer::SetGrassData() {
    if (!m_InstantiatedComputeShader || !m_InstantiatedMaterial) return;
    const Ids& id = Id();
    ComputeShader& cs = *m_InstantiatedComputeShader;
    cs.SetMatrix(id.localToWorld, transform().localToWorldMatrix());
    cs.SetFloat(id.time, Time::time());

    if (const Camera* camera = ViewCamera()) {
        cs.SetVector(id.cameraPosition, Point(camera->transform().position()));
        const float w = static_cast<float>(camera->pixelWidth());
        const float h = static_cast<float>(camera->pixelHeight());
        const std::array<Vec2, 4> corners = {Vec2(0.f, h), Vec2(w, h), Vec2(w + kMargin, -kMargin), Vec2(-kMargin, -kMargin)};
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
    cs.SetFloat(id.minFadeSqr, _minFadeDistanceSqr);
    cs.SetFloat(id.maxFadeSqr, _maxFadeDistanceSqr);

    const RenderSettings& fog = scene().GetSystem<RenderSystem>().settings;
    m_InstantiatedMaterial->SetFloat(id.fogStart, fog.fogStartDistance);
    m_InstantiatedMaterial->SetFloat(id.fogEnd, fog.fogEndDistance);
}

Aabb GrassRenderer::TransformBounds(const Aabb& boundsOS) const {
    return RenderSystem::TransformBounds(boundsOS, transform().localToWorldMatrix());
}

} // namespace meadow
