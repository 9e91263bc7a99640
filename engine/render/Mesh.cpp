/*
 * Keeps vertex channels and submesh indices on the CPU and copies them to one vertex array, one
 * interleaved vertex buffer and one index buffer when the mesh is to be drawn. Setters check their
 * input, replace the CPU data and raise _verticesDirty or _indicesDirty; PrepareForDraw uploads
 * what is dirty and records a range per submesh, which DrawSubmesh then draws. The order for a
 * draw is therefore PrepareForDraw, BindInstances if the draw is instanced, then DrawSubmesh. When
 * filling a mesh, positions come first, because the other channels and the indices are checked
 * against the vertex count.
 */
#include "engine/render/Mesh.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/render/GraphicsDevice.h"

namespace meadow {

// The GL side of a mesh, made by the first PrepareForDraw that has a context and vertices.
// Generation 0 means nothing is held: the device counts up from 1, so 0 does not match.
struct Mesh::Gpu {
    std::uint32_t generation = 0;
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ebo = 0;
    // Bytes allocated, which may be more than the bytes in use.
    std::size_t vboCapacity = 0;
    std::size_t eboCapacity = 0;
    // A submesh as it was last uploaded. Draws read this and not _submeshes, so edits show only
    // after the next PrepareForDraw.
    struct Range {
        std::size_t offset = 0;  // in indices
        GLsizei count = 0;
        GLenum mode = GL_TRIANGLES;
    };
    std::vector<Range> ranges;
    bool instanceLayout = false;  // attributes 8-14 set up on binding 1

