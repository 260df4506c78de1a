// blend: off
// depth: test write
// cull: off
// queue: 2000
// The metal of the award fist: "_Color" lit by the studio light, polished by "_Polish"; the main
// texture only darkens the seams a little.
#include "Engine/Builtin"
#include "Tiko/AwardCommon"
uniform float _Polish;
uniform float _Sweep;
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
  vec3 albedo = _Color.rgb * mix(0.85, 1.0, texture(_MainTex, v_Uv).r);
  fragColor = vec4(AwardLight(albedo, v_Normal, v_World, _Polish, _Sweep), 1.0);
}
#endif
