// blend: off
// depth: off
// cull: off
// queue: 2000
// A listening room as one flat picture: the room layer "_MainTex" cropped by "_Crop" and zoomed
// by "_Zoom", the cover "_Cover" on the record label ellipse "_Label" turned by "_Angle" degrees
// and on the leaning sleeve quadrilateral "_SleeveA"/"_SleeveB", plus the lamp glow "_Glow"
// breathing with "_GlowTime". Every position is a fraction of the room picture, y from the bottom.
#include "Engine/Builtin"
uniform sampler2D _Cover;
uniform sampler2D _Glow;
uniform vec4 _Crop;     // x, y, width, height
uniform float _Zoom;
uniform vec4 _Label;    // centre x, y, radius x, y
uniform float _Angle;
uniform vec4 _SleeveA;  // top left x, y, top right x, y
uniform vec4 _SleeveB;  // bottom right x, y, bottom left x, y
uniform float _LabelShade;
uniform float _SleeveShade;
uniform float _GlowTime;

#ifdef VERTEX
out vec2 v_Uv;
void main() {
  v_Uv = a_TexCoord0.xy;
  gl_Position = _MatrixMVP * vec4(a_Position, 1.0);
}
#endif

#ifdef FRAGMENT
in vec2 v_Uv;
out vec4 fragColor;

float Cross2(vec2 a, vec2 b) { return a.x * b.y - a.y * b.x; }

// The (u, v) of p inside the quadrilateral a, b, c, d (a at (0, 0), b at (1, 0), c at (1, 1),
// d at (0, 1)), or a negative u when p lies outside.
vec2 InverseBilinear(vec2 p, vec2 a, vec2 b, vec2 c, vec2 d) {
  vec2 e = b - a, f = d - a, g = a - b + c - d, h = p - a;
  float k2 = Cross2(g, f), k1 = Cross2(e, f) + Cross2(h, g), k0 = Cross2(h, e);
  float v;
  if (abs(k2) < 1e-6) {
    v = -k0 / k1;
  } else {
    float w = k1 * k1 - 4.0 * k0 * k2;
    if (w < 0.0) return vec2(-1.0);
    w = sqrt(w);
    v = (-k1 - w) / (2.0 * k2);
    if (v < 0.0 || v > 1.0) v = (-k1 + w) / (2.0 * k2);
  }
  float u = (h.x - f.x * v) / (e.x + g.x * v);
  if (abs(e.x + g.x * v) < abs(e.y + g.y * v)) u = (h.y - f.y * v) / (e.y + g.y * v);
  if (u < 0.0 || u > 1.0 || v < 0.0 || v > 1.0) return vec2(-1.0);
  return vec2(u, v);
}

void main() {
  vec2 view = 0.5 + (v_Uv - 0.5) / max(_Zoom, 0.01);
  vec2 p = _Crop.xy + view * _Crop.zw;
  vec3 colour = texture(_MainTex, p).rgb;

  vec2 d = (p - _Label.xy) / max(_Label.zw, vec2(1e-5));
  float r = length(d);
  if (r < 1.0) {
    float a = radians(_Angle);
    vec2 turned = vec2(cos(a) * d.x - sin(a) * d.y, sin(a) * d.x + cos(a) * d.y);
    vec3 label = texture(_Cover, 0.5 + 0.5 * turned).rgb * _LabelShade;
    float edge = smoothstep(1.0, 0.94, r);
    // The spindle hole stays dark.
    label = mix(vec3(0.7), label, smoothstep(0.05, 0.08, r));
    colour = mix(colour, label, edge);
  }

  // Sleeve corners: top left and top right sit at v = 1 of the cover, so its picture stands upright.
  vec2 uv = InverseBilinear(p, _SleeveB.zw, _SleeveB.xy, _SleeveA.zw, _SleeveA.xy);
  if (uv.x >= 0.0) {
    float fade = smoothstep(0.0, 0.006, min(min(uv.x, 1.0 - uv.x), min(uv.y, 1.0 - uv.y)));
    colour = mix(colour, texture(_Cover, uv).rgb * _SleeveShade, fade);
  }

  float pulse = 0.82 + 0.18 * sin(_GlowTime * 1.7) * sin(_GlowTime * 0.63 + 1.0);
  colour += texture(_Glow, p).rgb * 0.35 * pulse;
  fragColor = vec4(colour, 1.0);
}
#endif
