#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace meadow {

class Mesh;

// Procedural primitives merged into one vertex-coloured model. Each Add places a shape in the
// model's space at `center`, turned by `rotation`; cylinders, cones and capsules stand along
// their local y axis, centred on `center`. Boxes are flat shaded, round shapes smooth.
// Every triangle faces outwards.
class MeshBuilder {
public:
    MeshBuilder& AddBox(Vec3 center, Vec3 size, Rgba color, Quat rotation = Quat::identity());
    // A flat rectangle facing up (local +y), size.x by size.y.
    MeshBuilder& AddQuad(Vec3 center, Vec2 size, Rgba color, Quat rotation = Quat::identity());
    MeshBuilder& AddSphere(Vec3 center, float radius, Rgba color, int segments = 16, int rings = 10);
    // The upper half of a sphere (`rings` from its equator to its top), open below: a mound
    // on the ground costs half a sphere.
    MeshBuilder& AddDome(Vec3 center, float radius, Rgba color, int segments = 16, int rings = 5);
    // A flat round fan facing up (local +y), one-sided.
    MeshBuilder& AddDisc(Vec3 center, float radius, Rgba color, Quat rotation = Quat::identity(), int segments = 16);
    // Without `caps`, an open tube: for a leg whose ends are never seen.
    MeshBuilder& AddCylinder(Vec3 center, float radius, float height, Rgba color, Quat rotation = Quat::identity(),
                             int segments = 16, bool caps = true);
    MeshBuilder& AddCone(Vec3 center, float radius, float height, Rgba color, Quat rotation = Quat::identity(),
                         int segments = 16, bool base = true);
    // `height` is the whole length, caps included (at least 2 × radius).
    MeshBuilder& AddCapsule(Vec3 center, float radius, float height, Rgba color, Quat rotation = Quat::identity(),
                            int segments = 16, int rings = 8);

    int vertexCount() const { return static_cast<int>(_positions.size()); }
    int triangleCount() const { return static_cast<int>(_indices.size() / 3); }
    void Clear();

    std::shared_ptr<Mesh> Build(std::string name = "Model") const;
    // Refills an existing mesh in place (positions, normals, colours, uv0, tangents, bounds).
    void Fill(Mesh& mesh) const;

private:
    int Vertex(Vec3 p, Vec3 n, Rgba c, Vec2 uv);
    // Adds (a, b, c), turned round if needed so that it faces along `outward`.
    void Triangle(int a, int b, int c, Vec3 outward);
    // A latitude-longitude surface: `profile` gives, per ring from bottom to top, the offset
    // along y, the radius and the normal's y part (the rest of the normal points outwards).
    struct RingStep {
        float y, radius, ny, nr;
    };
    void Revolve(Vec3 center, Quat rotation, const std::vector<RingStep>& profile, int segments, Rgba color);
    // A flat round fan at height `y` along the local y axis, facing `side` (+1 up, -1 down).
    void Fan(Vec3 center, Quat rotation, float y, float side, float radius, int segments, Rgba color);

    std::vector<Vec3> _positions;
    std::vector<Vec3> _normals;
    std::vector<Rgba> _colors;
    std::vector<Vec2> _uvs;
    std::vector<int> _indices;
};

} // namespace meadow
