// blend: off
// depth: test write
// cull: off
// queue: 2000
// The award fist's front plaque: the fist picture's greys tinted in "_Metal" (components may
// exceed 1), turned to warm gold by "_Gold".
#include "Engine/Builtin"
#define AWARD_SURFACE
#include "Tiko/AwardCommon"
uniform float _Sweep;
uniform float _Gold;
uniform vec4 _Metal;
#ifdef FRAGMENT
void main() {
  vec4 picture = texture(_MainTex, v_Uv);
  vec3 tint = mix(_Metal.rgb, vec3(1.25, 0.86, 0.42), clamp(_Gold, 0.0, 1.0));
  vec3 albedo = min(picture.rgb * tint, vec3(1.0));
  vec3 plate = vec3(0.08, 0.07, 0.06);
  vec3 lit = AwardLight(mix(plate, albedo, picture.a), v_Normal, v_World, 0.6, _Sweep);
  fragColor = vec4(lit, 1.0);
}
#endif
