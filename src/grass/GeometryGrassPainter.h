#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "src/core/Singleton.h"

namespace meadow {

class GrassComputeRenderer;
class Grid;
class MeshFilter;

// A hand-painted set of grass points, drawn by the GrassComputeRenderer beside it. The points
// come from a data file (positions, colours, normals and blade lengths, one entry each per
// point); the index of a point in these lists is its identity. At run time nothing adds or
// removes points, and hiding grass only touches the renderer's copy, never these lists.
class GeometryGrassPainter : public Singleton<GeometryGrassPainter> {
public:
    // Set by the scene
    float _grassRegenerationTime = 0.f;
    // Asset path of the painted points (see Assets::Path), read when the painter wakes;
    // empty to keep whatever the lists already hold.
    std::string dataFile;

    // The editor's painting tool keeps its brush here; the running game never reads them.
    Rgba AdjustedColor;
    int grassLimit = 50000;
    Vec3 lastPosition;
    int toolbarInt = 0;
    bool painting = false, removing = false, editing = false;
    int i = 0;
    float sizeWidth = 1.f, sizeLength = 1.f, density = 1.f, normalLimit = 1.f;
    float rangeR = 0.f, rangeG = 0.f, rangeB = 0.f;
    LayerSet hitMask{1u}, paintMask{1u};
    float brushSize = 0.f;
    Vec3 mousePos, hitPosGizmo, hitPos, hitNormal;
    std::vector<int> indi;
    Ref<MeshFilter> filter;

    // The painted points; `mesh` is built from them and is what the renderer draws.
    std::shared_ptr<Mesh> mesh;
    std::vector<Vec3> positions;
    std::vector<Rgba> colors;
    std::vector<int> indicies;
    std::vector<Vec3> normals;
    std::vector<Vec2> length;

    void Awake() override;

    // Replaces the points with a data file's and rebuilds the mesh. A file that cannot be read
    // or holds a bad field changes nothing and returns false with every problem in `errors`,
    // each naming the file and the field.
    bool Load(const std::filesystem::path& file, std::vector<std::string>& errors);
    // Builds `mesh` from the lists (one point per vertex, point topology).
    void UpdateMesh();

    // Indices of the points whose x and z lie in the square from (x, z) of `position` to
    // `size` further along both, edges included, in index order.
    std::vector<int> GetGrassIndicesInBox(Vec3 position, float size) const;
    // Files every point into the cell under it, then drops empty cells.
    void WriteGrassIndicesInGridCells(Grid& grid) const;
    // Hides the listed points in the renderer at once and shows them again after the
    // regrowth time, then calls `onComplete`. The list is copied.
    void TemporaryHideGrassByIndices(const std::vector<int>& indices, std::function<void()> onComplete);
    // Whether a point lies within `radius` of `position`, in three dimensions, edge included.
    bool OverlapsAtLeastOneGrass(Vec3 position, float radius) const;

private:
    Routine HideGrass(std::vector<int> indices, std::function<void()> onComplete);
    GrassComputeRenderer* Renderer();

    Ref<GrassComputeRenderer> _grassComputeRenderer;
};

} // namespace meadow
