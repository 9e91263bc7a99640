// The meadow's tufts, as the kernel appends them and as the gles vertex shader builds them
// from instanced roots: which points grow, and the shape of each blade. Include after
// GrassCommon.glsl.

uniform float _MinFadeDistSqr = 1600.0;
uniform float _MaxFadeDistSqr = 3600.0;

struct MeadowTuftView {
    vec3 root;      // world position of the point
    vec3 toView;    // from the point to the camera
    float dist;
    float fade;     // 0 near, 1 at the far fade distance
    GrassTuft tuft;
};

// False for points the camera cannot see: outside the view's footprint, beyond the fade
// distance, or grazed and lowered out of the field.
bool MeadowTuftAt(vec3 localPosition, out MeadowTuftView t) {
    t.root = (_LocalToWorld * vec4(localPosition, 1.0)).xyz;
    t.toView = _CameraPositionWS.xyz - t.root;
    float distSqr = dot(t.toView, t.toView);
    t.dist = sqrt(distSqr);
    t.fade = 0.0;
    t.tuft.blades = 0;
    t.tuft.segments = 1;
    if (GrassHidden(localPosition) || distSqr >= _MaxFadeDistSqr) return false;
    float reach = _GrassHeight + _GrassRandomHeight;
    float margin = 0.5 * _BladeRadius + reach * (_BladeForward + 4.0 * _WindStrength);
    if (_FootprintValid != 0 &&
        !GrassInFootprint(t.root.xz, _UpperLeft.xz, _UpperRight.xz, _LowerRight.xz, _LowerLeft.xz, margin))
        return false;
    float minDist = sqrt(max(_MinFadeDistSqr, 0.0)), maxDist = sqrt(max(_MaxFadeDistSqr, 0.0));
    t.fade = maxDist > minDist ? clamp((t.dist - minDist) / (maxDist - minDist), 0.0, 1.0) : 0.0;
    t.tuft = GrassTuftAt(GrassDetail(t.dist, minDist), t.fade, _MaxBladesPerVertex, GrassNearSegments());
    return true;
}

// Blade after blade of a tuft from one seed; `seed` moves on to the next blade.
GrassBlade MeadowBlade(int b, MeadowTuftView t, inout uint seed, out vec3 side, out vec3 front) {
    GrassBlade blade;
    vec2 offset = GrassSpread(b, _BladeRadius, GrassRand(seed), GrassRand(seed));
    blade.root = t.root + vec3(offset.x, 0.0, offset.y);
    blade.up = vec3(0.0, 1.0, 0.0);
    blade.height = max(0.05, _GrassHeight + (GrassRand(seed) * 2.0 - 1.0) * _GrassRandomHeight) * (1.0 - t.fade);
    blade.width = _GrassWidth * (0.75 + 0.5 * GrassRand(seed)) * GrassDistanceWidening(t.dist);
    blade.facing = GrassFacingTowards(blade.up, t.toView, GrassRand(seed) * 2.0 - 1.0);
    // Leaning to or from the view, never all one way.
    blade.forward = _BladeForward * (0.4 + 1.2 * GrassRand(seed)) * (GrassRand(seed) < 0.5 ? -1.0 : 1.0);
    blade.curve = _BladeCurve;
    blade.wind = GrassWind(blade.root, _Time, _WindSpeed, _WindStrength);
    GrassBasis(blade, side, front);
    return blade;
}

uint MeadowSeed(uint id) { return GrassHash(id * 747796405u + 2891336453u); }
