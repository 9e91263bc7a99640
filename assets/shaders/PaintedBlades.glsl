// The painted grass's tufts, as the kernel appends them and as the gles vertex shader builds
// them from instanced points: which points grow, and the shape of each blade along the
// point's own normal, sized by its uv. Include after GrassCommon.glsl.

uniform bool _Draw = true;
uniform float _MinFadeDist = 40.0;
uniform float _MaxFadeDist = 60.0;

struct PaintedTuftView {
    vec3 root;
    vec3 up;      // the painted normal in world space
    vec3 ax, az;  // across the normal, to spread the tuft on the surface
    vec3 toCamera;
    float dist;
    float fade;
    vec2 size;    // width and height factors
    GrassTuft tuft;
};

// False for points that grow nothing: "_Draw" off, hidden (lowered to y = -10), outside the
// view's footprint or beyond the fade distance.
bool PaintedTuftAt(vec3 p, vec3 normal, vec2 size, out PaintedTuftView t) {
    t.root = (_LocalToWorld * vec4(p, 1.0)).xyz;
    t.up = normalize(mat3(_LocalToWorld) * normal);
    if (any(isnan(t.up))) t.up = vec3(0.0, 1.0, 0.0);
    t.toCamera = t.root - _CameraPositionWS.xyz;
    t.dist = length(t.toCamera);
    t.size = size;
    t.fade = 0.0;
    t.tuft.blades = 0;
    t.tuft.segments = 1;
    vec3 ref = abs(t.up.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    t.ax = normalize(cross(t.up, ref));
    t.az = cross(t.up, t.ax);
    if (!_Draw || GrassHidden(p) || t.dist >= _MaxFadeDist) return false;
    float reach = (_GrassHeight + _GrassRandomHeight) * max(size.y, 0.0);
    float margin = 0.5 * _BladeRadius + reach * (_BladeForward + 4.0 * _WindStrength);
    if (_FootprintValid != 0 &&
        !GrassInFootprint(t.root.xz, _UpperLeft.xz, _UpperRight.xz, _LowerRight.xz, _LowerLeft.xz, margin))
        return false;
    t.fade = _MaxFadeDist > _MinFadeDist ? clamp((t.dist - _MinFadeDist) / (_MaxFadeDist - _MinFadeDist), 0.0, 1.0) : 0.0;
    t.tuft = GrassTuftAt(GrassDetail(t.dist, _MinFadeDist), t.fade, _MaxBladesPerVertex, GrassNearSegments());
    return true;
}

GrassBlade PaintedBlade(int b, PaintedTuftView t, inout uint seed, out vec3 side, out vec3 front) {
    GrassBlade blade;
    vec2 offset = GrassSpread(b, _BladeRadius, GrassRand(seed), GrassRand(seed));
    blade.root = t.root + t.ax * offset.x + t.az * offset.y;
    blade.up = t.up;
    blade.height = max(0.02, _GrassHeight + (GrassRand(seed) * 2.0 - 1.0) * _GrassRandomHeight) * t.size.y * (1.0 - t.fade);
    blade.width = _GrassWidth * (0.75 + 0.5 * GrassRand(seed)) * t.size.x * GrassDistanceWidening(t.dist);
    blade.facing = GrassFacingTowards(t.up, -t.toCamera, GrassRand(seed) * 2.0 - 1.0);
    blade.forward = _BladeForward * (0.4 + 1.2 * GrassRand(seed)) * (GrassRand(seed) < 0.5 ? -1.0 : 1.0);
    blade.curve = _BladeCurve;
    blade.wind = GrassWind(blade.root, _Time, _WindSpeed, _WindStrength);
    GrassBasis(blade, side, front);
    return blade;
}

uint PaintedSeed(uint id) { return GrassHash(id * 747796405u + 2891336453u); }
