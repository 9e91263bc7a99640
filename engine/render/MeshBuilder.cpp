/*
 * Collects the vertices and triangles of simple shapes in shared lists and hands them to a Mesh.
 * Curved surfaces are ring profiles swept about the local y axis by Revolve, flat round faces come
 * from Fan, and boxes and quads are built from four-corner faces. All of them go through Vertex,
 * which appends, and Triangle, which settles the winding, so shape code need not order its
 * corners. Shapes accumulate until Clear; Fill and Build only read the lists, so more can be added
 * afterwards.
 */
#include "engine/render/MeshBuilder.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Mesh.h"

namespace meadow {

// Appends to all four lists together, which keeps them the same length; Mesh refuses a channel
// that lacks one entry per vertex. The returned index counts from the start of the whole model,
// not of the current shape.
int MeshBuilder::Vertex(Vec3 p, Vec3 n, Rgba c, Vec2 uv) {
    _positions.push_back(p);
    _normals.push_back(n);
    _colors.push_back(c);
    _uvs.push_back(uv);
    return static_cast<int>(_positions.size()) - 1;
}

void MeshBuilder::Triangle(int a, int b, int c, Vec3 outward) {
    const Vec3 pa = _positions[static_cast<std::size_t>(a)], pb = _positions[static_cast<std::size_t>(b)],
               pc = _positions[static_cast<std::size_t>(c)];
    const Vec3 n = Vec3::Cross(pb - pa, pc - pa);
    // The limit is absolute, whatever the model's scale: perpendicular edges of 0.0003 give a
    // cross product of length 9e-8, squared 8.1e-15, and the triangle is dropped. Its vertices
    // stay in the lists.
    if (n.sqrMagnitude() < 1e-14f) return;  // collapsed at a pole or apex
    // Swapping two corners negates the cross product, which is the face normal in Mesh's clockwise
    // convention.
    if (Vec3::Dot(n, outward) < 0.f) std::swap(b, c);
    _indices.insert(_indices.end(), {a, b, c});
}

MeshBuilder& MeshBuilder::AddBox(Vec3 center, Vec3 size, Rgba color, Quat rotation) {
    const Vec3 h = size * 0.5f;
    // Each face: its normal and two axes spanning it.
    const Vec3 faces[6][3] = {
        {Vec3::right(), Vec3::up(), Vec3::forward()}, {Vec3::left(), Vec3::up(), Vec3::forward()},
        {Vec3::up(), Vec3::forward(), Vec3::right()}, {Vec3::down(), Vec3::forward(), Vec3::right()},
        {Vec3::forward(), Vec3::up(), Vec3::right()}, {Vec3::back(), Vec3::up(), Vec3::right()},
    };
    for (const auto& f : faces) {
        const Vec3 n = f[0], u = f[1], v = f[2];
        // Scaling a unit axis by the half size keeps just that axis's half extent: for size (2, 4,
        // 6) the top face's centre is (0, 2, 0). Rotation comes later, so the size is measured
        // along the box's own axes.
        const Vec3 fc = Vec3::Scale(n, h);
        const Vec3 du = Vec3::Scale(u, h), dv = Vec3::Scale(v, h);
        const Vec3 wn = rotation * n;
        const Vec3 corners[4] = {fc - du - dv, fc + du - dv, fc + du + dv, fc - du + dv};
        const Vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        int idx[4];
        for (int k = 0; k < 4; ++k) idx[k] = Vertex(center + rotation * corners[k], wn, color, uvs[k]);
        Triangle(idx[0], idx[1], idx[2], wn);
        Triangle(idx[0], idx[2], idx[3], wn);
    }
    return *this;
}

MeshBuilder& MeshBuilder::AddQuad(Vec3 center, Vec2 size, Rgba color, Quat rotation) {
    const float hx = size.x * 0.5f, hz = size.y * 0.5f;
    const Vec3 n = rotation * Vec3::up();
    const Vec3 corners[4] = {{-hx, 0, -hz}, {hx, 0, -hz}, {hx, 0, hz}, {-hx, 0, hz}};
    const Vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    int idx[4];
    for (int k = 0; k < 4; ++k) idx[k] = Vertex(center + rotation * corners[k], n, color, uvs[k]);
    Triangle(idx[0], idx[1], idx[2], n);
    Triangle(idx[0], idx[2], idx[3], n);
    return *this;
}

void MeshBuilder::Revolve(Vec3 center, Quat rotation, const std::vector<RingStep>& profile, int segments, Rgba color) {
    segments = std::max(3, segments);
    const int first = vertexCount();
    const int cols = segments + 1;  // the seam is doubled so uv runs 0 to 1
    for (std::size_t r = 0; r < profile.size(); ++r) {
        const RingStep& s = profile[r];
        for (int j = 0; j <= segments; ++j) {
            const float a = 2.f * math::kPi * static_cast<float>(j) / static_cast<float>(segments);
            const float ca = std::cos(a), sa = std::sin(a);
            const Vec3 local(ca * s.radius, s.y, sa * s.radius);
            const Vec3 n = Vec3(ca * s.nr, s.ny, sa * s.nr).normalized();
            Vertex(center + rotation * local, rotation * n, color,
                   {static_cast<float>(j) / static_cast<float>(segments),
                    static_cast<float>(r) / static_cast<float>(std::max<std::size_t>(1, profile.size() - 1))});
        }
    }
    // Written as r + 1 < size because size() - 1 would wrap round on an empty profile.
    for (std::size_t r = 0; r + 1 < profile.size(); ++r)
        for (int j = 0; j < segments; ++j) {
            // Corners of one grid cell: a and b on ring r, c and d above them on the next. With 4
            // segments (cols 5), r = 1 and j = 2 give first + 7, 8, 12 and 13.
            const int a = first + static_cast<int>(r) * cols + j;
            const int b = a + 1, c = a + cols, d = c + 1;
            // The four normals summed point out of the cell's middle, which is enough to choose
            // the winding even where one edge has shrunk to a point.
            const Vec3 out = (_normals[static_cast<std::size_t>(a)] + _normals[static_cast<std::size_t>(b)] +
                              _normals[static_cast<std::size_t>(c)] + _normals[static_cast<std::size_t>(d)]);
            Triangle(a, b, d, out);
            Triangle(a, d, c, out);
        }
}

MeshBuilder& MeshBuilder::AddSphere(Vec3 center, float radius, Rgba color, int segments, int rings) {
    // Two rings give latitudes -90, 0 and 90 degrees; with one, both ends would be poles and there
    // would be no surface.
    rings = std::max(2, rings);
    std::vector<RingStep> p;
    for (int i = 0; i <= rings; ++i) {
        const float lat = -math::kPi * 0.5f + math::kPi * static_cast<float>(i) / static_cast<float>(rings);
        p.push_back({std::sin(lat) * radius, std::cos(lat) * radius, std::sin(lat), std::cos(lat)});
    }
    Revolve(center, Quat::identity(), p, segments, color);
    return *this;
}

MeshBuilder& MeshBuilder::AddDome(Vec3 center, float radius, Rgba color, int segments, int rings) {
    // One ring is enough here, since the profile starts at the equator, where the radius is full.
    rings = std::max(1, rings);
    std::vector<RingStep> p;
    for (int i = 0; i <= rings; ++i) {
        const float lat = math::kPi * 0.5f * static_cast<float>(i) / static_cast<float>(rings);
        p.push_back({std::sin(lat) * radius, std::cos(lat) * radius, std::sin(lat), std::cos(lat)});
    }
    Revolve(center, Quat::identity(), p, segments, color);
    return *this;
}

MeshBuilder& MeshBuilder::AddDisc(Vec3 center, float radius, Rgba color, Quat rotation, int segments) {
    Fan(center, rotation, 0.f, 1.f, radius, segments, color);
    return *this;
}

void MeshBuilder::Fan(Vec3 center, Quat rotation, float y, float side, float radius, int segments, Rgba color) {
    segments = std::max(3, segments);
    const Vec3 n = rotation * Vec3(0.f, side, 0.f);
    const int hub = Vertex(center + rotation * Vec3(0.f, y, 0.f), n, color, {0.5f, 0.5f});
    const int ring = vertexCount();
    for (int j = 0; j < segments; ++j) {
        const float a = 2.f * math::kPi * static_cast<float>(j) / static_cast<float>(segments);
        Vertex(center + rotation * Vec3(std::cos(a) * radius, y, std::sin(a) * radius), n, color,
               {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    // The modulo joins the last rim vertex to the first. No doubled seam is needed as in Revolve,
    // because these uvs are a flat projection that agrees at 0 and 360 degrees.
    for (int j = 0; j < segments; ++j) Triangle(hub, ring + j, ring + (j + 1) % segments, n);
}

MeshBuilder& MeshBuilder::AddCylinder(Vec3 center, float radius, float height, Rgba color, Quat rotation, int segments,
                                      bool caps) {
    const float h = height * 0.5f;
    Revolve(center, rotation, {{-h, radius, 0.f, 1.f}, {h, radius, 0.f, 1.f}}, segments, color);
    if (!caps) return *this;
    // Caps as flat fans, with their own vertices so their normals stay flat.
    for (float side : {-1.f, 1.f}) Fan(center, rotation, side * h, side, radius, segments, color);
    return *this;
}

MeshBuilder& MeshBuilder::AddCone(Vec3 center, float radius, float height, Rgba color, Quat rotation, int segments,
                                  bool base) {
    const float h = height * 0.5f;
    // The side's normal leans up by the cone's slope.
    const float slope = height > 0.f ? radius / height : 0.f;
    // For radius 1 and height 2 the side runs (-1, 2) in radius and y, and the normal (1, 0.5) is
    // perpendicular to it. The apex ring keeps a vertex per column, so each has its own normal.
    Revolve(center, rotation, {{-h, radius, slope, 1.f}, {h, 0.f, slope, 1.f}}, segments, color);
    if (base) Fan(center, rotation, -h, -1.f, radius, segments, color);
    return *this;
}

MeshBuilder& MeshBuilder::AddCapsule(Vec3 center, float radius, float height, Rgba color, Quat rotation, int segments,
                                     int rings) {
    rings = std::max(2, rings);
    // Half the straight part: radius 0.5 and height 2 give 0.5, so the ends lie at y = ±1. A
    // height below 2 × radius gives 0, leaving a plain sphere.
    const float half = std::max(0.f, height * 0.5f - radius);
    std::vector<RingStep> p;
    // Lower half-sphere, then the upper one; the straight part lies between their equators.
    for (int i = 0; i <= rings; ++i) {
        const float lat = -math::kPi * 0.5f + math::kPi * 0.5f * static_cast<float>(i) / static_cast<float>(rings);
        p.push_back({-half + std::sin(lat) * radius, std::cos(lat) * radius, std::sin(lat), std::cos(lat)});
    }
    // Starts at the equator again, so that ring appears twice, at -half and +half, and Revolve's
    // band between the two is the straight wall. When half is 0 that band has no area and Triangle
    // drops it.
    for (int i = 0; i <= rings; ++i) {
        const float lat = math::kPi * 0.5f * static_cast<float>(i) / static_cast<float>(rings);
        p.push_back({half + std::sin(lat) * radius, std::cos(lat) * radius, std::sin(lat), std::cos(lat)});
    }
    Revolve(center, rotation, p, segments, color);
    return *this;
}

void MeshBuilder::Clear() {
    _positions.clear();
    _normals.clear();
    _colors.clear();
    _uvs.clear();
    _indices.clear();
}

void MeshBuilder::Fill(Mesh& mesh) const {
    // The order matters. Old indices must go first, or SetVertices could refuse a smaller vertex
    // count; the other channels and the indices are checked against the new positions; tangents
    // are derived from positions, normals and uv0, so they come last. SetTriangles also refreshes
    // the bounds.
    mesh.Clear();
    mesh.SetVertices(_positions);
    mesh.SetNormals(_normals);
    mesh.SetColors(_colors);
    mesh.SetUVs(0, _uvs);
    mesh.SetTriangles(_indices);
    mesh.RecalculateTangents();
}

std::shared_ptr<Mesh> MeshBuilder::Build(std::string name) const {
    auto m = Mesh::Create(std::move(name));
    Fill(*m);
    return m;
}

} // namespace meadow
