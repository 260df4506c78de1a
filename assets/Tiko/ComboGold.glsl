// blend: alpha
// depth: off
// cull: off
// queue: 3000
// The combo moment's gold numerals: a warm ramp from deep gold at the foot to pale gold at the
// top ("up"), a bright sheen band at _Sweep travelling across the row ("across"), and the digit
// atlas's alpha. Vertex colour, canvas-group alpha and clips work as on every interface graphic.
#include "Engine/Builtin"
#include "UI/UICommon"
uniform float _Sweep;

#ifdef VERTEX
out vec2 v_Uv;
out vec2 v_Row;
out vec4 v_Color;
void main() {
  v_Uv = a_TexCoord0.xy;
  v_Row = a_TexCoord1.xy;
  v_Color = a_Color;
  UIClipVertex(a_Position);
  gl_Position = _MatrixMVP * vec4(a_Position, 1.0);
}
#endif

#ifdef FRAGMENT
in vec2 v_Uv;
in vec2 v_Row;
in vec4 v_Color;
out vec4 fragColor;
void main() {
  float alpha = texture(_MainTex, v_Uv).a;
  vec3 gold = mix(vec3(0.66, 0.42, 0.16), vec3(1.0, 0.9, 0.62), smoothstep(0.0, 1.0, v_Row.y));
  float band = abs(v_Row.x - _Sweep + (v_Row.y - 0.5) * 0.18);
  float sheen = (1.0 - smoothstep(0.0, 0.09, band)) * 0.55;
  vec4 color = vec4(gold + sheen, alpha) * v_Color;
  color.a *= UIClipAlpha();
  if (color.a <= 0.002) discard;
  fragColor = color;
}
#endif
