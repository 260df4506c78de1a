// blend: alpha
// depth: test write
// cull: off
// queue: 2000
// The ceramic of a missed card's fragments: dull, darkened, fading by "_Dissolve".
#include "Engine/Builtin"
#include "Tiko/StageCommon"
uniform float _Dissolve;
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
  vec4 albedo = texture(_MainTex, v_Uv) * _Color;
  vec3 lit = TikoLight(albedo.rgb * 0.7, v_Normal, v_World, 0.05, 0.7, -1.0);
  fragColor = vec4(lit, albedo.a * (1.0 - clamp(_Dissolve, 0.0, 1.0)));
}
#endif
