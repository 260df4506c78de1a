// The shared light of the hero's studio scenes: a key and a fill light given by the atelier in
// world space, a soft gloss, and optionally the room's baked diffuse light read through uv1.
// Included after "Engine/Builtin".
uniform float _Metallic;
uniform float _Gloss;
uniform vec4 _Key;
uniform vec4 _Fill;
uniform vec4 _StudioUp;
uniform vec4 _StudioRight;
uniform float _Wood;
uniform float _Emission;
uniform float _Artwork;
uniform sampler2D _BakedDiffuse;
uniform float _BakedScale;
uniform float _BakedSqrt;
uniform float _UseBaked;

#ifdef VERTEX
out vec2 v_Uv;
out vec2 v_Uv1;
out vec3 v_Normal;
out vec3 v_World;
void main() {
  v_Uv = MainTexUv(a_TexCoord0.xy);
  v_Uv1 = a_TexCoord1.xy;
  v_Normal = WorldNormal(a_Normal);
  vec4 world = _ObjectToWorld * vec4(a_Position, 1.0);
  v_World = world.xyz;
  gl_Position = _MatrixMVP * vec4(a_Position, 1.0);
}
#endif

#ifdef FRAGMENT
in vec2 v_Uv;
in vec2 v_Uv1;
in vec3 v_Normal;
in vec3 v_World;
out vec4 fragColor;

vec3 Albedo() {
  vec3 base = _Color.rgb;
  if (_Artwork > 0.5) base *= texture(_MainTex, v_Uv).rgb;
  // A few darker streaks along the grain, so the desk reads as wood without a texture.
  if (_Wood > 0.5) base *= 0.86 + 0.14 * sin(v_World.x * 38.0 + sin(v_World.z * 7.0) * 2.0);
  return base;
}

vec3 Diffuse(vec3 n) {
  if (_UseBaked > 0.5) {
    vec3 baked = texture(_BakedDiffuse, v_Uv1).rgb;
    if (_BakedSqrt > 0.5) baked *= baked;
    return baked * _BakedScale;
  }
  float key = max(dot(n, _Key.xyz), 0.0);
  float fill = max(dot(n, _Fill.xyz), 0.0);
  return vec3(0.16) + vec3(1.0, 0.93, 0.84) * key * 0.9 + vec3(0.55, 0.62, 0.75) * fill * 0.35;
}

void main() {
  vec3 n = normalize(v_Normal);
  if (!gl_FrontFacing) n = -n;
  vec3 view = normalize(_WorldSpaceCameraPos - v_World);
  vec3 albedo = Albedo();
  vec3 colour = albedo * Diffuse(n) * (1.0 - 0.5 * _Metallic);
  vec3 halfway = normalize(_Key.xyz + view);
  float gloss = pow(max(dot(n, halfway), 0.0), max(_Gloss, 1.0)) * (_Gloss + 8.0) / 64.0;
  vec3 tint = mix(vec3(0.9), albedo * 1.6 + 0.05, _Metallic);
  colour += tint * gloss * (0.25 + 0.75 * _Metallic);
  float rim = pow(1.0 - max(dot(n, view), 0.0), 4.0);
  colour += vec3(0.05, 0.045, 0.04) * rim * max(dot(n, _Fill.xyz) + 0.5, 0.0);
  colour += albedo * _Emission;
  fragColor = vec4(colour, 1.0);
}
#endif
