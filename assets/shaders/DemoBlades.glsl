// Draws the demo tufts from _DrawTriangles: triangle k from vertices 3k to 3k + 2.
#include "MeadowCommon.glsl"

struct DrawVertex {
    vec4 positionWS;
    vec4 color;
};
struct DrawTriangle {
    DrawVertex v[3];
};
layout(std430) readonly buffer _DrawTriangles { DrawTriangle _DrawTrianglesData[]; };

uniform float _AmbientStrength = 0.35;

#pragma pass Forward
#pragma cull off
#pragma vertex
out vec4 vColor;
out vec3 vWorldPos;
void main() {
    DrawVertex d = _DrawTrianglesData[gl_VertexID / 3].v[gl_VertexID % 3];
    vColor = d.color;
    vWorldPos = d.positionWS.xyz;
    gl_Position = _ViewProj * d.positionWS;
}
#pragma fragment
in vec4 vColor;
in vec3 vWorldPos;
out vec4 fragColor;
void main() {
    // Blades are thin: light them as if they faced the sun, softened by the ambient share.
    float shadow = MeadowShadow(vWorldPos, _SunDirection.xyz);
    vec3 light = _AmbientColor.rgb + _SunColor.rgb * mix(1.0, shadow, 0.8) * (1.0 - _AmbientStrength);
    fragColor = vec4(MeadowApplyFog(vColor.rgb * light, vWorldPos), 1.0);
}

#pragma pass ShadowCaster
#pragma cull off
#pragma vertex
void main() {
    gl_Position = _ViewProj * _DrawTrianglesData[gl_VertexID / 3].v[gl_VertexID % 3].positionWS;
}
#pragma fragment
void main() {}
