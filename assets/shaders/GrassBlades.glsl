// Draws the meadow's blades: a gradient from the base colour at the root to the top colour at
// the tip, lit by the sun from either side, with the material's own ambient share and linear
// fog. On the gl renderer the kernel has built them in _DrawTriangles (triangle k from
// vertices 3k to 3k + 2). On gles, which has no compute, one instanced draw builds them here:
// an instance is a grass point (local position and point index), gl_VertexID one vertex of
// one blade of its tuft, the same blades the kernel makes.
#include "GrassShading.glsl"

#ifdef MEADOW_GLES
#ifdef MEADOW_VERTEX
#include "GrassCommon.glsl"
#include "MeadowBlades.glsl"

layout(location = 8) in vec4 iPoint;  // xyz: local position, w: the point's index

// This vertex of the point's tuft; false (and nothing drawn) when the blade does not grow.
bool MeadowVertex(out vec4 pos, out vec3 nrm) {
    MeadowTuftView view;
    int perBlade = GrassBladeSharedVertexCount(GrassNearSegments());
    int b = gl_VertexID / perBlade;
    pos = vec4(0.0);
    nrm = vec3(0.0, 1.0, 0.0);
    if (!MeadowTuftAt(iPoint.xyz, view) || b >= view.tuft.blades) return false;
    uint seed = MeadowSeed(uint(iPoint.w));
    GrassSkipBlades(seed, b);
    vec3 side, front;
    GrassBlade blade = MeadowBlade(b, view, seed, side, front);
    GrassBladeSharedVertex(blade, side, front, view.tuft.segments, gl_VertexID - b * perBlade, pos, nrm);
    return true;
}
#endif
#else
struct DrawVertex {
    vec4 positionWS;  // w: height along the blade
    vec4 normalWS;
};
struct DrawTriangle {
    DrawVertex v[3];
};
layout(std430) readonly buffer _DrawTriangles { DrawTriangle _DrawTrianglesData[]; };
#endif

#pragma pass Forward
#pragma cull off
#pragma vertex
out vec3 vWorldPos;
out vec3 vNormal;
out float vHeight;
void main() {
#ifdef MEADOW_GLES
    vec4 pos;
    vec3 nrm;
    bool grows = MeadowVertex(pos, nrm);
#else
    DrawVertex d = _DrawTrianglesData[gl_VertexID / 3].v[gl_VertexID % 3];
    vec4 pos = d.positionWS;
    vec3 nrm = d.normalWS.xyz;
    bool grows = true;
#endif
    vWorldPos = pos.xyz;
    vNormal = nrm;
    vHeight = pos.w;
    gl_Position = grows ? _ViewProj * vec4(pos.xyz, 1.0) : vec4(2.0, 2.0, 2.0, 1.0);
}
#pragma fragment
in vec3 vWorldPos;
in vec3 vNormal;
in float vHeight;
out vec4 fragColor;
void main() { fragColor = GrassLit(GrassGradient(vHeight), vNormal, vHeight, vWorldPos); }

#pragma pass ShadowCaster
#pragma cull off
#pragma vertex
void main() {
#ifdef MEADOW_GLES
    vec4 pos;
    vec3 nrm;
    gl_Position = MeadowVertex(pos, nrm) ? _ViewProj * vec4(pos.xyz, 1.0) : vec4(2.0, 2.0, 2.0, 1.0);
#else
    gl_Position = _ViewProj * vec4(_DrawTrianglesData[gl_VertexID / 3].v[gl_VertexID % 3].positionWS.xyz, 1.0);
#endif
}
#pragma fragment
void main() {}
