#version 450 core
in vec2 vUv;
in vec4 vColor;

uniform sampler2D uTexture;
// The glyph atlas, whose single channel is coverage; bound for every batch.
uniform sampler2D uGlyphs;
// 1 for text, which takes its alpha from the atlas.
uniform int uAlphaTexture;

out vec4 oColor;

void main() {
    vec4 t = texture(uTexture, vUv);
    float coverage = texture(uGlyphs, vUv).r;
    oColor = uAlphaTexture != 0 ? vec4(vColor.rgb, vColor.a * coverage) : vColor * t;
}
