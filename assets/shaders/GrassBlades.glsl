// Draws the meadow's blades from _DrawTriangles (triangle k from vertices 3k to 3k + 2): a
// gradient from the base colour at the root to the top colour at the tip, lit by the sun from
// either side, with the material's own ambient share and linear fog.
#include "MeadowCommon.glsl"

struct DrawVertex {
    vec4 positionWS;  // w: height along the blade
    vec4 normalWS;
};
struct DrawTriangle {
    DrawVertex v[3];
};
layout(std430) readonly buffer _DrawTriangles { DrawTriangle _DrawTrianglesData[]; };

uniform vec4 _TopColor = vec4(0.52, 0.86, 0.28, 1.0);
uniform vec4 _BaseColor = vec4(0.16, 0.42, 0.08, 1.0);
uniform float _AmbientStrength = 0.1;
uniform float _FogStartDistance = 0.0;
uniform float _FogEndDistance = 300.0;

#pragma pass Forward
#pragma cull off
#pragma vertex
out vec3 vWorldPos;
out vec3 vNormal;
out float vHeight;
void main() {
    DrawVertex d = _DrawTrianglesData[gl_VertexID / 3].v[gl_VertexID % 3];
    vWorldPos = d.positionWS.xyz;
    vNormal = d.normalWS.xyz;
    vHeight = d.positionWS.w;
    gl_Position = _ViewProj * vec4(d.positionWS.xyz, 1.0);
}
#pragma fragment
in vec3 vWorldPos;
in vec3 vNormal;
in float vHeight;
out vec4 fragColor;
void main() {
    vec3 albedo = mix(_BaseColor.rgb, _TopColor.rgb, vHeight);
    // Thin blades pass light through: either face takes the sun, softened.
    float ndl = abs(dot(normalize(vNormal), _SunDirection.xyz));
    float sun = 0.45 + 0.55 * ndl;
    // Roots sit in the shade of the tuft.
    float occlusion = mix(0.55, 1.0, vHeight);
    vec3 light = _AmbientColor.rgb + vec3(_AmbientStrength) + _SunColor.rgb * sun * MeadowShadow(vWorldPos, vec3(0.0, 1.0, 0.0));
    vec3 color = albedo * light * occlusion;
    fragColor = vec4(mix(_FogColor.rgb, color, MeadowFogFactor(vWorldPos, _FogStartDistance, _FogEndDistance)), 1.0);
}

#pragma pass ShadowCaster
#pragma cull off
#pragma vertex
void main() {
    gl_Position = _ViewProj * vec4(_DrawTrianglesData[gl_VertexID / 3].v[gl_VertexID % 3].positionWS.xyz, 1.0);
}
#pragma fragment
void main() {}
