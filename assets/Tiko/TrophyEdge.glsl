// blend: off
// depth: test write
// cull: off
// queue: 2000
// The metal of the award fist: "_Color" lit by the studio light, polished by "_Polish"; the main
// texture only darkens the seams a little.
#include "Engine/Builtin"
#define AWARD_SURFACE
#include "Tiko/AwardCommon"
uniform float _Polish;
uniform float _Sweep;
#ifdef FRAGMENT
void main() {
  vec3 albedo = _Color.rgb * mix(0.85, 1.0, texture(_MainTex, v_Uv).r);
  fragColor = vec4(AwardLight(albedo, v_Normal, v_World, _Polish, _Sweep), 1.0);
}
#endif
