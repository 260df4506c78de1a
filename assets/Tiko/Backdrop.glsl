// blend: alpha
// depth: off
// cull: off
// queue: 1000
// The backdrop behind the stage: the studio or the song artwork, cover-fitted by the main texture scale and offset, cross-faded to "_NextTex" by "_ArtBlend" and dimmed towards the theme tone.
#include "Engine/Builtin"
#include "Tiko/StageCommon"
uniform sampler2D _NextTex;
uniform float _ArtBlend;
#include "Tiko/StageFlat"
#ifdef FRAGMENT
void main() {
  vec3 shown = texture(_MainTex, v_Uv.xy).rgb;
  vec3 next = texture(_NextTex, v_Uv.xy).rgb;
  vec3 color = mix(shown, next, clamp(_ArtBlend, 0.0, 1.0)) * 0.55 * v_Color.rgb;
  fragColor = vec4(color * (1.0 + 0.15 * _TikoFinale), 1.0);
}
#endif
