// blend: off
// depth: off
// cull: off
// queue: 2000
// Copies "_MainTex" onto the whole target.
#include "Engine/Builtin"

#ifdef VERTEX
out vec2 v_Uv;
void main() {
  v_Uv = a_TexCoord0.xy;
  gl_Position = _MatrixMVP * vec4(a_Position, 1.0);
}
#endif

#ifdef FRAGMENT
in vec2 v_Uv;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, v_Uv); }
#endif
