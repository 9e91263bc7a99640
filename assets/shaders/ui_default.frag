#version 450 core
in vec2 vUv;
in vec4 vColor;

uniform sampler2D uTexture;
// 1 for the glyph atlas, whose single channel is coverage.
uniform int uAlphaTexture;

out vec4 oColor;

void main() {
    vec4 t = texture(uTexture, vUv);
    oColor = uAlphaTexture != 0 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
}