    bool live() const { return generation == GraphicsDevice::generation() && GraphicsDevice::hasGL(); }
    void Release() {
        if (live()) {
            glDeleteVertexArrays(1, &vao);
            GLuint b[2] = {vbo, ebo};
            glDeleteBuffers(2, b);
        }
        vao = vbo = ebo = 0;
        vboCapacity = eboCapacity = 0;
        generation = 0;
        // The instance attributes were part of the deleted vertex array; a new one starts with
        // them disabled and must be set up again.
        instanceLayout = false;
    }
    ~Gpu() { Release(); }
};

namespace {
// Calls f(a, b, c) with the vertex indices of each triangle of the triangle submeshes.
template <class Submeshes, class F>
void ForEachTriangle(const Submeshes& submeshes, F&& f) {
    for (const auto& s : submeshes) {
        if (s.topology != MeshTopology::Triangles) continue;
        // Adding on the left avoids an unsigned underflow for lists shorter than 3. Indices left
        // over are skipped: 7 of them give the triangles at 0 and 3.
        for (std::size_t t = 0; t + 2 < s.indices.size(); t += 3)
            f(static_cast<std::size_t>(s.indices[t]), static_cast<std::size_t>(s.indices[t + 1]),
              static_cast<std::size_t>(s.indices[t + 2]));
    }
}

GLenum ModeOf(MeshTopology t) {
    switch (t) {
    case MeshTopology::Lines: return GL_LINES;
    case MeshTopology::LineStrip: return GL_LINE_STRIP;
    case MeshTopology::Points: return GL_POINTS;
    default: return GL_TRIANGLES;
    }
}
const char* TopologyName(MeshTopology t) {
    switch (t) {
    case MeshTopology::Lines: return "lines";
    case MeshTopology::LineStrip: return "line strip";
    case MeshTopology::Points: return "points";
    default: return "triangles";
    }
}
} // namespace

// A mesh has at least one submesh from here on; Clear and SetSubMeshCount keep to this, and
// Reserve relies on it.
Mesh::Mesh(std::string n) : name(std::move(n)) { _submeshes.resize(1); }
Mesh::~Mesh() = default;

// GL objects and scratch vectors are not copied. The clone makes its own buffers at its first
// PrepareForDraw, which marks everything dirty.
std::shared_ptr<Mesh> Mesh::Clone() const {
    auto m = std::make_shared<Mesh>(name);
    m->_positions = _positions;
    m->_normals = _normals;
    m->_colors = _colors;
    m->_uv0 = _uv0;
    m->_tangents = _tangents;
    m->_submeshes = _submeshes;
    m->_bounds = _bounds;
    return m;
}

// The vectors keep their capacity, so refilling to a similar size allocates little or nothing. The
// GL buffers stay as well and are overwritten by a later upload.
void Mesh::Clear() {
    _positions.clear();
    _normals.clear();
    _colors.clear();
    _uv0.clear();
    _tangents.clear();
    _submeshes.resize(1);
    // The resize above keeps the contents of submesh 0, so they are cleared by hand.
    _submeshes[0].indices.clear();
    _submeshes[0].topology = MeshTopology::Triangles;
    _bounds = Aabb();
    _verticesDirty = _indicesDirty = true;
}

// Indices are reserved for submesh 0 alone. `recalculation` adds the tangents and the working
// space that RecalculateNormals and RecalculateTangents use.
void Mesh::Reserve(std::size_t vertexCount, std::size_t indexCount, bool recalculation) {
    _positions.reserve(vertexCount);
    _normals.reserve(vertexCount);
    _colors.reserve(vertexCount);
    _uv0.reserve(vertexCount);
    _submeshes[0].indices.reserve(indexCount);
    if (!recalculation) return;
    _tangents.reserve(vertexCount);
    _scratchA.reserve(vertexCount);
    _scratchB.reserve(vertexCount);
    _scratchUsed.reserve(vertexCount);
}

// Replaces positions only. Other channels keep their old length, and one that no longer matches
// the vertex count is left out of the upload until it is set again. Bounds are not recalculated.
void Mesh::SetVertices(std::span<const Vec3> positions) {
    // Stays at -1 when there are no indices, so even an empty span then passes the test below.
    int maxIndex = -1;
    for (const Submesh& s : _submeshes)
        for (int i : s.indices) maxIndex = std::max(maxIndex, i);
    if (maxIndex >= static_cast<int>(positions.size())) {
        Log::Diag("mesh '" + name + "': " + std::to_string(positions.size()) +
                  " vertices are fewer than the indices refer to (index " + std::to_string(maxIndex) +
                  "); Clear() the mesh before refilling it");
        return;
    }
    _positions.assign(positions.begin(), positions.end());
    _verticesDirty = true;
}

namespace {
// An empty input is accepted and drops the channel. On a wrong length `out` is left alone and
// false tells the caller not to mark the mesh dirty.
template <class T>
bool AssignChannel(const std::string& mesh, const char* channel, std::span<const T> in, std::vector<T>& out,
                   std::size_t vertexCount) {
    if (!in.empty() && in.size() != vertexCount) {
        Log::Diag("mesh '" + mesh + "': " + std::to_string(in.size()) + " " + channel + " for " +
                  std::to_string(vertexCount) + " vertices; the channel needs one per vertex");
        return false;
    }
    out.assign(in.begin(), in.end());
    return true;
}
} // namespace

void Mesh::SetNormals(std::span<const Vec3> v) {
    if (AssignChannel(name, "normals", v, _normals, _positions.size())) _verticesDirty = true;
}
void Mesh::SetColors(std::span<const Rgba> v) {
    if (AssignChannel(name, "colours", v, _colors, _positions.size())) _verticesDirty = true;
}
void Mesh::SetUVs(int channel, std::span<const Vec2> v) {
    if (channel != 0) {
        Log::Diag("mesh '" + name + "': uv channel " + std::to_string(channel) + " does not exist; only 0 does");
        return;
    }
    if (AssignChannel(name, "uvs", v, _uv0, _positions.size())) _verticesDirty = true;
}
void Mesh::SetTangents(std::span<const glm::vec4> v) {
    if (AssignChannel(name, "tangents", v, _tangents, _positions.size())) _verticesDirty = true;
}

// The count is passed in so that Append can test against the size the mesh is about to have.
bool Mesh::IndicesFit(std::span<const int> indices, int count) const {
    for (int i : indices)
        if (i < 0 || i >= count) {
            Log::Diag("mesh '" + name + "': index " + std::to_string(i) + " is outside the " + std::to_string(count) +
                      " vertices");
            return false;
        }
    return true;
}

// Every check comes before the first insert, so a refused call leaves the mesh unchanged. Indices
// count from the start of the whole mesh: with 4 vertices present, the first appended one is index
// 4. Bounds are not updated here.
bool Mesh::Append(std::span<const Vec3> positions, std::span<const Vec3> normals, std::span<const Rgba> colors,
                  std::span<const Vec2> uvs, std::span<const int> indices, MeshTopology topology, int submesh) {
    const std::size_t had = _positions.size(), added = positions.size();
    // In an empty mesh a channel is given in full or not at all. Later pieces must continue the
    // channels held and bring no new ones: with 100 vertices, 100 normals and no uvs, a piece of
    // 20 vertices needs 20 normals and no uvs. Otherwise a channel would no longer have one value
    // per vertex.
    const auto fits = [&](std::size_t channel, std::size_t given) {
        return had == 0 ? (given == 0 || given == added) : (channel == had ? given == added : given == 0);
    };
    // Names the first channel that does not match. Append has no tangent input, so a mesh holding
    // tangents is refused; they can be recalculated after the last piece.
    const char* bad = !fits(_normals.size(), normals.size())   ? "normals"
                      : !fits(_colors.size(), colors.size())   ? "colours"
                      : !fits(_uv0.size(), uvs.size())         ? "uvs"
                      : !_tangents.empty()                     ? "tangents"
                                                               : nullptr;
    if (bad) {
        Log::Diag("mesh '" + name + "': appended " + bad + " do not match the channel the mesh holds");
        return false;
    }
    if (submesh < 0 || submesh >= subMeshCount()) {
        Log::Diag("mesh '" + name + "': submesh " + std::to_string(submesh) + " does not exist (" +
                  std::to_string(subMeshCount()) + " submeshes)");
        return false;
    }
    Submesh& sub = _submeshes[static_cast<std::size_t>(submesh)];
    // A submesh is drawn with one mode, so its topology may change only while it is empty.
    if (!sub.indices.empty() && sub.topology != topology) {
        Log::Diag("mesh '" + name + "': appended " + TopologyName(topology) + " to a submesh of " +
                  TopologyName(sub.topology));
        return false;
    }
    if (!IndicesFit(indices, static_cast<int>(had + added))) return false;
    _positions.insert(_positions.end(), positions.begin(), positions.end());
    _normals.insert(_normals.end(), normals.begin(), normals.end());
    _colors.insert(_colors.end(), colors.begin(), colors.end());
    _uv0.insert(_uv0.end(), uvs.begin(), uvs.end());
    sub.indices.insert(sub.indices.end(), indices.begin(), indices.end());
    sub.topology = topology;
    _verticesDirty = _indicesDirty = true;
    return true;
}

void Mesh::SetTriangles(std::span<const int> indices, int submesh, bool calculateBounds) {
    SetIndices(indices, MeshTopology::Triangles, submesh, calculateBounds);
}

void Mesh::SetIndices(std::span<const int> indices, MeshTopology topology, int submesh, bool calculateBounds) {
    if (submesh < 0 || submesh >= subMeshCount()) {
        Log::Diag("mesh '" + name + "': submesh " + std::to_string(submesh) + " does not exist (" +
                  std::to_string(subMeshCount()) + " submeshes)");
        return;
    }
    // Line strips and points accept a list of any length. Triangles need a multiple of 3 and lines
    // a multiple of 2, so 7 indices are refused for both.
    const std::size_t per = topology == MeshTopology::Triangles ? 3 : (topology == MeshTopology::Lines ? 2 : 1);
    if (indices.size() % per != 0) {
        Log::Diag("mesh '" + name + "': " + std::to_string(indices.size()) + " indices do not make whole " +
                  TopologyName(topology));
        return;
    }
    if (!IndicesFit(indices, vertexCount())) return;
    Submesh& s = _submeshes[static_cast<std::size_t>(submesh)];
    s.indices.assign(indices.begin(), indices.end());
    s.topology = topology;
    _indicesDirty = true;
    // The bounds come from all positions, including vertices that no index uses.
    if (calculateBounds) RecalculateBounds();
}

// Shrinking drops the indices of the last submeshes; growing adds empty ones. The dirty flag makes
// the next upload rebuild the ranges to match.
void Mesh::SetSubMeshCount(int count) {
    if (count < 1) count = 1;
    _submeshes.resize(static_cast<std::size_t>(count));
    _indicesDirty = true;
}

const std::vector<int>& Mesh::GetIndices(int submesh) const {
    // Static, so that the reference returned for a submesh out of range stays valid.
    static const std::vector<int> kEmpty;
    if (submesh < 0 || submesh >= subMeshCount()) return kEmpty;
    return _submeshes[static_cast<std::size_t>(submesh)].indices;
}

MeshTopology Mesh::GetTopology(int submesh) const {
    if (submesh < 0 || submesh >= subMeshCount()) return MeshTopology::Triangles;
    return _submeshes[static_cast<std::size_t>(submesh)].topology;
}

// Joins the triangle submeshes in order into a new vector; lines and points are left out.
std::vector<int> Mesh::triangles() const {
    std::vector<int> out;
    for (const Submesh& s : _submeshes)
        if (s.topology == MeshTopology::Triangles) out.insert(out.end(), s.indices.begin(), s.indices.end());
    return out;
}

void Mesh::RecalculateBounds() {
    if (_positions.empty()) {
        _bounds = Aabb();
        return;
    }
    // Starting from a vertex and not from zero keeps the origin out of the box: positions with x
    // from 5 to 7 give a minimum of 5.
    Vec3 mn = _positions[0], mx = _positions[0];
    for (const Vec3& p : _positions) {
        mn = Vec3::Min(mn, p);
        mx = Vec3::Max(mx, p);
    }
    _bounds = Aabb::FromMinMax(mn, mx);
}

void Mesh::RecalculateNormals() {
    // The sums build up in the normals channel itself, so no second vector is needed.
    std::vector<Vec3>& sum = _normals;
    sum.assign(_positions.size(), Vec3::zero());
    // Marks vertices that belong to some triangle; the others have no direction to average.
    std::vector<unsigned char>& used = _scratchUsed;
    used.assign(_positions.size(), 0);
    ForEachTriangle(_submeshes, [&](std::size_t a, std::size_t b, std::size_t c) {
        // Unnormalised cross: its length is twice the area, which weights the average.
        const Vec3 n = Vec3::Cross(_positions[b] - _positions[a], _positions[c] - _positions[a]);
        // Triangles that share a vertex index blend into one smooth normal. Areas of 2 and 0.5
        // weigh in at 4 and 1. Vertices duplicated at the same position are summed apart and keep
        // a hard edge.
        sum[a] += n;
        sum[b] += n;
        sum[c] += n;
        used[a] = used[b] = used[c] = 1;
    });
    for (std::size_t i = 0; i < sum.size(); ++i) {
        Vec3 n = sum[i].normalized();
        // Unused vertices, and those whose triangles cancel out or have no area, get the up
        // direction so that no zero normal is stored.
        sum[i] = used[i] && n.sqrMagnitude() > 0.f ? n : Vec3::up();
    }
    _verticesDirty = true;
}

void Mesh::RecalculateTangents() {
    const std::size_t n = _positions.size();
    // The tangents are made perpendicular to the normals, so there must be one for each vertex
    // first.
    if (_normals.size() != n) RecalculateNormals();
    std::vector<Vec3>& tan = _scratchA;
    std::vector<Vec3>& bit = _scratchB;
    tan.assign(n, Vec3::zero());
    bit.assign(n, Vec3::zero());
    // Without matching uvs both sums stay zero, and each vertex takes the perpendicular fallback
    // below.
    const bool hasUv = _uv0.size() == n;
    if (hasUv) {
        ForEachTriangle(_submeshes, [&](std::size_t a, std::size_t b, std::size_t c) {
            const Vec3 e1 = _positions[b] - _positions[a], e2 = _positions[c] - _positions[a];
            const Vec2 d1 = _uv0[b] - _uv0[a], d2 = _uv0[c] - _uv0[a];
            const float det = d1.x * d2.y - d2.x * d1.y;
            // The determinant is twice the triangle's signed area in uv space. Near zero the uvs
            // give no direction and 1 / det would blow up, so the triangle adds nothing.
            if (std::fabs(det) < 1e-12f) return;
            const float r = 1.f / det;
            // Solves e1 = d1.x * sdir + d1.y * tdir and the same for e2, giving the directions in
            // which u and v grow. With d1 = (1, 0) and d2 = (0, 1), det is 1, sdir is e1 and tdir
            // is e2. Mirrored, with d1 = (-1, 0), det is -1 and sdir becomes -e1.
            const Vec3 sdir = (e1 * d2.y - e2 * d1.y) * r;
            const Vec3 tdir = (e2 * d1.x - e1 * d2.x) * r;
            for (std::size_t v : {a, b, c}) {
                tan[v] += sdir;
                bit[v] += tdir;
            }
        });
    }
    _tangents.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3 nn = _normals[i];
        // Gram-Schmidt against the normal; fall back to any perpendicular direction.
        Vec3 t = (tan[i] - nn * Vec3::Dot(nn, tan[i])).normalized();
        if (t.sqrMagnitude() == 0.f) {
            // A cross product with a nearly parallel vector has almost no length, so a normal
            // close to the y axis uses the x axis as its helper.
            const Vec3 helper = std::fabs(nn.y) < 0.99f ? Vec3::up() : Vec3::right();
            t = Vec3::Cross(helper, nn).normalized();
            // Reached when the normal itself is zero, which SetNormals does not rule out.
            if (t.sqrMagnitude() == 0.f) t = Vec3::right();
        }
        // Stores which side the bitangent lies on, so that cross(normal, tangent) * w points along
        // it. Mirrored uvs give -1; a vertex with no bitangent sum gets 1.
        const float w = Vec3::Dot(Vec3::Cross(nn, t), bit[i]) < 0.f ? -1.f : 1.f;
        _tangents[i] = glm::vec4(t.x, t.y, t.z, w);
    }
    _verticesDirty = true;
}

