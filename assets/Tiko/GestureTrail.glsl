// blend: additive
// depth: test
// cull: off
// queue: 3050
// The light trail behind a flying gesture glyph: brightest at its head (v 1), faded by "_Strength".
#include "Engine/Builtin"
#include "Tiko/StageCommon"
uniform float _Strength;
#include "Tiko/StageFlat"
#ifdef FRAGMENT
void main() {
  float across = 1.0 - abs(v_Uv.x * 2.0 - 1.0);
  fragColor = vec4(v_Color.rgb * across * v_Uv.y * v_Uv.y * _Strength, 1.0);
}
#endif
