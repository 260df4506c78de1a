// blend: off
// depth: test write
// cull: off
// queue: 2000
// The V medallion: the albedo under the normal map "_BumpMap" (along the mesh tangents), a glint
// moved by "_Sweep"; below "_Fill" (1 full) the coin shows in dark steel and liquid gold rises
// from below up to that level.
#include "Engine/Builtin"
#include "Tiko/AwardCommon"
uniform sampler2D _BumpMap;
uniform float _Sweep;
uniform float _Fill;
#ifdef VERTEX
out vec2 v_Uv;
out vec3 v_Normal;
out vec3 v_Tangent;
out vec3 v_World;
out float v_Height;
out float v_Side;
void main() {
  v_Uv = MainTexUv(a_TexCoord0.xy);
  v_Normal = normalize((_ObjectToWorld * vec4(a_Normal, 0.0)).xyz);
  v_Tangent = normalize((_ObjectToWorld * vec4(a_Tangent.xyz, 0.0)).xyz);
  v_Side = a_Tangent.w < 0.0 ? -1.0 : 1.0;
  v_World = (_ObjectToWorld * vec4(a_Position, 1.0)).xyz;
  v_Height = a_Position.y;
  gl_Position = _MatrixMVP * vec4(a_Position, 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 v_Uv;
in vec3 v_Normal;
in vec3 v_Tangent;
in vec3 v_World;
in float v_Height;
in float v_Side;
out vec4 fragColor;
void main() {
  vec3 n = normalize(v_Normal);
  vec3 t = normalize(v_Tangent - n * dot(v_Tangent, n));
  vec3 b = cross(n, t) * v_Side;
  vec3 bump = texture(_BumpMap, v_Uv).xyz * 2.0 - 1.0;
  vec3 normal = normalize(t * bump.x + b * bump.y + n * bump.z);
  vec3 gold = texture(_MainTex, v_Uv).rgb;
  float level = clamp(_Fill, 0.0, 1.0) * 2.1 - 1.05;  // the coin spans about -0.95..0.95
  float filled = smoothstep(level + 0.02, level - 0.02, v_Height);
  vec3 steel = vec3(0.2, 0.21, 0.23);
  vec3 albedo = mix(steel, gold, filled);
  vec3 lit = AwardLight(albedo, normal, v_World, mix(0.35, 0.8, filled), _Sweep);
  float surface = (1.0 - smoothstep(0.0, 0.03, abs(v_Height - level))) * step(_Fill, 0.999);
  fragColor = vec4(lit + vec3(1.0, 0.8, 0.4) * surface * 0.5, 1.0);
}
#endif
