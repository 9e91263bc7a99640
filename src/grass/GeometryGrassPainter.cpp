/*
 * Holds painted grass points, read from a JSON file or filled in by the scene, and turns them into
 * a mesh of single points. The lists run in parallel, and a point's place in them is its number in
 * the mesh, in the grid's cells and in the renderer's vertex buffer, so their order must not
 * change while any of these is in use. Queries look the points up by box, cell or radius. Hiding
 * touches the renderer's buffer alone and leaves the lists as painted, which is where the height
 * for growing back comes from.
 */
#include "src/grass/GeometryGrassPainter.h"

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/Assets.h"
#include "engine/assets/JsonDocument.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "src/grass/Cell.h"
#include "src/grass/GrassComputeRenderer.h"
#include "src/grass/Grid.h"
#include "src/grass/Regrowth.h"

namespace meadow {
namespace {
// Reads `field` as `per` numbers for each of `points` points (points < 0: as many as the
// array holds), each checked by `valid`; the first bad entry is reported and stops the read.
std::vector<float> ReadNumbers(JsonDocument& doc, const char* field, int per, int& points, bool (*valid)(double),
                               const char* wanted) {
    std::vector<float> out;
    const nlohmann::json* a = doc.Array(field);
    if (!a) return out;
    const std::size_t n = a->size();
    if (points < 0) {
        // With 3 numbers per point, 9 numbers set points to 3, while 10 leave a remainder and are
        // reported.
        if (n % static_cast<std::size_t>(per) != 0) {
            doc.AddError(field, "must hold " + std::to_string(per) + " numbers per point, got " + std::to_string(n));
            return out;
        }
        points = static_cast<int>(n / static_cast<std::size_t>(per));
    } else if (n != static_cast<std::size_t>(points) * static_cast<std::size_t>(per)) {
        doc.AddError(field, "must hold " + std::to_string(per) + " numbers per point (" + std::to_string(points) +
                                " points need " + std::to_string(points * per) + "), got " + std::to_string(n));
        return out;
    }
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const nlohmann::json& v = (*a)[i];
        // The type is tested first, since get<double> throws on a value that is not a number.
        if (!v.is_number() || !valid(v.get<double>())) {
            doc.AddError(std::string(field) + "." + std::to_string(i), std::string("must be ") + wanted + ", got " + v.dump());
            // Gives back nothing rather than a half-read list. The point count stays set, so the
            // other fields are still checked against it.
            return {};
        }
        out.push_back(v.get<float>());
    }
    return out;
}

bool Finite(double v) { return std::isfinite(v); }
// NaN fails both comparisons and infinity the second, so no separate test for finite is needed,
// unlike in NotNegative.
bool Unit(double v) { return v >= 0.0 && v <= 1.0; }
bool NotNegative(double v) { return std::isfinite(v) && v >= 0.0; }
} // namespace

void GeometryGrassPainter::Awake() {
    _grassComputeRenderer = GetComponent<GrassComputeRenderer>();
    if (!dataFile.empty()) {
        std::vector<std::string> errors;
        if (!Load(Assets::Path(dataFile), errors))
            for (const std::string& e : errors) Log::Diag(e);
    }
    // Reached without a mesh when no data file is named or its load failed; points filled in by
    // the scene then serve instead.
    if (!mesh && !positions.empty()) UpdateMesh();
}

