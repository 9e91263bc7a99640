// Draws the meadow's blades from _DrawTriangles (triangle k from vertices 3k to 3k + 2): a
// gradient from the base colour at the root to the top colour at the tip, lit by the sun from
// either side, with the material's own ambient share and linear fog.
#include "GrassShading.glsl"

struct DrawVertex {
    vec4 positionWS;  // w: height along the blade
    vec4 normalWS;
};
struct DrawTriangle {
    DrawVertex v[3];
};
layout(std430) readonly buffer _DrawTriangles { DrawTriangle _DrawTrianglesData[]; };

#pragma pass Forward
#pragma cull off
#pragma vertex
out vec3 vWorldPos;
out vec3 vNormal;
out float vHeight;
void main() {
    DrawVertex d = _DrawTrianglesData[gl_VertexID / 3].v[gl_VertexID % 3];
    vWorldPos = d.positionWS.xyz;
    vNormal = d.normalWS.xyz;
    vHeight = d.positionWS.w;
    gl_Position = _ViewProj * vec4(d.positionWS.xyz, 1.0);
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
    gl_Position = _ViewProj * vec4(_DrawTrianglesData[gl_VertexID / 3].v[gl_VertexID % 3].positionWS.xyz, 1.0);
}
#pragma fragment
void main() {}