// Counts capacity and not size, so reserved space is included. Scratch vectors and GL buffers are
// outside the sum.
std::size_t Mesh::cpuBytes() const {
    std::size_t b = _positions.capacity() * sizeof(Vec3) + _normals.capacity() * sizeof(Vec3) +
                    _colors.capacity() * sizeof(Rgba) + _uv0.capacity() * sizeof(Vec2) +
                    _tangents.capacity() * sizeof(glm::vec4);
    for (const Submesh& s : _submeshes) b += s.indices.capacity() * sizeof(int);
    return b;
}

// Brings the GL buffers up to date, and returns false when there is nothing to draw or the vertex
// buffer cannot be written. Without changes it makes no GL calls, so it is cheap to call before
// each draw.
bool Mesh::PrepareForDraw() {
    if (!GraphicsDevice::hasGL() || _positions.empty()) return false;
    if (!_gpu) _gpu = std::make_unique<Gpu>();
    Gpu& g = *_gpu;
    if (!g.live()) {
        // With a context that is not the one the names came from, this only resets names and
        // capacities; zero capacities make both buffers be allocated again below.
        g.Release();
        g.generation = GraphicsDevice::generation();
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
        glBindVertexArray(g.vao);
        // The vertex array remembers this binding, which is why the index upload below writes to
        // the element target without binding the buffer again.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
        _verticesDirty = _indicesDirty = true;
    }
    // Bind-based (both backends have it): the arrays are set up on the mesh's own vertex array.
    const bool upload = _verticesDirty || _indicesDirty;
    if (upload) glBindVertexArray(g.vao);
    const std::size_t n = _positions.size();
    // Goes up once per call that uploads, however many setters ran before it.
    if (_verticesDirty || _indicesDirty) ++_contentVersion;
    if (_verticesDirty) {
        // One buffer, the channels interleaved at fixed offsets within a vertex: every mesh with
        // the same channels then has the same vertex layout, whatever its size, and the GL
        // driver reuses one compiled vertex stage for all of them (channels laid one after the
        // other gave each small mesh a layout, and a compile, of its own). Channels a mesh
        // lacks read the generic values.
        struct Channel {
            GLuint location;
            const std::byte* data;
            std::size_t size;  // bytes a vertex, 0 when the mesh lacks the channel
            GLint components;
        };
        // A channel whose length differs from the vertex count is treated as absent, so the copy
        // below cannot read past its end.
        const bool normalsOk = _normals.size() == n, colorsOk = _colors.size() == n, uvOk = _uv0.size() == n,
                   tangentsOk = _tangents.size() == n;
        auto bytes = [](const auto& v) { return reinterpret_cast<const std::byte*>(v.data()); };
        const Channel channels[] = {
            {0, bytes(_positions), sizeof(Vec3), 3},
            {1, bytes(_normals), normalsOk ? sizeof(Vec3) : 0, 3},
            {2, bytes(_colors), colorsOk ? sizeof(Rgba) : 0, 4},
            {3, bytes(_uv0), uvOk ? sizeof(Vec2) : 0, 2},
            {4, bytes(_tangents), tangentsOk ? sizeof(glm::vec4) : 0, 4},
        };
        // Only channels present take up room: positions, normals and uvs give 12 + 12 + 8 = 32
        // bytes, with the uvs at offset 24.
        std::size_t stride = 0;
        for (const Channel& c : channels) stride += c.size;
        const std::size_t total = stride * n;
        if (total > g.vboCapacity) {
            // A quarter extra lets a growing mesh skip reallocations: 4000 bytes needed allocate
            // 5000, and a later 4800 still fits.
            g.vboCapacity = total + total / 4;
            ++_gpuAllocations;
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.vboCapacity), nullptr, GL_DYNAMIC_DRAW);
        }
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        // The old contents may be discarded because the loop below writes every byte of the mapped
        // range.
        auto* out = static_cast<std::byte*>(
            glMapBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(total), GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT));
        // _verticesDirty is still set here, so the next call tries again.
        if (!out) {
            Log::Diag("mesh '" + name + "': its vertex buffer cannot be written");
            glBindVertexArray(0);
            return false;
        }
        std::size_t offset = 0;
        for (const Channel& c : channels) {
            if (c.size == 0) {
                // An earlier upload may have enabled this channel; left on, it would read the
                // buffer with an outdated layout.
                glDisableVertexAttribArray(c.location);
                continue;
            }
            for (std::size_t i = 0; i < n; ++i) std::memcpy(out + i * stride + offset, c.data + i * c.size, c.size);
            glEnableVertexAttribArray(c.location);
            // Records the buffer bound to GL_ARRAY_BUFFER together with the stride and offset, all
            // of which can change when channels come or go.
            glVertexAttribPointer(c.location, c.components, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                                  reinterpret_cast<const void*>(offset));
            offset += c.size;
        }
        glUnmapBuffer(GL_ARRAY_BUFFER);
        _verticesDirty = false;
    }
    if (_indicesDirty) {
        std::size_t total = 0;
        for (const Submesh& s : _submeshes) total += s.indices.size();
        if (total * sizeof(std::uint32_t) > g.eboCapacity) {
            // Four bytes an index plus one spare, again a quarter extra: 1000 indices need 4000
            // bytes and allocate 5000.
            g.eboCapacity = total * sizeof(std::uint32_t) + total;
            ++_gpuAllocations;
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.eboCapacity), nullptr, GL_DYNAMIC_DRAW);
        }
        g.ranges.clear();
        std::size_t offset = 0;
        for (const Submesh& s : _submeshes) {
            if (!s.indices.empty())
                glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(offset * sizeof(std::uint32_t)),
                                     static_cast<GLsizeiptr>(s.indices.size() * sizeof(std::uint32_t)),
                                     s.indices.data());
            // Empty submeshes get a range as well, so a range's position equals its submesh
            // number. Submeshes of 6 and 9 indices start at 0 and 6.
            g.ranges.push_back({offset, static_cast<GLsizei>(s.indices.size()), ModeOf(s.topology)});
            offset += s.indices.size();
        }
        _indicesDirty = false;
    }
    // Unbinding keeps later element buffer binds from changing this mesh's vertex array.
    if (upload) glBindVertexArray(0);
    return true;
}

