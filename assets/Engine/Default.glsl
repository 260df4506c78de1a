// blend: off
// depth: test write
// cull: back
// queue: 2000
// instancing: _Color
// Diffuse lighting from one directional light plus ambient light, on the main texture times the
// colour. The light comes from the global "_LightDirection" (towards the light, world space) and
// "_LightColor"; "_AmbientColor" fills the shadowed sides.
#include "Engine/Builtin"
uniform vec4 _LightDirection;
uniform vec4 _LightColor;
uniform vec4 _AmbientColor;

#ifdef VERTEX
out vec2 v_Uv;
out vec3 v_Normal;
out vec4 v_Color;
void main() {
  v_Uv = MainTexUv(a_TexCoord0.xy);
  v_Normal = WorldNormal(a_Normal);
  v_Color = a_Color * _Color;
  gl_Position = _MatrixMVP * vec4(a_Position, 1.0);
}
#endif

#ifdef FRAGMENT
in vec2 v_Uv;
in vec3 v_Normal;
in vec4 v_Color;
out vec4 fragColor;
void main() {
  vec3 toLight = length(_LightDirection.xyz) > 0.0 ? normalize(_LightDirection.xyz) : normalize(vec3(-0.4, 0.8, -0.45));
  vec3 lightColor = _LightColor.a > 0.0 ? _LightColor.rgb : vec3(1.0);
  vec3 ambient = _AmbientColor.a > 0.0 ? _AmbientColor.rgb : vec3(0.25);
  float diffuse = max(dot(normalize(v_Normal), toLight), 0.0);
  vec4 albedo = texture(_MainTex, v_Uv) * v_Color;
  fragColor = vec4(albedo.rgb * (ambient + lightColor * diffuse), albedo.a);
}
#endif
