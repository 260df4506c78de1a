// The light of the award studios: one warm key from the upper left, a cool fill and a soft rim,
// with a polished highlight; "_Sweep" moves a glint band across the piece. Included after
// "Engine/Builtin". With AWARD_SURFACE defined first it also holds the vertex stage of a lit award
// surface (uv, world normal, world position) and the fragment stage's inputs and output.
#if defined(AWARD_SURFACE) && defined(VERTEX)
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
#if defined(AWARD_SURFACE) && defined(FRAGMENT)
in vec2 v_Uv;
in vec3 v_Normal;
in vec3 v_World;
out vec4 fragColor;
#endif
#ifdef FRAGMENT
vec3 AwardLight(vec3 albedo, vec3 normal, vec3 worldPos, float polish, float sweep) {
  vec3 n = normalize(normal);
  vec3 key = normalize(vec3(-0.45, 0.7, -0.55));
  vec3 view = normalize(_WorldSpaceCameraPos - worldPos);
  float diffuse = max(dot(n, key), 0.0);
  vec3 halfway = normalize(key + view);
  float specular = pow(max(dot(n, halfway), 0.0), mix(16.0, 90.0, clamp(polish, 0.0, 1.0)));
  float rim = pow(1.0 - max(dot(n, view), 0.0), 3.0);
  vec3 lit = albedo * (0.32 + 0.78 * diffuse) + specular * mix(vec3(1.0), albedo, 0.5) * (0.4 + polish);
  lit += vec3(0.55, 0.6, 0.7) * rim * 0.35;
  float band = sweep > 0.0 ? exp(-pow((worldPos.x + worldPos.y * 0.5 - fract(sweep) * 4.0 + 2.0) * 3.0, 2.0)) : 0.0;
  return lit + vec3(1.0, 0.92, 0.75) * band * 0.4;
}
#endif
