#pragma once
#include <memory>
#include <vector>

#include "engine/scene/Ref.h"
#include "src/grass/BladeRenderer.h"
#include "src/grass/SourceVertex.h"

namespace meadow {

class ComputeShader;
class GeometryGrassPainter;
class Material;
class Mesh;

// Draws the painted grass of a GeometryGrassPainter the way GrassRenderer draws the meadow: a
// kernel grows blades from every painted point into a triangle buffer, and one indirect draw
// renders them. A painted point carries its own normal (blades grow along it), blade size
// (uv: width and height factors) and colour. The space key switches the blades off and on.
class GrassComputeRenderer : public BladeRenderer {
public:
    static constexpr int SOURCE_VERT_STRIDE = 44;
    static constexpr int DRAW_STRIDE = 108;

    // Set by the scene
    // The painter on the same object when none is given.
    Ref<GeometryGrassPainter> grassPainter;
    // Replaced by the painter's mesh when the renderer is enabled.
    std::shared_ptr<Mesh> sourceMesh;
    std::shared_ptr<Material> material;
    std::shared_ptr<ComputeShader> computeShader;

    // Set to upload the edited points at the end of the frame.
    bool needsRepaint = false;

    // Moves one point of the renderer's copy up or down; the painter's lists stay as they are.
    // An index outside the copy is ignored.
    void EditVertexBuffer(int index, float yValue);
    void SetGrassData();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;

    bool drawing() const { return _draw; }
    const std::vector<SourceVertex>& vertices() const { return _vertices; }
    const std::shared_ptr<ComputeShader>& computeShaderCopy() const { return instantiatedComputeShader(); }
    const std::shared_ptr<Material>& materialCopy() const { return instantiatedMaterial(); }

private:
    void Init();

    std::vector<SourceVertex> _vertices;
    bool _draw = true;
};

}  // namespace meadow
