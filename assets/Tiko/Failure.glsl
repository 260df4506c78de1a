// blend: alpha
// depth: test
// cull: off
// queue: 3300
// The failure overlay: a darkening veil of "_Color".
#include "Engine/Builtin"
#include "Tiko/StageCommon"
uniform float _Strength;
#include "Tiko/StageFlat"
#ifdef FRAGMENT
void main() {
  fragColor = vec4(v_Color.rgb, v_Color.a * clamp(_Strength, 0.0, 1.0));
}
#endif
