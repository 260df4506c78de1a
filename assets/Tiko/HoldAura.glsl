// blend: additive
// depth: test
// cull: off
// queue: 3050
// The outline around a held card: a soft frame that breathes with "_Pulse".
#include "Engine/Builtin"
#include "Tiko/StageCommon"
uniform float _Active;
uniform float _Pulse;
uniform float _Progress;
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
  vec2 p = abs(v_Uv.xy * 2.0 - 1.0);
  float frame = smoothstep(0.7, 0.92, max(p.x, p.y)) * smoothstep(1.0, 0.94, max(p.x, p.y));
  fragColor = vec4(v_Color.rgb * frame * _Active * (0.55 + 0.45 * _Pulse), 1.0);
}
#endif