// All or nothing: the file is read into local lists and checked in full, and the members are
// replaced only once no error is left. On failure the former points and mesh stay as they were.
bool GeometryGrassPainter::Load(const std::filesystem::path& file, std::vector<std::string>& errors) {
    std::string error;
    std::optional<JsonDocument> doc = JsonDocument::Load(file, error);
    if (!doc) {
        errors.push_back(error);
        return false;
    }
    int n = -1;
    const std::vector<float> p = ReadNumbers(*doc, "positions", 3, n, Finite, "a finite number");
    // A count still below 0 would let the next field set it. With 0, any numbers in the other
    // fields are reported as not matching the positions.
    if (n < 0) n = 0;
    const std::vector<float> c = ReadNumbers(*doc, "colors", 4, n, Unit, "a number from 0 to 1");
    const std::vector<float> nm = ReadNumbers(*doc, "normals", 3, n, Finite, "a finite number");
    const std::vector<float> l = ReadNumbers(*doc, "lengths", 2, n, NotNegative, "a number of 0 or more");
    // Waits for the reads to pass, because the loop indexes nm by point. It stops at the first
    // normal that has no length; for point 2 the error names entry 6.
    if (doc->ok()) {
        for (int k = 0; k < n; ++k) {
            const std::size_t i = static_cast<std::size_t>(k);
            if (Vec3(nm[3 * i], nm[3 * i + 1], nm[3 * i + 2]).normalized() == Vec3::zero()) {
                doc->AddError("normals." + std::to_string(3 * i), "point " + std::to_string(k) + " has no direction to grow in");
                break;
            }
        }
    }
    if (!doc->ok()) {
        errors.insert(errors.end(), doc->errors().begin(), doc->errors().end());
        return false;
    }

    positions.clear();
    colors.clear();
    indicies.clear();
    normals.clear();
    length.clear();
    for (int k = 0; k < n; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        positions.emplace_back(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
        colors.emplace_back(c[4 * i], c[4 * i + 1], c[4 * i + 2], c[4 * i + 3]);
        normals.push_back(Vec3(nm[3 * i], nm[3 * i + 1], nm[3 * i + 2]).normalized());
        length.emplace_back(l[2 * i], l[2 * i + 1]);
        indicies.push_back(k);
    }
    UpdateMesh();
    return true;
}

// Refills a mesh that already exists instead of replacing it, so whoever holds it sees the new
// points.
void GeometryGrassPainter::UpdateMesh() {
    if (!mesh) mesh = Mesh::Create("Painted Grass");
    mesh->Clear();
    mesh->SetVertices(positions);
    // Lists the scene filled by hand may lack a channel; the renderer then uses its defaults.
    if (normals.size() == positions.size()) mesh->SetNormals(normals);
    if (colors.size() == positions.size()) mesh->SetColors(colors);
    if (length.size() == positions.size()) mesh->SetUVs(0, length);
    // One index per vertex in list order, so that vertex k is point k.
    std::vector<int> all(positions.size());
    for (std::size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int>(k);
    mesh->SetIndices(all, MeshTopology::Points, 0, false);
    mesh->RecalculateBounds();
}

// position is the corner with the smallest x and z, not the centre, and y is ignored. Both edges
// count: size 2 at x = 4 takes 4 to 6, so a point on a shared edge is found by both neighbouring
// boxes.
std::vector<int> GeometryGrassPainter::GetGrassIndicesInBox(Vec3 position, float size) const {
    std::vector<int> found;
    for (std::size_t k = 0; k < positions.size(); ++k) {
        const Vec3& p = positions[k];
        if (p.x >= position.x && p.x <= position.x + size && p.z >= position.z && p.z <= position.z + size)
            found.push_back(static_cast<int>(k));
    }
    return found;
}

// Adds to what the cells already hold, so a grid should be filled once or its points are listed
// twice. Points for which the grid has no cell are passed over.
void GeometryGrassPainter::WriteGrassIndicesInGridCells(Grid& grid) const {
    for (std::size_t k = 0; k < positions.size(); ++k)
        if (Cell* cell = grid.GetCell(positions[k]).get()) cell->AddGrassIndex(static_cast<int>(k));
    grid.RemoveExtraCells();
}

// Measures in all three dimensions from the painted positions, so grass that is hidden at the
// moment still counts. A point exactly at the radius overlaps.
bool GeometryGrassPainter::OverlapsAtLeastOneGrass(Vec3 position, float radius) const {
    const float r2 = radius * radius;
    for (const Vec3& p : positions)
        if ((p - position).sqrMagnitude() <= r2) return true;
    return false;
}

// Looks again when the reference is empty, and may still return null, which HideGrass allows for.
GrassComputeRenderer* GeometryGrassPainter::Renderer() {
    if (!_grassComputeRenderer) _grassComputeRenderer = GetComponent<GrassComputeRenderer>();
    return _grassComputeRenderer.get();
}

void GeometryGrassPainter::TemporaryHideGrassByIndices(const std::vector<int>& indices, std::function<void()> onComplete) {
    StartRoutine(HideGrass(indices, std::move(onComplete)));
}

// Takes the list by value and moves it into the callback, because the caller's list may be gone
// before the grass grows back. The callback lowers the points when told hidden, and otherwise
// restores each painted height. The index is checked then because a Load during the wait may have
// left fewer points.
Routine GeometryGrassPainter::HideGrass(std::vector<int> indices, std::function<void()> onComplete) {
    return HideForAWhile(_grassRegenerationTime, [this, indices = std::move(indices),
                                                  onComplete = std::move(onComplete)](bool hidden) {
        if (GrassComputeRenderer* r = Renderer()) {
            for (int k : indices) {
                if (hidden) {
                    r->EditVertexBuffer(k, kHiddenY);
                    continue;
                }
                // Back to the painted height, which need not be the ground's 0.
                if (k >= 0 && static_cast<std::size_t>(k) < positions.size())
                    r->EditVertexBuffer(k, positions[static_cast<std::size_t>(k)].y);
            }
            r->needsRepaint = true;
        }
        // Stands outside the renderer test, so whoever waits for the regrowth is told even when
        // there is no renderer.
        if (!hidden && onComplete) onComplete();
    });
}

} // namespace meadow
