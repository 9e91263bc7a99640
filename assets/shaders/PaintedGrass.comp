// Painted grass: every painted point grows a tuft of blades along its own normal, sized by
// its uv (width and height factors) and tinted by its colour, appended as triangles for one
// indirect draw. As with the meadow, points outside the view's footprint, beyond the fade
// distance or hidden (lowered to y = -10) grow nothing; "_Draw" off grows nothing at all.
#pragma kernel Main
layout(local_size_x = 64) in;

// Source: position, normal, uv, colour: 11 floats (44 bytes) per point.
layout(std430) readonly buffer _SourceVertices { float _SourceVerticesData[]; };
// Triangles: three vertices of 9 floats (108 bytes a triangle): world position, height along
// the blade, normal folded onto two numbers, colour.
layout(std430) writeonly buffer _DrawTriangles { float _DrawTrianglesData[]; };
layout(std430) buffer _DrawTriangles_Counter { uint _DrawTrianglesCount; };
layout(std430) buffer _IndirectArgsBuffer { uint _Args[4]; };

#include "GrassCommon.glsl"
#include "PaintedBlades.glsl"

vec2 OctEncode(vec3 n) {
    n /= abs(n.x) + abs(n.y) + abs(n.z);
    vec2 p = n.xz;
    if (n.y < 0.0) p = (1.0 - abs(p.yx)) * vec2(p.x >= 0.0 ? 1.0 : -1.0, p.y >= 0.0 ? 1.0 : -1.0);
    return p;
}

float Src(uint id, uint k) { return _SourceVerticesData[id * 11u + k]; }

void Main() {
    uint id = gl_GlobalInvocationID.x;
    // Every thread of the group reaches the shared reservation, growing or not.
    bool inRange = id < uint(_NumSourceVertices);
    uint at = inRange ? id : 0u;
    vec3 p = vec3(Src(at, 0u), Src(at, 1u), Src(at, 2u));
    vec3 normal = vec3(Src(at, 3u), Src(at, 4u), Src(at, 5u));
    vec2 size = vec2(Src(at, 6u), Src(at, 7u));
    vec3 color = vec3(Src(at, 8u), Src(at, 9u), Src(at, 10u));
    PaintedTuftView view;
    bool grows = PaintedTuftAt(p, normal, size, view) && inRange;
    uint first = GrassReserve(view.tuft, grows);
    if (!grows) return;

    uint seed = PaintedSeed(id);
    for (int b = 0; b < view.tuft.blades; ++b) {
        vec3 side, front;
        GrassBlade blade = PaintedBlade(b, view, seed, side, front);
        int vertices = GrassBladeVertexCount(view.tuft.segments);
        for (int j = 0; j < vertices; ++j) {
            vec4 pos;
            vec3 nrm;
            GrassBladeVertex(blade, side, front, view.tuft.segments, j, pos, nrm);
            vec2 n = OctEncode(nrm);
            uint o = (first * 3u + uint(j)) * 9u;
            _DrawTrianglesData[o] = pos.x;
            _DrawTrianglesData[o + 1u] = pos.y;
            _DrawTrianglesData[o + 2u] = pos.z;
            _DrawTrianglesData[o + 3u] = pos.w;
            _DrawTrianglesData[o + 4u] = n.x;
            _DrawTrianglesData[o + 5u] = n.y;
            _DrawTrianglesData[o + 6u] = color.r;
            _DrawTrianglesData[o + 7u] = color.g;
            _DrawTrianglesData[o + 8u] = color.b;
        }
        first += uint(vertices / 3);
    }
}
