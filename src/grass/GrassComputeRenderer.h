#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Plane.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "src/grass/SourceVertex.h"

namespace meadow {

class Camera;
class ComputeShader;
class GeometryGrassPainter;
class GraphicsBuffer;
class Material;
class Mesh;

// Draws the painted grass of a GeometryGrassPainter the way GrassRenderer draws the meadow: a
// kernel grows blades from every painted point into a triangle buffer, and one indirect draw
// renders them. A painted point carries its own normal (blades grow along it), blade size
// (uv: width and height factors) and colour. The space key switches the blades off and on.
class GrassComputeRenderer : public Component {
public:
    static constexpr int SOURCE_VERT_STRIDE = 44;
    static constexpr int DRAW_STRIDE = 108;
    static constexpr int INDIRECT_ARGS_STRIDE = 16;

    // Set by the scene
    float grassHeight = 1.f;
    float grassWidth = 0.06f;
    float grassRandomHeight = 0.25f;
    float bladeRadius = 0.6f;
    float bladeForwardAmount = 0.38f;
    float bladeCurveAmount = 2.f;
    float windSpeed = 10.f;
    float windStrength = 0.05f;
    float affectRadius = 0.3f;
    float affectStrength = 5.f;
    float minFadeDistance = 40.f;
    float maxFadeDistance = 60.f;
    bool overrideMaterial = false;
    Rgba topColor{0.f, 1.f, 0.f, 1.f};
    Rgba baseColor{1.f, 1.f, 0.f, 1.f};
    float ambientStrength = 0.1f;
    bool castShadow = false;
    // The painter on the same object when none is given.
    Ref<GeometryGrassPainter> grassPainter;
    // Replaced by the painter's mesh when the renderer is enabled.
    std::shared_ptr<Mesh> sourceMesh;
    std::shared_ptr<Material> material;
    std::shared_ptr<ComputeShader> computeShader;
    // The main camera when none is given.
    Ref<Camera> m_MainCamera;

    // Set to upload the edited points at the end of the frame.
    bool needsRepaint = false;

    // Moves one point of the renderer's copy up or down; the painter's lists stay as they are.
    // An index outside the copy is ignored.
    void EditVertexBuffer(int index, float yValue);
    void SetGrassData();
    Aabb TransformBounds(const Aabb& boundsOS) const;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;

    bool initialized() const { return m_Initialized; }
    bool drawing() const { return _draw; }
    int dispatchSize() const { return m_DispatchSize; }
    const Aabb& localBounds() const { return m_LocalBounds; }
    const std::vector<SourceVertex>& vertices() const { return _vertices; }
    const std::shared_ptr<GraphicsBuffer>& sourceBuffer() const { return m_SourceVertBuffer; }
    const std::shared_ptr<GraphicsBuffer>& drawBuffer() const { return m_DrawBuffer; }
    const std::shared_ptr<GraphicsBuffer>& argsBuffer() const { return m_ArgsBuffer; }
    const std::shared_ptr<ComputeShader>& computeShaderCopy() const { return m_InstantiatedComputeShader; }
    const std::shared_ptr<Material>& materialCopy() const { return m_InstantiatedMaterial; }
    std::array<Vec3, 4> footprint() const { return {_upperLeft, _upperRight, _lowerRight, _lowerLeft}; }

private:
    static constexpr int m_AllowedBladesPerVertex = 4;
    static constexpr int m_AllowedSegmentsPerBlade = 5;

    void Init();
    void Release();
    Camera* ViewCamera() const;

    std::vector<SourceVertex> _vertices;
    bool _draw = true;
    bool m_Initialized = false;
    std::shared_ptr<GraphicsBuffer> m_SourceVertBuffer;
    std::shared_ptr<GraphicsBuffer> m_DrawBuffer;
    std::shared_ptr<GraphicsBuffer> m_ArgsBuffer;
    std::shared_ptr<ComputeShader> m_InstantiatedComputeShader;
    std::shared_ptr<Material> m_InstantiatedMaterial;
    int m_IdGrassKernel = -1;
    int m_DispatchSize = 0;
    Aabb m_LocalBounds;
    const std::int32_t argsBufferReset[4] = {0, 1, 0, 0};
    const Plane plane{Vec3::up(), Vec3::zero()};
    Vec3 _upperLeft, _upperRight, _lowerRight, _lowerLeft;
};

} // namespace meadow
