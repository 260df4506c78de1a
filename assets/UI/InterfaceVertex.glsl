// The vertex stage every interface graphic shares: uv and vertex colour passed on, the canvas's
// rect clip prepared. Included after "Engine/Builtin" and "UI/UICommon".
#ifdef VERTEX
out vec2 v_Uv;
out vec4 v_Color;
void main() {
  v_Uv = a_TexCoord0.xy;
  v_Color = a_Color;
  UIClipVertex(a_Position);
  gl_Position = _MatrixMVP * vec4(a_Position, 1.0);
}
#endif
