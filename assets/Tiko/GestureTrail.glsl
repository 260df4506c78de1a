// blend: additive
// depth: test
// cull: off
// queue: 3050
// The light trail behind a flying gesture glyph: brightest at its head (v 1), faded by "_Strength".
#include "Engine/Builtin"
#include "Tiko/StageCommon"
uniform float _Strength;
#ifdef VERTEX
out vec4 v_Uv;
out vec3 v_World;
out vec4 v_Color;
void main() {
  v_Uv = vec4(MainTexUv(a_TexCoord0.xy), a_TexCoord0.zw);
  v_World = (_ObjectToWorld * vec4(a_Position, 1.0)).xyz;
  v_Color = a_Color * _Color;
  gl_Position = _MatrixMVP * vec4(a_Position, 1.0);
}
#endif
#ifdef FRAGMENT
in vec4 v_Uv;
in vec3 v_World;
in vec4 v_Color;
out vec4 fragColor;
void main() {
  float across = 1.0 - abs(v_Uv.x * 2.0 - 1.0);
  fragColor = vec4(v_Color.rgb * across * v_Uv.y * v_Uv.y * _Strength, 1.0);
}
#endif
