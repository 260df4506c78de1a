// blend: alpha
// depth: off
// cull: off
// queue: 1000
// The backdrop behind the stage: the studio or the song artwork, cover-fitted by the main texture scale and offset, cross-faded to "_NextTex" by "_ArtBlend" and dimmed towards the theme tone.
#include "Engine/Builtin"
#include "Tiko/StageCommon"
uniform sampler2D _NextTex;
uniform float _ArtBlend;
#ifdef VERTEX
out vec4 v_Uv;
out vec3 v_World;
out vec4 v_Color;
void main() {
  v_Uv = vec4(MainTexUv(a_TexCoord0.xy), a_TexCoord0.zw);
  v_World = (_ObjectToWorld * vec4(a_Position, 1.0)).xyz;
  v_Color = a_Color * _Color;
  gl_Position = _MatrixMVP * vec4(a_Position, 1.0);
}
#endif
#ifdef FRAGMENT
in vec4 v_Uv;
in vec3 v_World;
in vec4 v_Color;
out vec4 fragColor;
void main() {
  vec3 shown = texture(_MainTex, v_Uv.xy).rgb;
  vec3 next = texture(_NextTex, v_Uv.xy).rgb;
  vec3 color = mix(shown, next, clamp(_ArtBlend, 0.0, 1.0)) * 0.55 * v_Color.rgb;
  fragColor = vec4(color * (1.0 + 0.15 * _TikoFinale), 1.0);
}
#endif
