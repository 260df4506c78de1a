// blend: alpha
// depth: off
// cull: off
// queue: 3000
// Interface graphics: texture times vertex colour, clipped by the canvas's rect clip.
#include "Engine/Builtin"
#include "UI/UICommon"

#include "UI/InterfaceVertex"

#ifdef FRAGMENT
in vec2 v_Uv;
in vec4 v_Color;
out vec4 fragColor;
void main() {
  vec4 color = texture(_MainTex, v_Uv) * v_Color;
  color.a *= UIClipAlpha();
  if (color.a <= 0.002) discard;
  fragColor = color;
}
#endif
