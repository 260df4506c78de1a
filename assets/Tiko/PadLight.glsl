// blend: additive
// depth: test
// cull: off
// queue: 3000
// The receptor light plates, the stage front light and the strike line: a glow of "_Strength"; "_Line" 1 draws a thin bright line along the quad.
#include "Engine/Builtin"
#include "Tiko/StageCommon"
uniform float _Strength;
uniform float _Line;
#include "Tiko/StageFlat"
#ifdef FRAGMENT
void main() {
  vec2 p = abs(v_Uv.xy * 2.0 - 1.0);
  float shape = _Line > 0.5 ? smoothstep(1.0, 0.0, p.y) : smoothstep(1.0, 0.55, max(p.x, p.y));
  fragColor = vec4(v_Color.rgb * shape * _Strength, 1.0);
}
#endif
