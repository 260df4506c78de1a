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
#include "Tiko/StageFlat"
#ifdef FRAGMENT
void main() {
  vec2 p = abs(v_Uv.xy * 2.0 - 1.0);
  float frame = smoothstep(0.7, 0.92, max(p.x, p.y)) * smoothstep(1.0, 0.94, max(p.x, p.y));
  fragColor = vec4(v_Color.rgb * frame * _Active * (0.55 + 0.45 * _Pulse), 1.0);
}
#endif
