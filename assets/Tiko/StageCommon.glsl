// Shared by the stage shaders: the stage's globals and a small studio lighting model (one key
// light from above the player's shoulder, a warm rim from the room, the theme tone as fill).
// Included after "Engine/Builtin".
uniform vec4 _TikoTheme;
uniform vec4 _TikoCosmeticAccent;
uniform float _TikoKick;
uniform float _TikoBeat;
uniform float _TikoFlow;
uniform float _TikoFinale;
uniform float _TikoMenu;
uniform float _TikoTierWave;
uniform float _TikoComboWaveZ;
uniform float _TikoComboWaveStrength;
uniform float _TikoSectionWaveZ;
uniform float _TikoSectionWaveStrength;
uniform float _TikoSectionEnergy;
uniform float _TikoFloorY;
uniform float _TikoDeckFront;
uniform float _TikoRoomReflect;
uniform sampler2D _TikoRoomEnv;

#ifdef FRAGMENT
// A wave band along the track at depth z: 1 at its centre, 0 beyond 1.2 units.
float TikoBand(float z, float centre) { return clamp(1.0 - abs(z - centre) / 1.2, 0.0, 1.0); }

float TikoWaves(float z) {
  return TikoBand(z, _TikoComboWaveZ) * _TikoComboWaveStrength + TikoBand(z, _TikoSectionWaveZ) * _TikoSectionWaveStrength +
         TikoBand(z, _TikoTierWave) * 0.6;
}

vec3 TikoLight(vec3 albedo, vec3 normal, vec3 worldPos, float metallic, float roughness, float sheen) {
  vec3 n = normalize(normal);
  vec3 key = normalize(vec3(-0.35, 0.85, -0.4));
  vec3 view = normalize(_WorldSpaceCameraPos - worldPos);
  float diffuse = max(dot(n, key), 0.0);
  vec3 halfway = normalize(key + view);
  float shininess = mix(96.0, 12.0, clamp(roughness, 0.0, 1.0));
  float specular = pow(max(dot(n, halfway), 0.0), shininess) * mix(0.25, 0.9, metallic);
  vec3 room = _TikoRoomReflect > 0.5 ? texture(_TikoRoomEnv, vec2(atan(n.x, n.z) / 6.2831 + 0.5, n.y * 0.5 + 0.5)).rgb
                                     : mix(vec3(0.12, 0.1, 0.08), _TikoTheme.rgb * 0.4, 0.5);
  vec3 fill = mix(vec3(0.2), room, 0.5) * (1.0 - 0.6 * metallic);
  vec3 lit = albedo * (fill + diffuse * 0.85) + specular * mix(vec3(1.0), albedo, metallic) + room * metallic * 0.35;
  if (sheen >= 0.0) lit += vec3(1.0, 0.95, 0.85) * (1.0 - clamp(sheen, 0.0, 1.0)) * 0.35;
  return lit * (1.0 + _TikoFinale * 0.5);
}
#endif
