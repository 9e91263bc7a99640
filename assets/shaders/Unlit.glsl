// Colour × vertex colour × texture, no lighting; fog still applies.
#include "MeadowCommon.glsl"

uniform vec4 _Color = vec4(1.0);
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST = vec4(1.0, 1.0, 0.0, 0.0);

#pragma pass Forward
#pragma vertex
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
out vec3 vWorldPos;
out vec4 vColor;
out vec2 vUV;
void main() {
    vec4 wp = _ObjectToWorld * vec4(aPosition, 1.0);
    vWorldPos = wp.xyz;
    vColor = aColor;
    vUV = aUV * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = _ViewProj * wp;
}

#pragma fragment
in vec3 vWorldPos;
in vec4 vColor;
in vec2 vUV;
out vec4 fragColor;
void main() {
    vec4 c = _Color * vColor * texture(_MainTex, vUV);
    fragColor = vec4(MeadowApplyFog(c.rgb, vWorldPos), c.a);
}
