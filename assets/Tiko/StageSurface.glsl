// The lit surface of the stage's solid parts, shared by "Tiko/Surface" and "Tiko/SurfaceExit";
// a shader that defines SURFACE_CLIP(world, dissolve) may discard fragments before lighting.
// Included after "Engine/Builtin" and "Tiko/StageCommon".
uniform float _Metallic;
uniform float _Glow;
uniform float _Sheen;
uniform float _Dissolve;
uniform float _ExitStyle;
uniform float _Roughness;
uniform float _Clearcoat;
uniform float _Specular;
uniform float _DeckCutoff;
uniform float _Molten;
uniform vec4 _StudioAccent;

#ifdef VERTEX
out vec2 v_Uv;
out vec3 v_Normal;
out vec3 v_World;
out vec4 v_Color;
out vec4 v_Params;  // metallic, glow, sheen, dissolve
void main() {
  v_Uv = MainTexUv(a_TexCoord0.xy);
  v_Normal = WorldNormal(a_Normal);
  vec4 world = _ObjectToWorld * vec4(a_Position, 1.0);
  v_World = world.xyz;
  v_Color = a_Color * _Color;
  v_Params = vec4(_Metallic, _Glow, _Sheen, _Dissolve);
  gl_Position = _MatrixMVP * vec4(a_Position, 1.0);
}
#endif

#ifdef FRAGMENT
in vec2 v_Uv;
in vec3 v_Normal;
in vec3 v_World;
in vec4 v_Color;
in vec4 v_Params;
out vec4 fragColor;
float Grain(vec3 p) { return fract(sin(dot(floor(p * 24.0), vec3(12.9898, 78.233, 37.719))) * 43758.5453); }
void main() {
#ifdef SURFACE_CLIP
  SURFACE_CLIP
#endif
  vec4 albedo = texture(_MainTex, v_Uv) * v_Color;
  vec3 lit = TikoLight(albedo.rgb, v_Normal, v_World, v_Params.x, _Roughness, v_Params.z);
  lit += albedo.rgb * v_Params.y + TikoWaves(v_World.z) * _TikoTheme.rgb * 0.25;
  fragColor = vec4(lit, albedo.a);
}
#endif
