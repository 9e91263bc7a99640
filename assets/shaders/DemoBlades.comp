// Demo tufts: two swaying blade triangles per source point, appended for one indirect draw.
#pragma kernel Main
layout(local_size_x = 64) in;

struct DrawVertex {
    vec4 positionWS;
    vec4 color;
};
struct DrawTriangle {
    DrawVertex v[3];  // 96 bytes
};

layout(std430) readonly buffer _SourceVertices { float _SourceVerticesData[]; };  // 12 bytes each
layout(std430) writeonly buffer _DrawTriangles { DrawTriangle _DrawTrianglesData[]; };
layout(std430) buffer _DrawTriangles_Counter { uint _DrawTrianglesCount; };
layout(std430) buffer _IndirectArgsBuffer { uint _Args[4]; };

uniform int _NumSourceVertices;
uniform mat4 _LocalToWorld;
uniform float _Time;
uniform float _BladeHeight = 0.5;
uniform float _BladeWidth = 0.08;
uniform vec4 _TopColor = vec4(0.55, 0.9, 0.3, 1.0);
uniform vec4 _BaseColor = vec4(0.1, 0.35, 0.08, 1.0);

float Hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }

void Emit(vec3 base, vec3 side, vec3 tip) {
    DrawTriangle t;
    t.v[0] = DrawVertex(vec4(base - side, 1.0), _BaseColor);
    t.v[1] = DrawVertex(vec4(tip, 1.0), _TopColor);
    t.v[2] = DrawVertex(vec4(base + side, 1.0), _BaseColor);
    _DrawTrianglesData[atomicAdd(_DrawTrianglesCount, 1u)] = t;
    atomicAdd(_Args[0], 3u);
}

void Main() {
    uint id = gl_GlobalInvocationID.x;
    if (id >= uint(_NumSourceVertices)) return;
    vec3 p = vec3(_SourceVerticesData[id * 3u], _SourceVerticesData[id * 3u + 1u], _SourceVerticesData[id * 3u + 2u]);
    vec3 base = (_LocalToWorld * vec4(p, 1.0)).xyz;
    float r = Hash(base.xz);
    float h = _BladeHeight * (0.6 + 0.8 * r);
    for (int b = 0; b < 2; ++b) {
        float a = 6.2831853 * (r + 0.37 * float(b));
        vec3 side = vec3(cos(a), 0.0, sin(a)) * _BladeWidth;
        float sway = sin(_Time * 2.0 + base.x * 0.7 + base.z * 0.4 + float(b)) * 0.15 * h;
        vec3 tip = base + vec3(sway, h, sway * 0.5);
        Emit(base, side, tip);
    }
}
