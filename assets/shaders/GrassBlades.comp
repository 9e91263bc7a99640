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

uniform float _MinFadeDistSqr = 1600.0;
uniform float _MaxFadeDistSqr = 3600.0;

void Main() {
    uint id = gl_GlobalInvocationID.x;
    if (id >= uint(_NumSourceVertices)) return;
    vec3 p = vec3(_SourceVerticesData[id * 3u], _SourceVerticesData[id * 3u + 1u], _SourceVerticesData[id * 3u + 2u]);
    if (GrassHidden(p)) return;
    vec3 root = (_LocalToWorld * vec4(p, 1.0)).xyz;

    vec3 toCamera = root - _CameraPositionWS.xyz;
    float distSqr = dot(toCamera, toCamera);
    if (distSqr >= _MaxFadeDistSqr) return;
    float reach = _GrassHeight + _GrassRandomHeight;
    float margin = 0.5 * _BladeRadius + reach * (_BladeForward + 4.0 * _WindStrength);
    if (_FootprintValid != 0 && !GrassInFootprint(root.xz, _UpperLeft.xz, _UpperRight.xz, _LowerRight.xz, _LowerLeft.xz, margin)) return;

    float minDist = sqrt(max(_MinFadeDistSqr, 0.0)), maxDist = sqrt(max(_MaxFadeDistSqr, 0.0));
    float fade = maxDist > minDist ? clamp((sqrt(distSqr) - minDist) / (maxDist - minDist), 0.0, 1.0) : 0.0;
    GrassTuft tuft = GrassTuftAt(GrassDetail(sqrt(distSqr), minDist), fade, _MaxBladesPerVertex, _MaxSegmentsPerBlade);
    uint first = GrassReserve(tuft);

    vec3 toView = -toCamera;
    float widening = GrassDistanceWidening(sqrt(distSqr));
    uint seed = GrassHash(id * 747796405u + 2891336453u);
    for (int b = 0; b < tuft.blades; ++b) {
        GrassBlade blade;
        vec2 offset = GrassSpread(b, _BladeRadius, GrassRand(seed), GrassRand(seed));
        blade.root = root + vec3(offset.x, 0.0, offset.y);
        blade.up = vec3(0.0, 1.0, 0.0);
        blade.height = max(0.05, _GrassHeight + (GrassRand(seed) * 2.0 - 1.0) * _GrassRandomHeight) * (1.0 - fade);
        blade.width = _GrassWidth * (0.75 + 0.5 * GrassRand(seed)) * widening;
        blade.facing = GrassFacingTowards(blade.up, toView, GrassRand(seed) * 2.0 - 1.0);
        // Leaning to or from the view, never all one way.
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
            _DrawTrianglesData[first + uint(j / 3)].v[j % 3] = DrawVertex(pos, vec4(nrm, 1.0 - fade));
        }
        first += uint(vertices / 3);
    }
}
