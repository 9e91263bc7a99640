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

namespace meadow {
namespace {
constexpr float kHiddenY = -10.f;
}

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

void GrassField::AddStrips() {
    // Only the new ground: a strip on each side over the whole new length, and one across the
    // old width at the far end. Earlier points keep their indices.
    _helperExtents = {_sizeDiff.x * 0.25f, _sizeExtents.y};
    _helperCenter = {_sizeDiff.x * 0.25f + (_center2D.x - _sizeExtents.x), _center2D.y};
    AddVertices();
    _helperCenter.x = -_helperCenter.x;
    AddVertices();
    _helperExtents = {_previousSize.x * 0.5f, _sizeDiff.y * 0.5f};
    _helperCenter = {_center2D.x, _sizeDiff.y * 0.5f + (_center2D.y - _sizeExtents.y)};
    AddVertices();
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
            _helperExtents = _sizeExtents;
            _helperCenter = {_center.x, _center.z};
            AddVertices();
        } else {
            AddStrips();
        }
    }

    if (!mesh) {
        mesh = Mesh::Create("Grass Field");
        if (_meshFilter) _meshFilter->sharedMesh = mesh;
    }
    // The mesh already holds every point up to the last upload, standing: only what was
    // appended since goes over, unless the points were laid out anew or the mesh is not the
    // one they went to.
    const std::size_t from = static_cast<std::size_t>(_uploadedCount);
    const bool appendOnly = mesh.get() == _uploadedTo && _uploadedEpoch == _pointsEpoch &&
                            mesh->vertexCount() == _uploadedCount && from <= vertices.size();
    mesh->Reserve(vertices.capacity(), vertices.capacity());
    if (!appendOnly || !mesh->Append(std::span(vertices).subspan(from), std::span(_normals).subspan(from),
                                     std::span(_colors).subspan(from), std::span(_lengths).subspan(from),
                                     std::span(_indicies).subspan(from), MeshTopology::Points)) {
        mesh->Clear();
        mesh->SetVertices(vertices);
        mesh->SetIndices(_indicies, MeshTopology::Points, 0, false);
        mesh->SetUVs(0, _lengths);
        mesh->SetColors(_colors);
        mesh->SetNormals(_normals);
    }
    _uploadedTo = mesh.get();
    _uploadedCount = _vertexCount;
    _uploadedEpoch = _pointsEpoch;
    // The box of the positions, kept as they were placed (every point stands by now).
    mesh->SetBounds(vertices.empty() ? Aabb() : Aabb::FromMinMax(_low, _high));
    if (_grassRenderer) _grassRenderer->Rebuild();
}

