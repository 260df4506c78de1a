// blend: alpha
// depth: test
// cull: off
// queue: 3300
// The spotlight on the lane of a missed note: a warm red pool on the deck, brightest at its centre,
// pulsing as "_Progress" runs from 0 to 1 over the failure sequence.
#include "Engine/Builtin"
#include "Tiko/StageCommon"
uniform float _Progress;
#include "Tiko/StageFlat"
#ifdef FRAGMENT
void main() {
  float progress = clamp(_Progress, 0.0, 1.0);
  vec2 d = (v_Uv.xy - 0.5) * 2.0;
  float pool = 1.0 - smoothstep(0.35, 1.0, length(d));
  float pulse = 0.55 + 0.45 * cos(6.2831853 * 2.0 * progress);
  vec3 tone = mix(vec3(0.95, 0.28, 0.18), vec3(1.0, 0.62, 0.3), pool * pulse);
  fragColor = vec4(tone, pool * (0.18 + 0.34 * pulse) * (1.0 - 0.4 * progress));
}
#endif
