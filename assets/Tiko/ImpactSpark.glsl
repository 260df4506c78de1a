// blend: additive
// depth: test
// cull: off
// queue: 3200
// Every hit impact particle: the shape in uv.z (0 glow, 1 streak, 2 ring of thickness uv.w, 3 flare, 4 column, 5 lightning) over the quad corners in uv.xy (-1..1).
#include "Engine/Builtin"
#include "Tiko/StageCommon"

#include "Tiko/StageFlat"
#ifdef FRAGMENT
void main() {
  vec2 p = v_Uv.xy;
  float r = length(p);
  float shape = v_Uv.z;
  float a;
  if (shape < 0.5) a = pow(max(0.0, 1.0 - r), 2.0);
  else if (shape < 1.5) a = smoothstep(1.0, 0.0, abs(p.y)) * smoothstep(1.0, 0.3, abs(p.x));
  else if (shape < 2.5) a = smoothstep(v_Uv.w * 8.0, 0.0, abs(r - (1.0 - v_Uv.w * 8.0)));
  else if (shape < 3.5) a = pow(max(0.0, 1.0 - r), 3.0) + smoothstep(0.08, 0.0, abs(p.x * p.y)) * (1.0 - r);
  else if (shape < 4.5) a = smoothstep(1.0, 0.0, abs(p.x)) * smoothstep(1.0, -1.0, p.y);
  else a = smoothstep(1.0, 0.0, abs(p.y)) * smoothstep(1.0, 0.8, abs(p.x)) + smoothstep(0.3, 0.0, abs(p.y)) * 0.5;
  fragColor = vec4(v_Color.rgb * v_Color.a * clamp(a, 0.0, 1.0), 1.0);
}
#endif
