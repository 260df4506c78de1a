// blend: alpha
// depth: test write
// cull: off
// queue: 2010
// instancing: _Color _Glow
// The bar joining the two cards of a chord.
#include "Engine/Builtin"
#include "Tiko/StageCommon"
uniform float _Glow;
uniform float _Metallic;
uniform float _Sheen;
uniform float _Dissolve;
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
  fragColor = vec4(v_Color.rgb * (1.0 + _Glow), v_Color.a);
}
#endif