// Draws nothing unless PrepareForDraw has uploaded the submesh in the current context. The vertex
// array stays bound afterwards.
void Mesh::DrawSubmesh(int submesh, int instanceCount) const {
    if (!_gpu || !_gpu->live() || submesh < 0 || submesh >= static_cast<int>(_gpu->ranges.size())) return;
    const Gpu::Range& r = _gpu->ranges[static_cast<std::size_t>(submesh)];
    if (r.count == 0) return;
    glBindVertexArray(_gpu->vao);
    // With an element buffer bound, GL takes this pointer as a byte offset: a range starting at
    // index 6 begins at byte 24.
    const void* offset = reinterpret_cast<const void*>(r.offset * sizeof(std::uint32_t));
    if (instanceCount == 1)
        glDrawElements(r.mode, r.count, GL_UNSIGNED_INT, offset);
    else
        glDrawElementsInstanced(r.mode, r.count, GL_UNSIGNED_INT, offset, instanceCount);
}

} // namespace meadow

namespace meadow {

// Points seven vec4 attributes at per-instance data that starts `offset` bytes into `buffer`, so
// several batches can share one buffer. PrepareForDraw must have run first.
void Mesh::BindInstances(std::uint32_t buffer, std::size_t offset) const {
    if (!_gpu || !_gpu->live()) return;
    // Bind-based calls, which every GL this engine runs on has.
    glBindVertexArray(_gpu->vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    for (GLuint i = 0; i < 7; ++i) {
        const GLuint loc = static_cast<GLuint>(kFirstInstanceAttribute) + i;
        // Enabling and the divisor of 1, which advances an attribute once per instance, are kept
        // by the vertex array and set once. The pointers are set on each call because the buffer
        // and offset may differ.
        if (!_gpu->instanceLayout) {
            glEnableVertexAttribArray(loc);
            glVertexAttribDivisor(loc, 1);
        }
        // Each vec4 takes 16 bytes, so the third one (i = 2) is read from offset + 32.
        glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset + i * 16)));
    }
    _gpu->instanceLayout = true;
    // The attribute pointers already hold their buffer, so this does not detach it. The vertex
    // array stays bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Gives 0 for a submesh that does not exist and for lines or points.
int Mesh::TriangleCount(int submesh) const {
    if (submesh < 0 || submesh >= subMeshCount()) return 0;
    const Submesh& s = _submeshes[static_cast<std::size_t>(submesh)];
    return s.topology == MeshTopology::Triangles ? static_cast<int>(s.indices.size() / 3) : 0;
}

} // namespace meadow
