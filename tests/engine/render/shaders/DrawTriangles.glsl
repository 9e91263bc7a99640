// Draws triangle k of _DrawTriangles with vertices 3k, 3k + 1 and 3k + 2.
struct DrawVertex {
    vec4 position;
    vec4 color;
};
struct DrawTriangle {
    DrawVertex v[3];
};
layout(std430) readonly buffer _DrawTriangles { DrawTriangle _DrawTrianglesData[]; };

#pragma pass Forward
#pragma cull off
#pragma vertex
out vec4 vColor;
void main() {
    DrawVertex d = _DrawTrianglesData[gl_VertexID / 3].v[gl_VertexID % 3];
    vColor = d.color;
    gl_Position = d.position;
}
#pragma fragment
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
