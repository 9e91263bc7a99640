// Engine inputs shared by every graphics shader. The frame block is filled once per camera
// (and once more, with the light's view, for the shadow map).
layout(std140) uniform MeadowFrame {
    mat4 _View;
    mat4 _Projection;
    mat4 _ViewProj;
    mat4 _ShadowMatrix;          // world to shadow map texture space
    vec4 _WorldSpaceCameraPos;
    vec4 _SunDirection;          // xyz: towards the sun
    vec4 _SunColor;              // rgb: colour × intensity
    vec4 _AmbientColor;
    vec4 _FogColor;
    vec4 _FogParams;             // start, end, on (1) or off (0)
    vec4 _TimeParams;            // time, delta time, sin(time), cos(time)
    vec4 _ScreenParams;          // width, height, 1 / width, 1 / height
    vec4 _ShadowParams;          // on, strength, bias, 1 / map size
    mat4 _StaticShadowMatrix;    // world to the static casters' map
    vec4 _StaticShadowParams;    // static map on, 1 / its size, the every-frame map on, 0
};

// Set per draw; an instanced draw (MEADOW_INSTANCED) reads them per copy from attributes.
#if defined(MEADOW_INSTANCED) && defined(MEADOW_VERTEX)
layout(location = 8) in vec4 _InstanceToWorld0;
layout(location = 9) in vec4 _InstanceToWorld1;
layout(location = 10) in vec4 _InstanceToWorld2;
layout(location = 11) in vec4 _InstanceToWorld3;
layout(location = 12) in vec4 _InstanceNormal0;
layout(location = 13) in vec4 _InstanceNormal1;
layout(location = 14) in vec4 _InstanceNormal2;
#define _ObjectToWorld mat4(_InstanceToWorld0, _InstanceToWorld1, _InstanceToWorld2, _InstanceToWorld3)
#define _NormalMatrix mat3(_InstanceNormal0.xyz, _InstanceNormal1.xyz, _InstanceNormal2.xyz)
#else
uniform mat4 _ObjectToWorld;
uniform mat3 _NormalMatrix;
#endif
uniform float _ReceiveShadows;
uniform sampler2DShadow _ShadowMap;
uniform sampler2DShadow _StaticShadowMap;

// 1 where there is no fog, 0 at full fog.
float MeadowFogFactor(vec3 worldPos, float fogStart, float fogEnd) {
    if (_FogParams.z < 0.5) return 1.0;
    float d = length(worldPos - _WorldSpaceCameraPos.xyz);
    return clamp((fogEnd - d) / max(fogEnd - fogStart, 1e-4), 0.0, 1.0);
}

vec3 MeadowApplyFog(vec3 color, vec3 worldPos) {
    return mix(_FogColor.rgb, color, MeadowFogFactor(worldPos, _FogParams.x, _FogParams.y));
}

// The share of light a map lets through at a point, 1 outside the map: the mean of four
// hardware-filtered lookups half a texel apart, or a single one in the cheaper variant the
// lower quality tiers draw with (MEADOW_ONE_SHADOW_TAP).
float MeadowShadowTaps(sampler2DShadow map, mat4 toMap, vec3 worldPos, float bias, float texel) {
    vec4 sp = toMap * vec4(worldPos, 1.0);
    vec3 p = sp.xyz / sp.w;
    if (p.z >= 1.0 || any(lessThan(p.xy, vec2(0.0))) || any(greaterThan(p.xy, vec2(1.0)))) return 1.0;
#ifdef MEADOW_ONE_SHADOW_TAP
    return texture(map, vec3(p.xy, p.z - bias));
#else
    vec2 t = vec2(texel);
    float s = texture(map, vec3(p.xy + vec2(-0.5, -0.5) * t, p.z - bias));
    s += texture(map, vec3(p.xy + vec2(0.5, -0.5) * t, p.z - bias));
    s += texture(map, vec3(p.xy + vec2(-0.5, 0.5) * t, p.z - bias));
    s += texture(map, vec3(p.xy + vec2(0.5, 0.5) * t, p.z - bias));
    return s * 0.25;
#endif
}

// 1 in full light, down to 1 - strength in full shadow: the darker of the static casters'
// map and the map of those that move.
float MeadowShadow(vec3 worldPos, vec3 normal) {
#ifdef MEADOW_NO_SHADOWS
    return 1.0;
#else
    if (_ShadowParams.x < 0.5 || _ReceiveShadows < 0.5) return 1.0;
    float ndl = clamp(dot(normal, _SunDirection.xyz), 0.0, 1.0);
    float bias = _ShadowParams.z * (1.0 + 2.0 * (1.0 - ndl));
    float s = 1.0;
    if (_StaticShadowParams.x > 0.5)
        s = MeadowShadowTaps(_StaticShadowMap, _StaticShadowMatrix, worldPos, bias, _StaticShadowParams.y);
#ifndef MEADOW_STILL_SHADOWS_ONLY
    if (_StaticShadowParams.z > 0.5)
        s = min(s, MeadowShadowTaps(_ShadowMap, _ShadowMatrix, worldPos, bias, _ShadowParams.w));
#endif
    return mix(1.0, s, _ShadowParams.y);
#endif
}

// Lambert under the sun plus ambient.
vec3 MeadowLighting(vec3 albedo, vec3 normal, vec3 worldPos) {
    float ndl = max(dot(normal, _SunDirection.xyz), 0.0);
    vec3 light = _AmbientColor.rgb + _SunColor.rgb * ndl * MeadowShadow(worldPos, normal);
    return albedo * light;
}
