// blend: alpha
// depth: test write
// cull: off
// queue: 2000
// instancing: _Color _Glow
// Card glyphs, release arrows and the finale sparks: flat colour with self light.
#include "Engine/Builtin"
#include "Tiko/StageCommon"
uniform float _Glow;
uniform float _Metallic;
uniform float _Sheen;
uniform float _Dissolve;
#include "Tiko/StageFlat"
#ifdef FRAGMENT
void main() {
  if (v_Color.a < 0.004) discard;
  fragColor = vec4(v_Color.rgb * (1.0 + _Glow * 1.5), v_Color.a);
}
#endif