void GrassField::AddVertices() {
    // A gap of zero or less would never leave the rectangle.
    if (!(_gap > 0.f)) return;
    _edgeX = _helperCenter.x + _helperExtents.x;
    _edgeY = _helperCenter.y + _helperExtents.y;
    // Room for the rectangle's points and a quarter more, so a run of growths moves the lists
    // (and the mesh's copies) seldom.
    const float columns = std::floor(std::max(0.f, _helperExtents.x * 2.f) / _gap) + 2.f;
    const float rows = std::floor(std::max(0.f, _helperExtents.y * 2.f) / _gap) + 2.f;
    const std::size_t need = vertices.size() + static_cast<std::size_t>(std::min(columns * rows, 1e9f));
    if (need > vertices.capacity()) {
        const std::size_t room = need + need / 4;
        vertices.reserve(room);
        _normals.reserve(room);
        _indicies.reserve(room);
        _colors.reserve(room);
        _lengths.reserve(room);
    }
    // Summed step by step, as the lattice has always been laid out, so seams land on the
    // positions already there.
    for (float x = _helperCenter.x - _helperExtents.x; x <= _edgeX; x += _gap) {
        for (float z = _helperCenter.y - _helperExtents.y; z <= _edgeY; z += _gap) {
            _position = {x, 0.f, z};
            if (IsInNoGrassCircle(_position)) continue;
            if (_stageInto)
                _stageInto->push_back(_position);
            else
                AppendPoint(_position);
        }
    }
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
    _stageInto = &pending->points;
    AddStrips();
    _stageInto = nullptr;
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
            if (static_cast<std::size_t>(total) > vertices.capacity()) {
                const std::size_t room = static_cast<std::size_t>(total) + static_cast<std::size_t>(total) / 4;
                vertices.reserve(room);
                _normals.reserve(room);
                _indicies.reserve(room);
                _colors.reserve(room);
                _lengths.reserve(room);
            }
            if (mesh) mesh->Reserve(vertices.capacity(), vertices.capacity());
            p.stage = Pending::Stage::Layout;
            return false;
        case Pending::Stage::Layout:
            p.grid = std::make_unique<Grid>();
            p.grid->Create(_size, _center2D, p.cellSize);
            p.counts.assign(p.grid->cells.size(), 0);
            p.slots.resize(static_cast<std::size_t>(total));
            p.stage = Pending::Stage::Count;
            return false;
        case Pending::Stage::Count: {
            const int end = total - p.cursor > budget ? p.cursor + budget : total;
            for (; p.cursor < end; ++p.cursor) {
                const int slot = p.grid->SlotOf(at(p.cursor));
                p.slots[static_cast<std::size_t>(p.cursor)] = slot;
                if (slot >= 0) ++p.counts[static_cast<std::size_t>(slot)];
            }
            if (p.cursor < total) return false;
            for (std::size_t s = 0; s < p.counts.size(); ++s)
                if (p.counts[s] > 0) p.grid->cells[s]->grassIndices.reserve(static_cast<std::size_t>(p.counts[s]));
            p.cursor = 0;
            p.stage = Pending::Stage::File;
            return false;
        }
        case Pending::Stage::File: {
            const int end = total - p.cursor > budget ? p.cursor + budget : total;
            for (; p.cursor < end; ++p.cursor) {
                const int slot = p.slots[static_cast<std::size_t>(p.cursor)];
                if (slot >= 0) p.grid->cells[static_cast<std::size_t>(slot)]->AddGrassIndex(p.cursor);
            }
            if (p.cursor < total) return false;
            p.grid->RemoveExtraCells();
            p.stage = Pending::Stage::Ready;
            return true;
        }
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
    const int n = static_cast<int>(vertices.size());
    // Counted first, so every cell's list is made once at its size.
    std::vector<int>& slots = _slots;
    slots.resize(static_cast<std::size_t>(n));
    std::vector<int> counts(grid.cells.size(), 0);
    for (int i = 0; i < n; ++i) {
        const int slot = grid.SlotOf(vertices[static_cast<std::size_t>(i)]);
        slots[static_cast<std::size_t>(i)] = slot;
        if (slot >= 0) ++counts[static_cast<std::size_t>(slot)];
    }
    for (std::size_t s = 0; s < counts.size(); ++s)
        if (counts[s] > 0 && grid.cells[s]) grid.cells[s]->grassIndices.reserve(static_cast<std::size_t>(counts[s]));
    for (int i = 0; i < n; ++i) {
        const int slot = slots[static_cast<std::size_t>(i)];
        if (slot < 0) continue;
        if (Cell* cell = grid.cells[static_cast<std::size_t>(slot)].get()) cell->AddGrassIndex(i);
    }
    grid.RemoveExtraCells();
}

void GrassField::ForceGrassGrowth() {
    StopAllRoutines();
    for (Vec3& v : vertices) v.y = 0.f;
}

void GrassField::TemporaryHideGrassByIndices(const std::vector<int>& indices, std::function<void()> onComplete) {
    StartRoutine(HideGrass(indices, std::move(onComplete)));
}

Routine GrassField::HideGrass(const std::vector<int>& indices, std::function<void()> onComplete) {
    SetHeights(indices, kHiddenY);
    co_await Wait(_grassRegenerationTime);
    SetHeights(indices, 0.f);
    if (onComplete) onComplete();
}

void GrassField::TemporaryHideCell(Cell& cell, std::shared_ptr<Cell> keep) {
    StartRoutine(HideCell(&cell, std::move(keep)));
}

// Takes the cell itself rather than a callback, so a meal costs nothing but its (pooled) frame.
Routine GrassField::HideCell(Cell* cell, [[maybe_unused]] std::shared_ptr<Cell> keep) {
    SetHeights(cell->grassIndices, kHiddenY);
    co_await Wait(_grassRegenerationTime);
    SetHeights(cell->grassIndices, 0.f);
    cell->Enable();
}

void GrassField::SetHeights(const std::vector<int>& indices, float y) {
    const std::size_t n = vertices.size();
    for (int i : indices)
        if (static_cast<std::size_t>(i) < n) vertices[static_cast<std::size_t>(i)].y = y;
    if (_grassRenderer) _grassRenderer->Repaint();
}

}  // namespace meadow
