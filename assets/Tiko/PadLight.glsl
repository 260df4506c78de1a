// blend: additive
// depth: test
// cull: off
// queue: 3000
// The receptor light plates, the stage front light and the strike line: a glow of "_Strength"; "_Line" 1 draws a thin bright line along the quad.
#include "Engine/Builtin"
#include "Tiko/StageCommon"
uniform float _Strength;
uniform float _Line;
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
  float shape = _Line > 0.5 ? smoothstep(1.0, 0.0, p.y) : smoothstep(1.0, 0.55, max(p.x, p.y));
  fragColor = vec4(v_Color.rgb * shape * _Strength, 1.0);
}
#endif
