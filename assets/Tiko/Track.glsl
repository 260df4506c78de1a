// blend: alpha
// depth: test write
// cull: off
// queue: 1990
// instancing: _Color
// The track: brushed rails and bed lit by the studio, with the waves running up it; with "_BeatBar" 1 the measured beat bars, coloured per vertex.
#include "Engine/Builtin"
#include "Tiko/StageCommon"
uniform float _BeatBar;
uniform float _Metallic;
uniform float _Glow;
uniform float _Sheen;
uniform float _Dissolve;
#include "Tiko/StageFlat"
#ifdef FRAGMENT
void main() {
  if (_BeatBar > 0.5) {
    float edge = 1.0 - abs(v_Uv.y * 2.0 - 1.0);
    fragColor = vec4(v_Color.rgb * (1.0 + _TikoBeat * 0.5), v_Color.a * edge);
    return;
  }
  vec3 brushed = texture(_MainTex, v_Uv.xy).rgb;
  vec3 color = v_Color.rgb * (0.6 + 0.6 * brushed) + TikoWaves(v_World.z) * _TikoTheme.rgb * 0.35;
  color *= 1.0 + 0.2 * _TikoKick * _TikoSectionEnergy;
  fragColor = vec4(color, v_Color.a);
}
#endif
