#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "src/core/Singleton.h"
#include "src/grass/GrassLattice.h"
#include "src/grass/Grid.h"
#include "src/grass/GridFiling.h"
#include "src/grass/PointMeshUpload.h"

namespace meadow {

class GrassRenderer;
class MeshFilter;
class NoGrassCircle;

// The meadow's grass: one point per tuft on a square lattice over the field, left out inside
// the bare circles. A point's index is its identity for the rest of the game (cells hold
// indices, grazing hides and shows points by index), so points are only ever appended and
// only their height ever changes: 0 stands, -10 is hidden.
//
// The field is width x along world x, centred on x = 0, and runs from z = 0 to z = -length.
// Points are kept in the object's local space but read as world positions by the grid, so the
// object sits at the origin, unturned and unscaled.
class GrassField : public Singleton<GrassField> {
public:
    // Set by the scene
    float _gap = 0.5f;
    float _grassRegenerationTime = 30.f;
    // Made at the first update when none is given.
    std::shared_ptr<Mesh> mesh;

    // Point positions; the renderer reads them.
    std::vector<Vec3> vertices;

    // Gathers the bare circles of the scene (once: circles made later are not seen) and the
    // renderer and mesh filter beside it.
    void Init();
    // A new size at once: the points, the mesh and the grid.
    void ModifySize(Vec2 size);
    // A new size the land takes over a while (its fence growing): the grid of the added points
    // is filed over the next frames, and the points, mesh and grid change together when the
    // returned call runs, once the land is done. Until then grazing goes on as before.
    std::function<void()> BeginModifySize(Vec2 size);

    // Hides the listed points at once and shows them again after the regrowth time, then calls
    // `onComplete`. The list is read, not copied, so it must outlive the routine.
    void TemporaryHideGrassByIndices(const std::vector<int>& indices, std::function<void()> onComplete);
    // The same for an eaten cell, which is enabled again when its grass stands. `keep` (may be
    // empty) holds the cell, and so its list, for the wait.
    void TemporaryHideCell(Cell& cell, std::shared_ptr<Cell> keep);
    // Files every point (hidden ones too) into the cell under it, then drops empty cells.
    void WriteGrassIndicesInGridCells(Grid& grid) const;

    Vec2 size() const { return _size; }
    Vec3 center() const { return _center; }
    int vertexCount() const { return _vertexCount; }
    const std::vector<Vec3>& normals() const { return _normals; }
    const std::vector<int>& indicies() const { return _indicies; }
    const std::vector<Rgba>& colors() const { return _colors; }
    const std::vector<Vec2>& lengths() const { return _lengths; }

private:
    // The grid of a growing field, filed slice by slice while the land grows, from the points
    // the growth will append.
    struct Pending {
        enum class Stage { Room, Layout, Filing, Ready };
        int id = 0;
        int baseCount = 0;  // points before the growth
        float cellSize = 0.f;
        std::vector<Vec3> points;  // the strips, as the growth appends them
        std::unique_ptr<Grid> grid;
        GridFiling filing;
        Stage stage = Stage::Room;
    };

    // False when the size is the one the field has.
    bool SetSize(Vec2 size);
    // The field grew on no side less (and is not the first size): new strips will do.
    bool Grew() const;
    // `prepared`: the id of the growth whose grid was filed meanwhile, or 0.
    void UpdateMesh(bool sizeChanged, int prepared);
    // The new ground of a growth: a strip on each side, one across the far end. With `stage`
    // the points go there instead of onto the lists.
    void AddStrips(std::vector<Vec3>* stage);
    // The lattice over the rectangle, less the bare circles; onto the lists, or into `stage`.
    void AddVertices(LatticeRect rect, std::vector<Vec3>* stage);
    void AppendPoint(Vec3 p);
    // Room in the lists for `count` points and a quarter more, so a run of growths moves the
    // lists (and the mesh's copies) seldom.
    void ReserveRoom(std::size_t count);
    // Places the strips aside and starts filing the new grid over the next frames; the id.
    int Prepare();
    Routine PrepareOverFrames(int id);
    Routine DropRetiredGrid();
    // Files up to `budget` more points; true when the grid is ready.
    bool StepPending(int budget);
    bool IsInNoGrassCircle(Vec3 position) const;
    void CreateGrid();
    void ForceGrassGrowth();
    void ClearPoints();
    Routine HideGrass(const std::vector<int>& indices, std::function<void()> onComplete);
    Routine HideCell(Cell* cell, std::shared_ptr<Cell> keep);
    void SetHeights(const std::vector<int>& indices, float y);

    Ref<GrassRenderer> _grassRenderer;
    Ref<MeshFilter> _meshFilter;
    std::vector<Ref<NoGrassCircle>> _noGrassCircles;

    Vec2 _size, _sizeExtents, _previousSize, _sizeDiff;
    Vec3 _center;
    Vec2 _center2D;
    const Vec2 _lengthVector{1.f, 1.f};
    const Rgba _color = Rgba::white();
    const Vec3 _normal = Vec3::up();

    std::vector<Vec3> _normals;
    std::vector<int> _indicies;
    std::vector<Rgba> _colors;
    std::vector<Vec2> _lengths;

    int _vertexCount = 0;
    Vec3 _low, _high;                  // corners of the placed points
    mutable GridFiling _filing;        // the immediate grid's, kept for its room
    std::unique_ptr<Pending> _pending;
    Grid _retired;  // the grid a growth replaced, let go of a frame later
    PointMeshUpload _upload;
    int _pointsEpoch = 0;  // counts layouts from empty lists
};

}  // namespace meadow
