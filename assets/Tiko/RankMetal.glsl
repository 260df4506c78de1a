// blend: alpha
// depth: off
// cull: off
// queue: 3000
// The rank badge's fist: the light-grey picture tinted by the rank's metal (components may exceed
// 1 for a bright sheen), a warmer ramp for gold, and a slow diagonal shimmer when _Motion is 1.
// Vertex colour, canvas-group alpha, masks and clips work as on every interface graphic.
#include "Engine/Builtin"
#include "UI/UICommon"
uniform vec4 _Metal;
uniform float _Gold;
uniform float _Motion;

#include "UI/InterfaceVertex"

#ifdef FRAGMENT
in vec2 v_Uv;
in vec4 v_Color;
out vec4 fragColor;
void main() {
  vec4 picture = texture(_MainTex, v_Uv);
  float light = dot(picture.rgb, vec3(0.299, 0.587, 0.114));
  vec3 metal = _Metal.rgb * light;
  vec3 gold = mix(vec3(0.62, 0.38, 0.12), vec3(1.18, 0.95, 0.52), light);
  metal = mix(metal, gold, _Gold);
  float band = fract((v_Uv.x + v_Uv.y) * 0.5 - _Time.y * 0.25);
  float shimmer = _Motion * smoothstep(0.0, 0.08, band) * (1.0 - smoothstep(0.08, 0.16, band)) * 0.45;
  vec4 color = vec4(metal + shimmer, picture.a) * v_Color;
  color.a *= UIClipAlpha();
  if (color.a <= 0.002) discard;
  fragColor = color;
}
#endif
