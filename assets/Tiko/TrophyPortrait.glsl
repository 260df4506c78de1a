// blend: off
// depth: test write
// cull: off
// queue: 2000
// The award fist's front plaque: the fist picture's greys tinted in "_Metal" (components may
// exceed 1), turned to warm gold by "_Gold".
#include "Engine/Builtin"
#include "Tiko/AwardCommon"
uniform float _Sweep;
uniform float _Gold;
uniform vec4 _Metal;
#ifdef VERTEX
out vec2 v_Uv;
out vec3 v_Normal;
out vec3 v_World;
void main() {
  v_Uv = MainTexUv(a_TexCoord0.xy);
  v_Normal = normalize((_ObjectToWorld * vec4(a_Normal, 0.0)).xyz);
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
  vec4 picture = texture(_MainTex, v_Uv);
  vec3 tint = mix(_Metal.rgb, vec3(1.25, 0.86, 0.42), clamp(_Gold, 0.0, 1.0));
  vec3 albedo = min(picture.rgb * tint, vec3(1.0));
  vec3 plate = vec3(0.08, 0.07, 0.06);
  vec3 lit = AwardLight(mix(plate, albedo, picture.a), v_Normal, v_World, 0.6, _Sweep);
  fragColor = vec4(lit, 1.0);
}
#endif
