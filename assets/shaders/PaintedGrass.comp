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

uniform bool _Draw = true;
uniform float _MinFadeDist = 40.0;
uniform float _MaxFadeDist = 60.0;

vec2 OctEncode(vec3 n) {
    n /= abs(n.x) + abs(n.y) + abs(n.z);
    vec2 p = n.xz;
    if (n.y < 0.0) p = (1.0 - abs(p.yx)) * vec2(p.x >= 0.0 ? 1.0 : -1.0, p.y >= 0.0 ? 1.0 : -1.0);
    return p;
}

float Src(uint id, uint k) { return _SourceVerticesData[id * 11u + k]; }

void Main() {
    uint id = gl_GlobalInvocationID.x;
    if (id >= uint(_NumSourceVertices) || !_Draw) return;
    vec3 p = vec3(Src(id, 0u), Src(id, 1u), Src(id, 2u));
    if (GrassHidden(p)) return;
    vec3 normal = vec3(Src(id, 3u), Src(id, 4u), Src(id, 5u));
    vec2 size = vec2(Src(id, 6u), Src(id, 7u));
    vec3 color = vec3(Src(id, 8u), Src(id, 9u), Src(id, 10u));

    vec3 root = (_LocalToWorld * vec4(p, 1.0)).xyz;
    vec3 up = normalize(mat3(_LocalToWorld) * normal);
    if (any(isnan(up))) up = vec3(0.0, 1.0, 0.0);
    vec3 toCamera = root - _CameraPositionWS.xyz;
    float dist = length(toCamera);
    if (dist >= _MaxFadeDist) return;
    float reach = (_GrassHeight + _GrassRandomHeight) * max(size.y, 0.0);
    float margin = 0.5 * _BladeRadius + reach * (_BladeForward + 4.0 * _WindStrength);
    if (_FootprintValid != 0 && !GrassInFootprint(root.xz, _UpperLeft.xz, _UpperRight.xz, _LowerRight.xz, _LowerLeft.xz, margin)) return;

    float fade = _MaxFadeDist > _MinFadeDist ? clamp((dist - _MinFadeDist) / (_MaxFadeDist - _MinFadeDist), 0.0, 1.0) : 0.0;
    GrassTuft tuft = GrassTuftAt(GrassDetail(dist, _MinFadeDist), fade, _MaxBladesPerVertex, _MaxSegmentsPerBlade);
    uint first = GrassReserve(tuft);

    // Two axes across the normal to spread the tuft on the painted surface.
    vec3 ref = abs(up.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 ax = normalize(cross(up, ref));
    vec3 az = cross(up, ax);
    float widening = GrassDistanceWidening(dist);
    uint seed = GrassHash(id * 747796405u + 2891336453u);
    for (int b = 0; b < tuft.blades; ++b) {
        GrassBlade blade;
        vec2 offset = GrassSpread(b, _BladeRadius, GrassRand(seed), GrassRand(seed));
        blade.root = root + ax * offset.x + az * offset.y;
        blade.up = up;
        blade.height = max(0.02, _GrassHeight + (GrassRand(seed) * 2.0 - 1.0) * _GrassRandomHeight) * size.y * (1.0 - fade);
        blade.width = _GrassWidth * (0.75 + 0.5 * GrassRand(seed)) * size.x * widening;
        blade.facing = GrassFacingTowards(up, -toCamera, GrassRand(seed) * 2.0 - 1.0);
        blade.forward = _BladeForward * (0.4 + 1.2 * GrassRand(seed)) * (GrassRand(seed) < 0.5 ? -1.0 : 1.0);
        blade.curve = _BladeCurve;
        blade.wind = GrassWind(blade.root, _Time, _WindSpeed, _WindStrength);
        vec3 side, front;
        GrassBasis(blade, side, front);
        int vertices = GrassBladeVertexCount(tuft.segments);
        for (int j = 0; j < vertices; ++j) {
            vec4 pos;
            vec3 nrm;
            GrassBladeVertex(blade, side, front, tuft.segments, j, pos, nrm);
            vec2 n = OctEncode(nrm);
            uint at = (first * 3u + uint(j)) * 9u;
            _DrawTrianglesData[at] = pos.x;
            _DrawTrianglesData[at + 1u] = pos.y;
            _DrawTrianglesData[at + 2u] = pos.z;
            _DrawTrianglesData[at + 3u] = pos.w;
            _DrawTrianglesData[at + 4u] = n.x;
            _DrawTrianglesData[at + 5u] = n.y;
            _DrawTrianglesData[at + 6u] = color.r;
            _DrawTrianglesData[at + 7u] = color.g;
            _DrawTrianglesData[at + 8u] = color.b;
        }
        first += uint(vertices / 3);
    }
}
