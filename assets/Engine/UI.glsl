// blend: alpha
// depth: off
// cull: off
// queue: 3000
// Interface graphics: the main texture times the vertex colour and the colour, alpha blended,
// drawn in order without depth.
#include "Engine/Builtin"

#ifdef VERTEX
out vec2 v_Uv;
out vec4 v_Color;
void main() {
  v_Uv = MainTexUv(a_TexCoord0.xy);
  v_Color = a_Color * _Color;
  gl_Position = _MatrixMVP * vec4(a_Position, 1.0);
}
#endif

#ifdef FRAGMENT
in vec2 v_Uv;
in vec4 v_Color;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, v_Uv) * v_Color; }
#endif
