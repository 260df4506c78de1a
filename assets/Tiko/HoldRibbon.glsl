// blend: alpha
// depth: test
// cull: off
// queue: 2450
// The flowing body of a hold or slide: a silk band that brightens while held ("_Active") and pulses on the beat.
#include "Engine/Builtin"
#include "Tiko/StageCommon"
uniform float _Active;
uniform float _SongTime;
uniform float _Length;
uniform float _Start;
uniform float _Progress;
uniform float _Pulse;
uniform float _Comet;
uniform sampler2D _Silk;
#include "Tiko/StageFlat"
#ifdef FRAGMENT
void main() {
  float across = abs(v_Uv.x * 2.0 - 1.0);
  float edge = smoothstep(1.0, 0.75, across);
  float flow = 0.5 + 0.5 * sin((v_World.z + _SongTime * 6.0) * 2.0);
  vec3 silk = texture(_Silk, vec2(v_Uv.x, v_World.z * 0.15 - _SongTime * 0.6)).rgb;
  float light = 0.45 + 0.35 * _Active + 0.2 * _Pulse * _Active + 0.1 * flow;
  vec3 color = v_Color.rgb * light * mix(vec3(1.0), silk + 0.5, 0.3);
  fragColor = vec4(color, v_Color.a * edge * (0.55 + 0.35 * _Active));
}
#endif
