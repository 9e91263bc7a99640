// Blade building shared by the grass kernels and, on the gles renderer (no compute), by the
// vertex shaders that build the same blades from instanced roots. In a kernel, include it
// after the draw buffers: reserving a tuft's triangles touches _DrawTrianglesCount and _Args.

// The inputs both grass renderers send; each kernel adds its own fade distances.
uniform int _NumSourceVertices;
uniform int _MaxBladesPerVertex = 4;
uniform int _MaxSegmentsPerBlade = 5;
uniform mat4 _LocalToWorld;
uniform float _Time;
uniform vec4 _CameraPositionWS;
uniform vec4 _UpperLeft;
uniform vec4 _UpperRight;
uniform vec4 _LowerRight;
uniform vec4 _LowerLeft;
uniform int _FootprintValid = 1;  // 0 while the view reaches the horizon
uniform float _GrassHeight = 1.0;
uniform float _GrassWidth = 0.06;
uniform float _GrassRandomHeight = 0.25;
uniform float _WindSpeed = 10.0;
uniform float _WindStrength = 0.05;
uniform float _BladeRadius = 0.6;
uniform float _BladeForward = 0.38;
uniform float _BladeCurve = 2.0;
// Segments of a near blade, at most _MaxSegmentsPerBlade: the quality's detail.
uniform int _SegmentsPerBlade = 5;

