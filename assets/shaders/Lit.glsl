// Vertex-coloured, textured surfaces under the sun, with shadows and fog.
#include "MeadowCommon.glsl"

uniform vec4 _Color = vec4(1.0);
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST = vec4(1.0, 1.0, 0.0, 0.0);

#pragma pass Forward
#pragma vertex
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
out vec3 vWorldPos;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUV;
void main() {
    vec4 wp = _ObjectToWorld * vec4(aPosition, 1.0);
    vWorldPos = wp.xyz;
    vNormal = _NormalMatrix * aNormal;
    vColor = aColor;
    vUV = aUV * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = _ViewProj * wp;
}

#pragma fragment
in vec3 vWorldPos;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUV;
out vec4 fragColor;
void main() {
    vec4 albedo = _Color * vColor * texture(_MainTex, vUV);
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 c = MeadowLighting(albedo.rgb, n, vWorldPos);
    fragColor = vec4(MeadowApplyFog(c, vWorldPos), albedo.a);
}

#pragma pass ShadowCaster
#pragma vertex
layout(location = 0) in vec3 aPosition;
void main() {
    gl_Position = _ViewProj * (_ObjectToWorld * vec4(aPosition, 1.0));
}
#pragma fragment
void main() {}
