// blend: premultiplied
// depth: off
// cull: off
// queue: 3000
// Interface pictures whose colours are already multiplied by their alpha (the award studios'
// pictures and the studio window, rendered over a transparent clear): the vertex colour tints
// and fades them.
#include "Engine/Builtin"
#include "UI/UICommon"

#include "UI/InterfaceVertex"

#ifdef FRAGMENT
in vec2 v_Uv;
in vec4 v_Color;
out vec4 fragColor;
void main() {
  vec4 color = texture(_MainTex, v_Uv);
  float fade = v_Color.a * UIClipAlpha();
  // Light added over the transparent clear (glows) keeps alpha 0 and still shows.
  if (max(color.a, max(color.r, max(color.g, color.b))) * fade <= 0.002) discard;
  fragColor = vec4(color.rgb * v_Color.rgb, color.a) * fade;
}
#endif
