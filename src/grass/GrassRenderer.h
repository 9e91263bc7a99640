#pragma once
#include <memory>

#include "engine/scene/Ref.h"
#include "src/grass/BladeRenderer.h"

namespace meadow {

class ComputeShader;
class GrassField;
class Material;

// Draws the grass field's points as blades on the GPU. Every frame a compute kernel expands
// each point into up to four blades appended to a triangle buffer, and one indirect draw
// renders them; the CPU never sees a blade. The field only ever raises the two requests
// below; the renderer acts on them at its next end-of-frame step.
class GrassRenderer : public BladeRenderer {
public:
    static constexpr int SOURCE_VERT_STRIDE = 12;
    static constexpr int DRAW_STRIDE = 96;

    // Set by the scene
    std::shared_ptr<Material> _material;
    std::shared_ptr<ComputeShader> _computeShader;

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

    void Awake() override;
    void LateUpdate() override;
    void OnDisable() override;

    bool needsRebuild() const { return _needsRebuild; }
    bool needsRepaint() const { return _needsRepaint; }
    const std::shared_ptr<ComputeShader>& computeShader() const { return instantiatedComputeShader(); }
    const std::shared_ptr<Material>& material() const { return instantiatedMaterial(); }
    // Uploads of the positions since creation (the first fill of a rebuild not counted).
    int repaintUploads() const { return _repaintUploads; }

private:
    Ref<GrassField> _grassField;
    float _minFadeDistanceSqr = 0.f;
    float _maxFadeDistanceSqr = 0.f;
    bool _needsRebuild = false;
    bool _needsRepaint = false;
    int _repaintUploads = 0;
};

}  // namespace meadow
