// Instance i is a square of side 2 × size centred at (x, y) in clip space, in its own colour:
// vertex k of the index list is corner k of the square.
#pragma pass Forward
#pragma cull off
#pragma vertex
layout(location = 8) in vec4 iPlace;  // x, y, size, red
layout(location = 9) in vec2 iRest;   // green, blue
out vec4 vColor;
void main() {
    vec2 corner = vec2((gl_VertexID & 1) == 0 ? -1.0 : 1.0, (gl_VertexID & 2) == 0 ? -1.0 : 1.0);
    vColor = vec4(iPlace.w, iRest, 1.0);
    gl_Position = vec4(iPlace.xy + corner * iPlace.z, 0.5, 1.0);
}
#pragma fragment
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
