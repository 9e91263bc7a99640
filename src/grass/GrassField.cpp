#include "src/grass/GrassField.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "engine/app/Memory.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "src/grass/GrassRenderer.h"
#include "src/grass/Grid.h"
#include "src/grass/GridManager.h"
#include "src/grass/NoGrassCircle.h"
#include "src/grass/Regrowth.h"

namespace meadow {

void GrassField::Init() {
    _noGrassCircles.clear();
    for (NoGrassCircle* c : scene().FindObjectsOfType<NoGrassCircle>()) _noGrassCircles.emplace_back(c);
    _grassRenderer = GetComponent<GrassRenderer>();
    _meshFilter = GetComponent<MeshFilter>();
}

bool GrassField::SetSize(Vec2 size) {
    if (size == _size) return false;
    _previousSize = _size;
    _size = size;
    _sizeExtents = size / 2.f;
    _sizeDiff = _size - _previousSize;
    _center = {0.f, 0.f, -_sizeExtents.y};
    _center2D = {0.f, -_sizeExtents.y};
    return true;
}

void GrassField::ModifySize(Vec2 size) {
    const bool changed = SetSize(size);
    UpdateMesh(changed, 0);
    CreateGrid();
}

std::function<void()> GrassField::BeginModifySize(Vec2 size) {
    const bool changed = SetSize(size);
    const int prepared = changed && Grew() ? Prepare() : 0;
    return [field = Ref<GrassField>(this), changed, prepared] {
        if (!field) return;
        field->UpdateMesh(changed, prepared);
        field->CreateGrid();
    };
}

void GrassField::ClearPoints() {
    vertices.clear();
    _normals.clear();
    _indicies.clear();
    _colors.clear();
    _lengths.clear();
    _vertexCount = 0;
    ++_pointsEpoch;
}

bool GrassField::Grew() const {
    return _previousSize != Vec2{} && _size.x >= _previousSize.x && _size.y >= _previousSize.y;
}

void GrassField::AddStrips(std::vector<Vec3>* stage) {
    // Only the new ground: a strip on each side over the whole new length, and one across the
    // old width at the far end. Earlier points keep their indices.
    LatticeRect side{{_sizeDiff.x * 0.25f + (_center2D.x - _sizeExtents.x), _center2D.y},
                     {_sizeDiff.x * 0.25f, _sizeExtents.y}};
    AddVertices(side, stage);
    side.center.x = -side.center.x;
    AddVertices(side, stage);
    AddVertices({{_center2D.x, _sizeDiff.y * 0.5f + (_center2D.y - _sizeExtents.y)},
                 {_previousSize.x * 0.5f, _sizeDiff.y * 0.5f}},
                stage);
}

void GrassField::UpdateMesh(bool sizeChanged, int prepared) {
    // The work done while the fence grew counts only for the growth it was made for, with the
    // points it was made from.
    const bool usePrepared =
        prepared != 0 && _pending && _pending->id == prepared && _pending->baseCount == _vertexCount;
    if (usePrepared)
        while (!StepPending(std::numeric_limits<int>::max())) {
        }
    else
        _pending.reset();
    ForceGrassGrowth();
    if (sizeChanged) {
        if (usePrepared) {
            for (const Vec3& p : _pending->points) AppendPoint(p);
        } else if (!Grew()) {
            // The first size, or a field that lost ground on either side: laid out anew, since
            // old points would lie outside it.
            ClearPoints();
            AddVertices({{_center.x, _center.z}, _sizeExtents}, nullptr);
        } else {
            AddStrips(nullptr);
        }
    }

    if (!mesh) {
        mesh = Mesh::Create("Grass Field");
        if (_meshFilter) _meshFilter->sharedMesh = mesh;
    }
    // The mesh already holds every point up to the last upload, standing.
    mesh->Reserve(vertices.capacity(), vertices.capacity());
    _upload.Upload(*mesh, {vertices, _normals, _colors, _lengths, _indicies}, _pointsEpoch);
    // The box of the positions, kept as they were placed (every point stands by now).
    mesh->SetBounds(vertices.empty() ? Aabb() : Aabb::FromMinMax(_low, _high));
    if (_grassRenderer) _grassRenderer->Rebuild();
}

void GrassField::AddVertices(LatticeRect rect, std::vector<Vec3>* stage) {
    if (!(_gap > 0.f)) return;
    ReserveRoom(vertices.size() + LatticeRoom(rect, _gap));
    ForEachLatticePoint(
        rect, _gap, [this](Vec3 p) { return IsInNoGrassCircle(p); },
        [this, stage](Vec3 p) {
            if (stage)
                stage->push_back(p);
            else
                AppendPoint(p);
        });
}

void GrassField::ReserveRoom(std::size_t count) {
    if (count <= vertices.capacity()) return;
    const std::size_t room = count + count / 4;
    vertices.reserve(room);
    _normals.reserve(room);
    _indicies.reserve(room);
    _colors.reserve(room);
    _lengths.reserve(room);
}

void GrassField::AppendPoint(Vec3 p) {
    if (vertices.empty()) _low = _high = p;
    _low = {std::min(_low.x, p.x), 0.f, std::min(_low.z, p.z)};
    _high = {std::max(_high.x, p.x), 0.f, std::max(_high.z, p.z)};
    vertices.push_back(p);
    _normals.push_back(_normal);
    _indicies.push_back(_vertexCount);
    _lengths.push_back(_lengthVector);
    _colors.push_back(_color);
    ++_vertexCount;
}

int GrassField::Prepare() {
    GridManager* manager = GridManager::instance();
    if (!manager) return 0;
    static int ids = 0;
    auto pending = std::make_unique<Pending>();
    pending->id = ++ids;
    pending->baseCount = _vertexCount;
    pending->cellSize = manager->_cellSize;
    AddStrips(&pending->points);
    _pending = std::move(pending);
    StartRoutine(PrepareOverFrames(_pending->id));
    return _pending->id;
}

Routine GrassField::PrepareOverFrames(int id) {
    // A slice a frame, so no frame of the growth carries the whole field.
    constexpr int kPointsPerFrame = 4096;
    do co_await NextFrame();
    while (_pending && _pending->id == id && !StepPending(kPointsPerFrame));
}

bool GrassField::StepPending(int budget) {
    Pending& p = *_pending;
    const int total = p.baseCount + static_cast<int>(p.points.size());
    const auto at = [&](int i) {
        return i < p.baseCount ? vertices[static_cast<std::size_t>(i)]
                               : p.points[static_cast<std::size_t>(i - p.baseCount)];
    };
    switch (p.stage) {
        case Pending::Stage::Room:
            // The lists and the mesh take their new size now, not in the frame the growth ends.
            ReserveRoom(static_cast<std::size_t>(total));
            if (mesh) mesh->Reserve(vertices.capacity(), vertices.capacity());
            p.stage = Pending::Stage::Layout;
            return false;
        case Pending::Stage::Layout:
            p.grid = std::make_unique<Grid>();
            p.grid->Create(_size, _center2D, p.cellSize);
            p.filing.Start(*p.grid, total);
            p.stage = Pending::Stage::Filing;
            return false;
        case Pending::Stage::Filing:
            if (!p.filing.Step(budget, at)) return false;
            p.stage = Pending::Stage::Ready;
            return true;
        case Pending::Stage::Ready:
            return true;
    }
    return true;
}

bool GrassField::IsInNoGrassCircle(Vec3 position) const {
    for (const Ref<NoGrassCircle>& c : _noGrassCircles)
        if (c && c->InCircle(position)) return true;
    return false;
}

void GrassField::CreateGrid() {
    GridManager* manager = GridManager::instance();
    // A growth's grid was filed while the fence grew; it is taken as it stands, and the grid
    // it replaces (cells, lists and all) is let go of in the next frame.
    std::unique_ptr<Pending> pending = std::move(_pending);
    if (manager && pending && pending->stage == Pending::Stage::Ready && pending->cellSize == manager->_cellSize) {
        _retired = manager->Adopt(std::move(*pending->grid));
        StartRoutine(DropRetiredGrid());
        return;
    }
    if (manager) {
        manager->CreateGrid(_size, _center2D);
        WriteGrassIndicesInGridCells(*manager->grid());
    }
    pending.reset();
    // The old cells and their lists are gone; hand their pages back.
    Memory::Collect();
}

Routine GrassField::DropRetiredGrid() {
    co_await NextFrame();
    _retired = Grid{};
    Memory::Collect();
}

void GrassField::WriteGrassIndicesInGridCells(Grid& grid) const {
    _filing.Start(grid, static_cast<int>(vertices.size()));
    _filing.FileAll([this](int i) { return vertices[static_cast<std::size_t>(i)]; });
}

void GrassField::ForceGrassGrowth() {
    StopAllRoutines();
    for (Vec3& v : vertices) v.y = 0.f;
}

void GrassField::TemporaryHideGrassByIndices(const std::vector<int>& indices, std::function<void()> onComplete) {
    StartRoutine(HideGrass(indices, std::move(onComplete)));
}

Routine GrassField::HideGrass(const std::vector<int>& indices, std::function<void()> onComplete) {
    return HideForAWhile(_grassRegenerationTime, [this, &indices, onComplete = std::move(onComplete)](bool hidden) {
        SetHeights(indices, hidden ? kHiddenY : 0.f);
        if (!hidden && onComplete) onComplete();
    });
}

void GrassField::TemporaryHideCell(Cell& cell, std::shared_ptr<Cell> keep) {
    StartRoutine(HideCell(&cell, std::move(keep)));
}

// Takes the cell itself rather than a callback, so a meal costs nothing but its (pooled) frame.
Routine GrassField::HideCell(Cell* cell, std::shared_ptr<Cell> keep) {
    return HideForAWhile(_grassRegenerationTime, [this, cell, keep = std::move(keep)](bool hidden) {
        SetHeights(cell->grassIndices, hidden ? kHiddenY : 0.f);
        if (!hidden) cell->Enable();
    });
}

void GrassField::SetHeights(const std::vector<int>& indices, float y) {
    const std::size_t n = vertices.size();
    for (int i : indices)
        if (static_cast<std::size_t>(i) < n) vertices[static_cast<std::size_t>(i)].y = y;
    if (_grassRenderer) _grassRenderer->Repaint();
}

}  // namespace meadow
