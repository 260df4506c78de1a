// blend: alpha
// depth: test write
// cull: off
// queue: 2010
// instancing: _Color _Glow
// The bar joining the two cards of a chord.
#include "Engine/Builtin"
#include "Tiko/StageCommon"
uniform float _Glow;
uniform float _Metallic;
uniform float _Sheen;
uniform float _Dissolve;
#include "Tiko/StageFlat"
#ifdef FRAGMENT
void main() {
  fragColor = vec4(v_Color.rgb * (1.0 + _Glow), v_Color.a);
}
#endif
