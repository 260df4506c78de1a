// What every interface shader shares. The canvas sets, per draw:
//   _UIClipRect      x min, y min, x max, y max of the rect clip, in screen pixels
//   _UIClipSoftness  soft edge width in pixels along x and y; z is 1 when a clip applies
// Vertex colours already carry the graphic's tint and the alpha of its canvas groups; masks are
// applied through the stencil buffer around the draw. A custom shader calls UIClipVertex with
// the vertex position in its vertex stage and multiplies its alpha by UIClipAlpha() in its
// fragment stage, and discards fragments of zero alpha so masks take the drawn shape.
uniform vec4 _UIClipRect;
uniform vec4 _UIClipSoftness;

#ifdef VERTEX
out vec2 v_UIClipPosition;
void UIClipVertex(vec3 position) { v_UIClipPosition = position.xy; }
#endif

#ifdef FRAGMENT
in vec2 v_UIClipPosition;
float UIClipAlpha() {
  if (_UIClipSoftness.z < 0.5) return 1.0;
  vec2 inside = min(v_UIClipPosition - _UIClipRect.xy, _UIClipRect.zw - v_UIClipPosition);
  vec2 soft = _UIClipSoftness.xy;
  vec2 f = vec2(soft.x > 0.0 ? clamp(inside.x / soft.x, 0.0, 1.0) : step(0.0, inside.x),
                soft.y > 0.0 ? clamp(inside.y / soft.y, 0.0, 1.0) : step(0.0, inside.y));
  return f.x * f.y;
}
#endif
