// One colour blended over everything drawn: the shade of the world behind a menu. A single
// triangle larger than the screen, from the vertex index alone.
uniform vec4 _Color = vec4(0.0, 0.0, 0.0, 0.25);

#pragma queue transparent
#pragma pass Forward
#pragma blend alpha
#pragma zwrite off
#pragma ztest always
#pragma cull off
#pragma vertex
void main() {
    gl_Position = vec4((gl_VertexID & 1) == 0 ? -1.0 : 3.0, (gl_VertexID & 2) == 0 ? -1.0 : 3.0, 0.0, 1.0);
}

#pragma fragment
out vec4 fragColor;
void main() {
    fragColor = _Color;
}