uint GrassHash(uint x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// Uniform in [0, 1); advances the seed.
float GrassRand(inout uint seed) {
    seed = GrassHash(seed);
    return float(seed >> 8) * (1.0 / 16777216.0);
}

// Grazed points are lowered to y = -10 until they grow back.
bool GrassHidden(vec3 localPosition) { return localPosition.y < -5.0; }

float GrassEdgeSide(vec2 a, vec2 b, vec2 p) {
    vec2 e = b - a;
    return (e.x * (p.y - a.y) - e.y * (p.x - a.x)) / max(length(e), 1e-6);
}

// Whether a ground point (world x, z) lies inside the quad the view covers on the ground,
// or within `margin` of it. A quad of no area (none cast yet) holds everything.
bool GrassInFootprint(vec2 p, vec2 a, vec2 b, vec2 c, vec2 d, float margin) {
    float area = (a.x * b.y - b.x * a.y) + (b.x * c.y - c.x * b.y) + (c.x * d.y - d.x * c.y) + (d.x * a.y - a.x * d.y);
    if (abs(area) < 1e-6) return true;
    float s = sign(area);
    return s * GrassEdgeSide(a, b, p) >= -margin && s * GrassEdgeSide(b, c, p) >= -margin &&
           s * GrassEdgeSide(c, d, p) >= -margin && s * GrassEdgeSide(d, a, p) >= -margin;
}

// Where blade b of a tuft stands, around its point within a square of side `radius`: one
// blade to each quarter, jittered inside it, so tufts cover their ground evenly instead of
// clumping.
vec2 GrassSpread(int b, float radius, float r0, float r1) {
    vec2 quarter = vec2((b & 1) == 0 ? -1.0 : 1.0, (b & 2) == 0 ? -1.0 : 1.0);
    return (quarter * 0.25 + (vec2(r0, r1) - 0.5) * 0.5) * radius;
}

struct GrassTuft {
    int blades;
    int segments;
};

// How far a point is into the coarser distance, from 0 within a quarter of the fade's start
// to 1 at the fade's start: blades that far are a few pixels tall and need fewer segments.
float GrassDetail(float distance, float fadeStart) {
    return clamp((distance - 0.25 * fadeStart) / max(0.75 * fadeStart, 1e-4), 0.0, 1.0);
}

// Coarser blades with distance (up to two segments fewer by the fade's start), then fewer and
// coarser still as they fade out.
GrassTuft GrassTuftAt(float detail, float fade, int maxBlades, int maxSegments) {
    int b = clamp(maxBlades, 1, 4);
    int s = clamp(maxSegments, 1, 5);
    float near = mix(float(s), float(max(s - 2, 1)), detail);
    GrassTuft t;
    t.blades = clamp(int(ceil(float(b) * (1.0 - fade))), 1, b);
    t.segments = clamp(int(floor(near * (1.0 - 0.6 * fade) + 0.5)), 1, s);
    return t;
}

// The segment count of a near blade: the quality's detail within the buffers' maximum.
int GrassNearSegments() { return clamp(min(_SegmentsPerBlade, _MaxSegmentsPerBlade), 1, 5); }

int GrassTriangleCount(GrassTuft t) { return t.blades * (2 * t.segments - 1); }

#if !defined(MEADOW_VERTEX) && !defined(MEADOW_FRAGMENT)
// One slot range for the whole tuft, and 3 vertices per triangle into the draw's arguments:
// the work group's tufts share one reservation, so the counters see one atomic add a group
// rather than one a point.
shared uint gGrassGroupTriangles;
shared uint gGrassGroupFirst;
uint GrassReserve(GrassTuft t, bool grows) {
    if (gl_LocalInvocationIndex == 0u) gGrassGroupTriangles = 0u;
    barrier();
    uint n = grows ? uint(GrassTriangleCount(t)) : 0u;
    uint offset = n > 0u ? atomicAdd(gGrassGroupTriangles, n) : 0u;
    barrier();
    if (gl_LocalInvocationIndex == 0u && gGrassGroupTriangles > 0u) {
        atomicAdd(_Args[0], 3u * gGrassGroupTriangles);
        gGrassGroupFirst = atomicAdd(_DrawTrianglesCount, gGrassGroupTriangles);
    }
    barrier();
    return gGrassGroupFirst + offset;
}
#endif

// A gusting sway that travels across the field; it also leans every blade a little downwind.
vec3 GrassWind(vec3 root, float time, float speed, float strength) {
    float phase = dot(root.xz, vec2(0.21, 0.13));
    float gust = 0.7 * sin(time * speed * 0.25 + phase) + 0.3 * sin(time * speed * 0.61 + phase * 2.3);
    return vec3(0.9, 0.0, 0.44) * (gust + 0.6) * strength * 4.0;
}

// A facing (radians around `up`, as GrassBlade.facing) that turns the blade's face to the
// camera, give or take up to about 60 degrees by `jitter` in [-1, 1]: blades seen edge-on
// vanish, so a tuft turned roughly to the view covers its ground from every side.
float GrassFacingTowards(vec3 up, vec3 toCamera, float jitter) {
    vec3 ref = abs(up.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 a = normalize(cross(up, ref));
    vec3 c = cross(up, a);
    return atan(dot(toCamera, a), -dot(toCamera, c) + 1e-6) + jitter * 1.05;
}

// Far blades cover fewer pixels; widening them with distance keeps the field's colour.
float GrassDistanceWidening(float distance) { return mix(1.0, 3.2, clamp(distance / 40.0, 0.0, 1.0)); }

struct GrassBlade {
    vec3 root;
    vec3 up;        // unit; the blade grows along it
    float height;
    float width;
    float facing;   // radians around `up`
    float forward;  // tip's lean along the facing, as a share of the height
    float curve;    // how late along the blade the lean sets in
    vec3 wind;      // tip offset as a share of the height
};

void GrassBasis(GrassBlade b, out vec3 side, out vec3 front) {
    vec3 ref = abs(b.up.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 a = normalize(cross(b.up, ref));
    vec3 c = cross(b.up, a);
    side = cos(b.facing) * a + sin(b.facing) * c;
    front = cross(side, b.up);
}

vec3 GrassBladePoint(GrassBlade b, vec3 front, float t) {
    float bend = t > 0.0 ? pow(t, b.curve) : 0.0;
    return b.root + b.height * (b.up * t + front * (b.forward * bend) + b.wind * (t * t));
}

vec3 GrassBladeNormal(GrassBlade b, vec3 side, vec3 front, float t) {
    float tt = max(t, 1e-3);
    vec3 tangent = b.up + front * (b.forward * b.curve * pow(tt, b.curve - 1.0)) + b.wind * (2.0 * t);
    return normalize(cross(side, tangent));
}

// Vertex j of a blade of `segments` segments, three to a triangle: two triangles per segment
// below the tip, then one for the tip. The position carries the height share t in w. Kernels
// walk a blade's vertices in one loop, so the driver compiles this once rather than once per
// corner of a triangle.
void GrassBladeVertex(GrassBlade b, vec3 side, vec3 front, int segments, int j, out vec4 pos, out vec3 nrm) {
    int k = j / 3, v = j - 3 * k;
    int level;
    float across;  // -1 left edge, 1 right edge, 0 the tip
    if (k >= 2 * (segments - 1)) {
        level = segments - 1 + (v == 2 ? 1 : 0);
        across = v == 0 ? -1.0 : (v == 1 ? 1.0 : 0.0);
    } else if ((k & 1) == 0) {
        level = k / 2 + (v == 2 ? 1 : 0);
        across = v == 1 ? 1.0 : -1.0;
    } else {
        level = k / 2 + (v == 0 ? 0 : 1);
        across = v == 2 ? -1.0 : 1.0;
    }
    float t = float(level) / float(segments);
    vec3 p = GrassBladePoint(b, front, t) + side * (across * 0.5 * b.width * (1.0 - t * t));
    pos = vec4(p, t);
    nrm = GrassBladeNormal(b, side, front, t);
}

// How many vertices a blade of `segments` segments has.
int GrassBladeVertexCount(int segments) { return 3 * (2 * segments - 1); }

// Vertex v of a blade laid out for indexed drawing with room for `maxSegments` segments:
// a left and a right edge vertex at each level below the tip (2k and 2k + 1), then the tip
// (2 × maxSegments). A blade of fewer segments puts every level from its own tip up on the
// tip, so the triangles above it have no area.
void GrassBladeSharedVertex(GrassBlade b, vec3 side, vec3 front, int segments, int v, out vec4 pos, out vec3 nrm) {
    int level = v / 2;
    float across = (v & 1) == 0 ? -1.0 : 1.0;
    float t = min(float(level) / float(segments), 1.0);
    vec3 p = GrassBladePoint(b, front, t) + side * (across * 0.5 * b.width * (1.0 - t * t));
    pos = vec4(p, t);
    nrm = GrassBladeNormal(b, side, front, t);
}

// Vertices of one blade in that layout.
int GrassBladeSharedVertexCount(int maxSegments) { return 2 * maxSegments + 1; }

// Steps a tuft's seed past blades it does not draw: each blade takes seven numbers.
void GrassSkipBlades(inout uint seed, int blades) {
    for (int i = 0; i < 7 * blades; ++i) seed = GrassHash(seed);
}
