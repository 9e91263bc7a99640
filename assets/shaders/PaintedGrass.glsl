// Draws the painted grass: the base-to-top gradient tinted by each point's painted colour, lit
// from either side, with the material's ambient share and linear fog. On the gl renderer the
// kernel has built the blades in _DrawTriangles (triangle k from vertices 3k to 3k + 2, 9
// floats a vertex). On gles, which has no compute, one instanced draw builds them here: an
// instance is a painted point (position, normal, uv, colour and its index), gl_VertexID one
// vertex of one blade of its tuft.
#include "GrassShading.glsl"

#ifdef MEADOW_GLES
#ifdef MEADOW_VERTEX
#include "GrassCommon.glsl"
#include "PaintedBlades.glsl"

layout(location = 8) in vec4 iPoint0;  // position, normal.x
layout(location = 9) in vec4 iPoint1;  // normal.yz, uv
layout(location = 10) in vec4 iPoint2; // colour, the point's index

// This vertex of the point's tuft; false (and nothing drawn) when the blade does not grow.
bool PaintedVertex(out vec4 pos, out vec3 nrm) {
    PaintedTuftView view;
    int perBlade = GrassBladeSharedVertexCount(GrassNearSegments());
    int b = gl_VertexID / perBlade;
    pos = vec4(0.0);
    nrm = vec3(0.0, 1.0, 0.0);
    if (!PaintedTuftAt(iPoint0.xyz, vec3(iPoint0.w, iPoint1.xy), iPoint1.zw, view) || b >= view.tuft.blades) return false;
    uint seed = PaintedSeed(uint(iPoint2.w));
    GrassSkipBlades(seed, b);
    vec3 side, front;
    GrassBlade blade = PaintedBlade(b, view, seed, side, front);
    GrassBladeSharedVertex(blade, side, front, view.tuft.segments, gl_VertexID - b * perBlade, pos, nrm);
    return true;
}
#endif
#else
layout(std430) readonly buffer _DrawTriangles { float _DrawTrianglesData[]; };
#endif

#pragma pass Forward
#pragma cull off
#pragma vertex
out vec3 vWorldPos;
out vec3 vNormal;
out vec3 vTint;
out float vHeight;
#ifndef MEADOW_GLES
float Vertex(int k) { return _DrawTrianglesData[gl_VertexID * 9 + k]; }
vec3 OctDecode(vec2 e) {
    vec3 n = vec3(e.x, 1.0 - abs(e.x) - abs(e.y), e.y);
    float t = max(-n.y, 0.0);
    n.x += n.x >= 0.0 ? -t : t;
    n.z += n.z >= 0.0 ? -t : t;
    return normalize(n);
}
#endif
void main() {
#ifdef MEADOW_GLES
    vec4 pos;
    vec3 nrm;
    bool grows = PaintedVertex(pos, nrm);
    vWorldPos = pos.xyz;
    vHeight = pos.w;
    vNormal = nrm;
    vTint = iPoint2.rgb;
    gl_Position = grows ? _ViewProj * vec4(vWorldPos, 1.0) : vec4(2.0, 2.0, 2.0, 1.0);
#else
    vWorldPos = vec3(Vertex(0), Vertex(1), Vertex(2));
    vHeight = Vertex(3);
    vNormal = OctDecode(vec2(Vertex(4), Vertex(5)));
    vTint = vec3(Vertex(6), Vertex(7), Vertex(8));
    gl_Position = _ViewProj * vec4(vWorldPos, 1.0);
#endif
}
#pragma fragment
in vec3 vWorldPos;
in vec3 vNormal;
in vec3 vTint;
in float vHeight;
out vec4 fragColor;
void main() { fragColor = GrassLit(GrassGradient(vHeight) * vTint, vNormal, vHeight, vWorldPos); }

#pragma pass ShadowCaster
#pragma cull off
#pragma vertex
void main() {
#ifdef MEADOW_GLES
    vec4 pos;
    vec3 nrm;
    gl_Position = PaintedVertex(pos, nrm) ? _ViewProj * vec4(pos.xyz, 1.0) : vec4(2.0, 2.0, 2.0, 1.0);
#else
    int at = gl_VertexID * 9;
    gl_Position = _ViewProj * vec4(_DrawTrianglesData[at], _DrawTrianglesData[at + 1], _DrawTrianglesData[at + 2], 1.0);
#endif
}
#pragma fragment
void main() {}
