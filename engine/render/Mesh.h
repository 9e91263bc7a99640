#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/Math.h"
#include "engine/render/MeshTopology.h"

namespace meadow {

// Vertex channels (positions, normals, colours, uv0, tangents) and one index list per
// submesh, each with its topology. A mesh is made once and refilled in place: Clear() and
// the setters reuse the same object and, when the data fits, the same GPU buffers. The GPU
// copy is refreshed lazily before the next draw. Front faces wind clockwise seen from the
// front, and the face normal of (a, b, c) is Cross(b - a, c - a).
class Mesh {
public:
    explicit Mesh(std::string name = "Mesh");
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    static std::shared_ptr<Mesh> Create(std::string name = "Mesh") { return std::make_shared<Mesh>(std::move(name)); }
    // An independent copy of the CPU data (the GPU copy is made on first draw).
    std::shared_ptr<Mesh> Clone() const;

    std::string name;

    // Empties every channel and index list; the object and its GPU buffers stay.
    void Clear();
    // Makes room for this many vertices (positions, normals, colours, uv0) and indices (in
    // submesh 0), and with `recalculation` for the tangents and the recalculations' working
    // lists, so that refills up to that size allocate nothing.
    void Reserve(std::size_t vertexCount, std::size_t indexCount, bool recalculation = false);

    // Refused (with a diagnostic) when an index list still refers past the new count.
    void SetVertices(std::span<const Vec3> positions);
    // The other channels must hold one entry per vertex; a mismatched one is refused.
    void SetNormals(std::span<const Vec3> normals);
    void SetColors(std::span<const Rgba> colors);
    // Only channel 0 exists.
    void SetUVs(int channel, std::span<const Vec2> uvs);
    // xyz along the surface's u direction, w = ±1 for the bitangent's side.
    void SetTangents(std::span<const glm::vec4> tangents);

    // Adds vertices after those the mesh holds, and their indices to a submesh (which keeps its
    // topology, or takes `topology` while empty), copying only what is new. Each channel the
    // mesh fills needs an entry per new vertex and a channel it lacks stays empty; refused
    // (with a diagnostic) otherwise, or when an index is outside the vertices. The bounds are
    // left as they were.
    bool Append(std::span<const Vec3> positions, std::span<const Vec3> normals, std::span<const Rgba> colors,
                std::span<const Vec2> uvs, std::span<const int> indices, MeshTopology topology, int submesh = 0);

    // Triangle indices of a submesh; recalculates the bounds unless asked not to.
    void SetTriangles(std::span<const int> indices, int submesh = 0, bool calculateBounds = true);
    // Indices of any topology. Refused when an index is negative or past the vertex count,
    // or when the count does not fit the topology.
    void SetIndices(std::span<const int> indices, MeshTopology topology, int submesh = 0,
                    bool calculateBounds = true);

    const std::vector<Vec3>& vertices() const { return _positions; }
    const std::vector<Vec3>& normals() const { return _normals; }
    const std::vector<Rgba>& colors() const { return _colors; }
    const std::vector<Vec2>& uv() const { return _uv0; }
    const std::vector<glm::vec4>& tangents() const { return _tangents; }
    int vertexCount() const { return static_cast<int>(_positions.size()); }

    int subMeshCount() const { return static_cast<int>(_submeshes.size()); }
    // Extra submeshes start empty; dropped ones take their indices with them.
    void SetSubMeshCount(int count);
    const std::vector<int>& GetIndices(int submesh = 0) const;
    MeshTopology GetTopology(int submesh = 0) const;
    // Every triangle index of every triangle submesh, in submesh order.
    std::vector<int> triangles() const;

    const Aabb& bounds() const { return _bounds; }
    void SetBounds(const Aabb& b) { _bounds = b; }
    // From the positions; an empty mesh gets a zero box at the origin.
    void RecalculateBounds();
    // Area-weighted average of the face normals around each vertex, over the triangle
    // submeshes. Vertices no triangle uses point up.
    void RecalculateNormals();
    // From positions, normals and uv0 (computing the normals first when there are none).
    // Without uv0 the tangent is any direction along the surface.
    void RecalculateTangents();

    // Engine side: refreshes the GPU copy if needed; false when there is nothing to draw.
    bool PrepareForDraw();
    // Draws one submesh (the currently bound program does the rest).
    void DrawSubmesh(int submesh, int instanceCount = 1) const;
    // Feeds the per-copy attributes 8 to 14 of instanced draws (four columns of the
    // object-to-world matrix, then three of the normal matrix, each a vec4) from `buffer`,
    // starting at byte `offset`; call after PrepareForDraw, before DrawSubmesh.
    void BindInstances(std::uint32_t buffer, std::size_t offset) const;
    static constexpr int kFirstInstanceAttribute = 8;
    static constexpr int kInstanceStride = 7 * 16;
    // Bumped whenever PrepareForDraw sends changed vertices or indices to the GPU.
    std::uint32_t contentVersion() const { return _contentVersion; }
    // Triangles one draw of the submesh submits (0 for other topologies).
    int TriangleCount(int submesh) const;
    // Bytes the mesh holds on the CPU, for budgets and benches.
    std::size_t cpuBytes() const;
    // GPU buffer (re)allocations so far; a refill that fits the existing buffers adds none.
    std::uint32_t gpuBufferAllocations() const { return _gpuAllocations; }

private:
    struct Submesh {
        std::vector<int> indices;
        MeshTopology topology = MeshTopology::Triangles;
    };
    struct Gpu;
    bool IndicesFit(std::span<const int> indices, int vertexCount) const;

    std::vector<Vec3> _positions;
    std::vector<Vec3> _normals;
    std::vector<Rgba> _colors;
    std::vector<Vec2> _uv0;
    std::vector<glm::vec4> _tangents;
    std::vector<Submesh> _submeshes;
    Aabb _bounds;
    std::unique_ptr<Gpu> _gpu;
    std::uint32_t _gpuAllocations = 0;
    std::uint32_t _contentVersion = 0;
    // Kept between recalculations so a mesh refilled every frame allocates nothing.
    std::vector<Vec3> _scratchA, _scratchB;
    std::vector<unsigned char> _scratchUsed;
    bool _verticesDirty = true;
    bool _indicesDirty = true;
};

} // namespace meadow
