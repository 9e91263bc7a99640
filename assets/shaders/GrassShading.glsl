// What the grass materials share: their inputs, and the light of a blade. Thin blades pass
// light through, so either face takes the sun; roots sit in the shade of the tuft; fog is
// linear between the renderer's distances.
#include "MeadowCommon.glsl"

uniform vec4 _TopColor = vec4(0.52, 0.86, 0.28, 1.0);
uniform vec4 _BaseColor = vec4(0.16, 0.42, 0.08, 1.0);
uniform float _AmbientStrength = 0.1;
uniform float _FogStartDistance = 0.0;
uniform float _FogEndDistance = 300.0;

// From the base colour at the root (height 0) to the top colour at the tip (1).
vec3 GrassGradient(float height) { return mix(_BaseColor.rgb, _TopColor.rgb, height); }

vec4 GrassLit(vec3 albedo, vec3 normal, float height, vec3 worldPos) {
    float sun = 0.45 + 0.55 * abs(dot(normalize(normal), _SunDirection.xyz));
    float occlusion = mix(0.55, 1.0, height);
    vec3 light = _AmbientColor.rgb + vec3(_AmbientStrength) + _SunColor.rgb * sun * MeadowShadow(worldPos, vec3(0.0, 1.0, 0.0));
    vec3 color = albedo * light * occlusion;
    return vec4(mix(_FogColor.rgb, color, MeadowFogFactor(worldPos, _FogStartDistance, _FogEndDistance)), 1.0);
}
