// Camera-facing soft discs for the particle emitters: one instance per particle.
#include "MeadowCommon.glsl"

uniform vec4 _Color = vec4(1.0);
uniform sampler2D _MainTex;

#pragma queue transparent
#pragma pass Forward
#pragma blend alpha
#pragma zwrite off
#pragma cull off
#pragma vertex
layout(location = 5) in vec4 iPositionSize;
layout(location = 6) in vec4 iColor;
out vec2 vCorner;
out vec4 vColor;
out vec3 vWorldPos;
void main() {
    vCorner = vec2((gl_VertexID & 1) == 0 ? -0.5 : 0.5, (gl_VertexID & 2) == 0 ? -0.5 : 0.5);
    vec3 right = vec3(_View[0][0], _View[1][0], _View[2][0]);
    vec3 up = vec3(_View[0][1], _View[1][1], _View[2][1]);
    vWorldPos = iPositionSize.xyz + (right * vCorner.x + up * vCorner.y) * iPositionSize.w;
    vColor = iColor;
    gl_Position = _ViewProj * vec4(vWorldPos, 1.0);
}

#pragma fragment
in vec2 vCorner;
in vec4 vColor;
in vec3 vWorldPos;
out vec4 fragColor;
void main() {
    float edge = 1.0 - smoothstep(0.3, 0.5, length(vCorner));
    vec4 c = _Color * vColor * texture(_MainTex, vCorner + 0.5);
    c.a *= edge;
    if (c.a <= 0.003) discard;
    fragColor = vec4(MeadowApplyFog(c.rgb, vWorldPos), c.a);
}
