// blend: additive
// depth: test
// cull: off
// queue: 2900
// The light strips and bars of a theme beside the track ("_Reduced" 1 keeps them still).
#include "Engine/Builtin"
#include "Tiko/StageCommon"
uniform float _Reduced;
#include "Tiko/StageFlat"
#ifdef FRAGMENT
void main() {
  float along = v_Uv.y;
  float pulse = _Reduced > 0.5 ? 0.0 : 0.25 * sin(_Time.y * 2.0 + v_World.z * 0.5);
  float edge = smoothstep(0.0, 0.3, v_Uv.x) * smoothstep(1.0, 0.7, v_Uv.x);
  fragColor = vec4(v_Color.rgb * edge * (0.45 + pulse) * (0.6 + 0.4 * along), 1.0);
}
#endif
