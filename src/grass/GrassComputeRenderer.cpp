#include "src/grass/GrassComputeRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/ComputeShader.h"
#include "engine/render/Graphics.h"
#include "engine/render/GraphicsBuffer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/PropertyId.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "src/grass/GeometryGrassPainter.h"
#include "src/grass/GrassRenderer.h"

namespace meadow {
namespace {
struct Ids {
    int localToWorld = PropertyId::Of("_LocalToWorld");
    int time = PropertyId::Of("_Time");
    int cameraPosition = PropertyId::Of("_CameraPositionWS");
    int upperLeft = PropertyId::Of("_UpperLeft");
    int upperRight = PropertyId::Of("_UpperRight");
    int lowerRight = PropertyId::Of("_LowerRight");
    int lowerLeft = PropertyId::Of("_LowerLeft");
    int footprintValid = PropertyId::Of("_FootprintValid");
    int draw = PropertyId::Of("_Draw");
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
    int minFade = PropertyId::Of("_MinFadeDist");
    int maxFade = PropertyId::Of("_MaxFadeDist");
    int fogStart = PropertyId::Of("_FogStartDistance");
    int fogEnd = PropertyId::Of("_FogEndDistance");
};
const Ids& Id() {
    static const Ids ids;
    return ids;
}
glm::vec4 Point(Vec3 p) { return {p.x, p.y, p.z, 0.f}; }
} // namespace

Camera* GrassComputeRenderer::ViewCamera() const { return m_MainCamera ? m_MainCamera.get() : Camera::main(); }

void GrassComputeRenderer::OnEnable() { Init(); }
void GrassComputeRenderer::OnDisable() { Release(); }

void GrassComputeRenderer::Init() {
    if (m_Initialized) Release();
    if (!grassPainter) grassPainter = GetComponent<GeometryGrassPainter>();
    if (!grassPainter || !computeShader || !material) return;
    // The painter's mesh is the source whatever the scene left here.
    sourceMesh = grassPainter->mesh;
    if (!sourceMesh || sourceMesh->vertexCount() == 0) return;
    m_Initialized = true;
    m_InstantiatedComputeShader = ComputeShader::Instantiate(*computeShader);
    m_InstantiatedMaterial = Material::Instantiate(*material);
    ComputeShader& cs = *m_InstantiatedComputeShader;
    Material& mat = *m_InstantiatedMaterial;

    const Mesh& m = *sourceMesh;
    const int n = m.vertexCount();
    const auto count = static_cast<std::size_t>(n);
    // A channel the mesh lacks falls back to upright, full-size, white grass.
    const bool hasNormals = m.normals().size() == count, hasUv = m.uv().size() == count,
               hasColors = m.colors().size() == count;
    _vertices.clear();
    _vertices.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        _vertices.push_back(SourceVertex::From(m.vertices()[i], hasNormals ? m.normals()[i] : Vec3::up(),
                                               hasUv ? m.uv()[i] : Vec2(1.f, 1.f), hasColors ? m.colors()[i] : Rgba::white()));

    const int blades = std::max(1, m_AllowedBladesPerVertex);
    const int segments = std::max(1, m_AllowedSegmentsPerBlade);
    m_SourceVertBuffer = GraphicsBuffer::Create(GraphicsBuffer::Structured, n, SOURCE_VERT_STRIDE);
    m_SourceVertBuffer->name = "_SourceVertices";
    m_SourceVertBuffer->SetData(_vertices);
    m_DrawBuffer = GraphicsBuffer::Create(GraphicsBuffer::Append, blades * n * (2 * segments - 1), DRAW_STRIDE);
    m_DrawBuffer->name = "_DrawTriangles";
    m_ArgsBuffer = GraphicsBuffer::Create(GraphicsBuffer::IndirectArguments, 1, INDIRECT_ARGS_STRIDE);
    m_ArgsBuffer->name = "_IndirectArgsBuffer";
    m_IdGrassKernel = cs.HasKernel("Main") ? cs.FindKernel("Main") : -1;
    if (m_IdGrassKernel < 0 || !m_SourceVertBuffer->IsValid() || !m_DrawBuffer->IsValid() || !m_ArgsBuffer->IsValid()) {
        Release();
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

    const float grow = std::max(grassHeight + grassRandomHeight, grassWidth);
    m_LocalBounds = Aabb(m.bounds().center, m.bounds().extents + Vec3(grow, grow, grow) * 0.5f);
}

void GrassComputeRenderer::Release() {
    if (!m_Initialized) return;
    m_InstantiatedComputeShader.reset();
    m_InstantiatedMaterial.reset();
    for (std::shared_ptr<GraphicsBuffer>* b : {&m_SourceVertBuffer, &m_DrawBuffer, &m_ArgsBuffer}) {
        if (*b) (*b)->Release();
        b->reset();
    }
    m_Initialized = false;
}

void GrassComputeRenderer::EditVertexBuffer(int index, float yValue) {
    if (index < 0 || static_cast<std::size_t>(index) >= _vertices.size()) return;
    _vertices[static_cast<std::size_t>(index)].position.y = yValue;
}

void GrassComputeRenderer::Update() {
    if (Input::GetKeyDown(KeyCode::Space)) _draw = !_draw;
}

void GrassComputeRenderer::LateUpdate() {
    if (!m_Initialized) return;
    m_DrawBuffer->SetCounterValue(0);
    m_ArgsBuffer->SetData(argsBufferReset, sizeof(argsBufferReset));
    const Aabb bounds = TransformBounds(m_LocalBounds);
    SetGrassData();
    if (needsRepaint) {
        m_SourceVertBuffer->SetData(_vertices);
        m_InstantiatedComputeShader->SetBuffer(m_IdGrassKernel, "_SourceVertices", m_SourceVertBuffer);
        needsRepaint = false;
    }
    m_InstantiatedComputeShader->Dispatch(m_IdGrassKernel, m_DispatchSize, 1, 1);
    Graphics::DrawProceduralIndirect(m_InstantiatedMaterial, bounds, MeshTopology::Triangles, m_ArgsBuffer, 0, true, false,
                                     gameObject().layer());
}

void GrassComputeRenderer::SetGrassData() {
    if (!m_InstantiatedComputeShader || !m_InstantiatedMaterial) return;
    const Ids& id = Id();
    ComputeShader& cs = *m_InstantiatedComputeShader;
    cs.SetMatrix(id.localToWorld, transform().localToWorldMatrix());
    cs.SetFloat(id.time, Time::time());
    if (const Camera* camera = ViewCamera()) {
        cs.SetVector(id.cameraPosition, Point(camera->transform().position()));
        const float w = static_cast<float>(camera->pixelWidth());
        const float h = static_cast<float>(camera->pixelHeight());
        // The screen's own corners: painted grass keeps to what it was painted on.
        const std::array<Vec2, 4> corners = {Vec2(0.f, h), Vec2(w, h), Vec2(w, 0.f), Vec2(0.f, 0.f)};
        if (GrassRenderer::CastFootprint(*camera, plane, corners, {&_upperLeft, &_upperRight, &_lowerRight, &_lowerLeft})) {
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
    cs.SetInt(id.draw, _draw ? 1 : 0);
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
    cs.SetFloat(id.minFade, minFadeDistance);
    cs.SetFloat(id.maxFade, maxFadeDistance);

    const RenderSettings& fog = scene().GetSystem<RenderSystem>().settings;
    m_InstantiatedMaterial->SetFloat(id.fogStart, fog.fogStartDistance);
    m_InstantiatedMaterial->SetFloat(id.fogEnd, fog.fogEndDistance);
}

Aabb GrassComputeRenderer::TransformBounds(const Aabb& boundsOS) const {
    return RenderSystem::TransformBounds(boundsOS, transform().localToWorldMatrix());
}

} // namespace meadow
