// blend: additive
// depth: test
// cull: off
// queue: 3100
// Receptor bursts ("_Mode" 0), rising impact lights (1) and the hit-line flash (2): a light that swells and fades with "_Progress", warmer and brighter by "_Grade".
#include "Engine/Builtin"
#include "Tiko/StageCommon"
uniform float _Mode;
uniform float _Progress;
uniform float _Strength;
uniform float _Grade;
uniform vec4 _Direction;
uniform float _ExitStyle;
#include "Tiko/StageFlat"
#ifdef FRAGMENT
void main() {
  vec2 p = v_Uv.xy * 2.0 - 1.0;
  float q = clamp(_Progress, 0.0, 1.0);
  float fade = (1.0 - q) * (1.0 - q);
  vec3 warm = mix(vec3(1.0, 0.78, 0.42), vec3(1.0, 0.95, 0.82), clamp(_Grade / 2.0, 0.0, 1.0));
  float shape;
  if (_Mode < 0.5) {
    p.x -= _Direction.x * q * 0.4;
    float r = length(p * vec2(1.0, 1.6));
    shape = smoothstep(1.0, 0.2, r) + smoothstep(0.12, 0.0, abs(r - 0.3 - 0.6 * q)) * 0.8;
  } else if (_Mode < 1.5) {
    shape = smoothstep(1.0, 0.0, abs(p.x)) * smoothstep(1.0, -0.4, p.y) * smoothstep(-1.0, -0.6, p.y);
  } else {
    shape = smoothstep(1.0, 0.0, abs(p.y)) * smoothstep(1.0, 0.7, abs(p.x));
  }
  fragColor = vec4(warm * shape * fade * _Strength, 1.0);
}
#endif
