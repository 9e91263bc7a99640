// Appends `_TrianglesPerPoint` triangles for each source point, side by side in a row to the
// right of it, and counts 3 vertices per triangle into the draw arguments.
#pragma kernel Main
layout(local_size_x = 64) in;

struct DrawVertex {
    vec4 position;  // clip space
    vec4 color;
};
struct DrawTriangle {
    DrawVertex v[3];  // 96 bytes
};

layout(std430) readonly buffer _SourceVertices { float _SourceVerticesData[]; };
layout(std430) writeonly buffer _DrawTriangles { DrawTriangle _DrawTrianglesData[]; };
layout(std430) buffer _DrawTriangles_Counter { uint _DrawTrianglesCount; };
layout(std430) buffer _IndirectArgsBuffer { uint _Args[4]; };

uniform int _NumSourceVertices;
uniform int _TrianglesPerPoint;
uniform float _TriangleSize;
uniform float _Aspect;
uniform vec4 _Color;

void Main() {
    uint id = gl_GlobalInvocationID.x;
    if (id >= uint(_NumSourceVertices)) return;
    vec3 p = vec3(_SourceVerticesData[id * 3u], _SourceVerticesData[id * 3u + 1u], _SourceVerticesData[id * 3u + 2u]);
    float s = _TriangleSize;
    for (int k = 0; k < _TrianglesPerPoint; ++k) {
        vec2 o = p.xy + vec2(float(k) * s * 1.5, 0.0);
        DrawTriangle t;
        t.v[0] = DrawVertex(vec4(o, 0.0, 1.0), _Color);
        t.v[1] = DrawVertex(vec4(o + vec2(s, 0.0), 0.0, 1.0), _Color);
        t.v[2] = DrawVertex(vec4(o + vec2(0.0, s * _Aspect), 0.0, 1.0), _Color);
        uint slot = atomicAdd(_DrawTrianglesCount, 1u);
        _DrawTrianglesData[slot] = t;
        atomicAdd(_Args[0], 3u);
    }
}
