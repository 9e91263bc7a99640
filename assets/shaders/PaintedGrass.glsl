// Draws the painted grass from _DrawTriangles (triangle k from vertices 3k to 3k + 2, 9 floats
// a vertex): the base-to-top gradient tinted by each point's painted colour, lit from either
// side, with the material's ambient share and linear fog.
#include "GrassShading.glsl"

layout(std430) readonly buffer _DrawTriangles { float _DrawTrianglesData[]; };

#pragma pass Forward
#pragma cull off
#pragma vertex
float Vertex(int k) { return _DrawTrianglesData[gl_VertexID * 9 + k]; }
out vec3 vWorldPos;
out vec3 vNormal;
out vec3 vTint;
out float vHeight;
vec3 OctDecode(vec2 e) {
    vec3 n = vec3(e.x, 1.0 - abs(e.x) - abs(e.y), e.y);
    float t = max(-n.y, 0.0);
    n.x += n.x >= 0.0 ? -t : t;
    n.z += n.z >= 0.0 ? -t : t;
    return normalize(n);
}
void main() {
    vWorldPos = vec3(Vertex(0), Vertex(1), Vertex(2));
    vHeight = Vertex(3);
    vNormal = OctDecode(vec2(Vertex(4), Vertex(5)));
    vTint = vec3(Vertex(6), Vertex(7), Vertex(8));
    gl_Position = _ViewProj * vec4(vWorldPos, 1.0);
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
    int at = gl_VertexID * 9;
    gl_Position = _ViewProj * vec4(_DrawTrianglesData[at], _DrawTrianglesData[at + 1], _DrawTrianglesData[at + 2], 1.0);
}
#pragma fragment
void main() {}
