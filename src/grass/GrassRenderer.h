#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include <glm/mat4x4.hpp>

#include "engine/core/Math.h"
#include "engine/render/Plane.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace meadow {

class Camera;
class ComputeShader;
class GrassField;
class GraphicsBuffer;
class Material;

// Draws the grass field's points as blades on the GPU. Every frame a compute kernel expands
// each point into up to four blades appended to a triangle buffer, and one indirect draw
// renders them; the CPU never sees a blade. The field only ever raises the two requests
// below; the renderer acts on them at its next end-of-frame step.
class GrassRenderer : public Component {
public:
    static constexpr int SOURCE_VERT_STRIDE = 12;
    static constexpr int DRAW_STRIDE = 96;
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
    std::shared_ptr<Material> _material;
    std::shared_ptr<ComputeShader> _computeShader;
    // The main camera when none is given.
    Ref<Camera> m_MainCamera;

    // The point list changed size: remake the GPU buffers.
    void Rebuild() { _needsRebuild = true; }
    // Points were hidden or shown: upload the positions again.
    void Repaint() { _needsRepaint = true; }

    // Makes every GPU resource for the field's current points; does nothing without points,
    // a mesh, a kernel or a material.
    void Enable();
    void Disable();
    // The per-frame inputs of the kernel and the material.
    void SetGrassData();
    Aabb TransformBounds(const Aabb& boundsOS) const;

    void Awake() override;
    void LateUpdate() override;
    void OnDisable() override;

    bool needsRebuild() const { return _needsRebuild; }
    bool needsRepaint() const { return _needsRepaint; }
    bool initialized() const { return m_Initialized; }
    int dispatchSize() const { return m_DispatchSize; }
    const Aabb& localBounds() const { return m_LocalBounds; }
    const std::shared_ptr<GraphicsBuffer>& sourceBuffer() const { return m_SourceVertBuffer; }
    const std::shared_ptr<GraphicsBuffer>& drawBuffer() const { return m_DrawBuffer; }
    const std::shared_ptr<GraphicsBuffer>& argsBuffer() const { return m_ArgsBuffer; }
    const std::shared_ptr<ComputeShader>& computeShader() const { return m_InstantiatedComputeShader; }
    const std::shared_ptr<Material>& material() const { return m_InstantiatedMaterial; }
    // Uploads of the positions since creation (the first fill of a rebuild not counted).
    int repaintUploads() const { return _repaintUploads; }

    // Casts the rays through the four screen points, in order, onto the ground plane; each is
    // tried only while all earlier ones hit. True when all four hit.
    static bool CastFootprint(const Camera& camera, const Plane& plane, const std::array<Vec2, 4>& screenPoints,
                              const std::array<Vec3*, 4>& hits);
    // The last ground hits: upper-left, upper-right, lower-right, lower-left.
    std::array<Vec3, 4> footprint() const { return {_upperLeft, _upperRight, _lowerRight, _lowerLeft}; }

private:
    static constexpr int m_AllowedBladesPerVertex = 4;
    static constexpr int m_AllowedSegmentsPerBlade = 5;

    Camera* ViewCamera() const;

    Ref<GrassField> _grassField;
    float _minFadeDistanceSqr = 0.f;
    float _maxFadeDistanceSqr = 0.f;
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
    bool _needsRebuild = false;
    bool _needsRepaint = false;
    const Plane plane{Vec3::up(), Vec3::zero()};
    Vec3 _upperLeft, _upperRight, _lowerRight, _lowerLeft;
    int _repaintUploads = 0;
};

} // namespace meadow
