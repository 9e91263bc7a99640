// The meadow's blades: every source point grows a tuft of up to _MaxBladesPerVertex curved
// blades of up to _MaxSegmentsPerBlade segments each, appended as triangles for one indirect
// draw. Points the camera cannot see (outside the view's footprint on the ground, beyond the
// fade distance, or grazed and lowered out of the field) grow nothing, so a frame's work
// follows the view.
#pragma kernel Main
layout(local_size_x = 64) in;

struct DrawVertex {
    vec4 positionWS;  // w: height along the blade, 0 at the root to 1 at the tip
    vec4 normalWS;    // w: 1 - fade
};
struct DrawTriangle {
    DrawVertex v[3];  // 96 bytes
};

layout(std430) readonly buffer _SourceVertices { float _SourceVerticesData[]; };  // 12 bytes each
layout(std430) writeonly buffer _DrawTriangles { DrawTriangle _DrawTrianglesData[]; };
layout(std430) buffer _DrawTriangles_Counter { uint _DrawTrianglesCount; };
layout(std430) buffer _IndirectArgsBuffer { uint _Args[4]; };

#include "GrassCommon.glsl"
#include "MeadowBlades.glsl"

void Main() {
    uint id = gl_GlobalInvocationID.x;
    // Every thread of the group reaches the shared reservation, growing or not.
    bool inRange = id < uint(_NumSourceVertices);
    uint at = inRange ? id : 0u;
    vec3 p = vec3(_SourceVerticesData[at * 3u], _SourceVerticesData[at * 3u + 1u], _SourceVerticesData[at * 3u + 2u]);
    MeadowTuftView view;
    bool grows = MeadowTuftAt(p, view) && inRange;
    uint first = GrassReserve(view.tuft, grows);
    if (!grows) return;

    uint seed = MeadowSeed(id);
    for (int b = 0; b < view.tuft.blades; ++b) {
        vec3 side, front;
        GrassBlade blade = MeadowBlade(b, view, seed, side, front);
        int vertices = GrassBladeVertexCount(view.tuft.segments);
        for (int j = 0; j < vertices; ++j) {
            vec4 pos;
            vec3 nrm;
            GrassBladeVertex(blade, side, front, view.tuft.segments, j, pos, nrm);
            _DrawTrianglesData[first + uint(j / 3)].v[j % 3] = DrawVertex(pos, vec4(nrm, 1.0 - view.fade));
        }
        first += uint(vertices / 3);
    }
}
