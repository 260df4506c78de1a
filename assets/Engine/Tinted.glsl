// The stages of "Engine/Unlit" and "Engine/UI": the main texture times the vertex colour and
// "_Color", without lighting. Included after "Engine/Builtin"; each shader keeps its own header.
#ifdef VERTEX
out vec2 v_Uv;
out vec4 v_Color;
void main() {
  v_Uv = MainTexUv(a_TexCoord0.xy);
  v_Color = a_Color * _Color;
  gl_Position = _MatrixMVP * vec4(a_Position, 1.0);
}
#endif

#ifdef FRAGMENT
in vec2 v_Uv;
in vec4 v_Color;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, v_Uv) * v_Color; }
#endif
