// blend: alpha
// depth: test write
// cull: off
// queue: 2000
// The ceramic of a missed card: the ivory glaze in "_Color", broken faces ("_IsEdge" 1) glowing
// gold along the seams by "_KintsugiGlow", a warm molten core for the classic style ("_Molten"),
// faded by "_Opacity". With "_EmissiveFX" 1 it is the rewind's light: wakes, threads and rings in
// gold and warm white that shine by themselves.
#include "Engine/Builtin"
#include "Tiko/StageCommon"
uniform float _Opacity;
uniform float _KintsugiGlow;
uniform float _IsEdge;
uniform float _EmissiveFX;
uniform float _Molten;
#ifdef VERTEX
out vec2 v_Uv;
out vec3 v_Normal;
out vec3 v_World;
void main() {
  v_Uv = MainTexUv(a_TexCoord0.xy);
  v_Normal = WorldNormal(a_Normal);
  v_World = (_ObjectToWorld * vec4(a_Position, 1.0)).xyz;
  gl_Position = _MatrixMVP * vec4(a_Position, 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 v_Uv;
in vec3 v_Normal;
in vec3 v_World;
out vec4 fragColor;
void main() {
  float opacity = clamp(_Opacity, 0.0, 1.0);
  if (_EmissiveFX > 0.5) {
    vec3 light = _Color.rgb * (0.75 + 0.25 * clamp(_KintsugiGlow, 0.0, 3.0));
    fragColor = vec4(min(light, vec3(1.6)), _Color.a * opacity);
    return;
  }
  vec4 albedo = texture(_MainTex, v_Uv) * _Color;
  float edge = clamp(_IsEdge, 0.0, 1.0);
  float molten = clamp(_Molten, 0.0, 1.0);
  vec3 lit = TikoLight(albedo.rgb * 0.92, v_Normal, v_World, 0.04 + 0.3 * edge * molten, 0.55, -1.0);
  // Gold lacquer in the cracks: broken faces glow most, the glaze only faintly along them.
  vec3 gold = mix(vec3(1.0, 0.78, 0.34), vec3(1.0, 0.55, 0.18), molten);
  float glow = clamp(_KintsugiGlow, 0.0, 4.0) * mix(0.12, 0.55, edge);
  lit += gold * glow;
  lit += vec3(0.55, 0.22, 0.05) * edge * molten * 0.35;
  fragColor = vec4(lit, albedo.a * opacity);
}
#endif
