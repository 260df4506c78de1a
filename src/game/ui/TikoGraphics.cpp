/*
 * Builds the meshes of the interface's custom graphics: panel edges, atlas glyphs, glow discs,
 * small icons, outlines and a check mark. Each OnPopulateMesh gathers the rect, colour and current
 * fields and hands them to a Fill that works from its arguments alone. Setters store a value and
 * mark the vertices dirty, so a change shows at the next mesh build. Glyphs also share one atlas,
 * loaded when a texture is first asked for and remembered as missing if that fails.
 */
#include "game/ui/TikoGraphics.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "engine/app/Time.h"
#include "engine/assets/Resources.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/MeshKit.h"

namespace tiko {

using engine::Color;
using engine::Rect;
using engine::Vector2;
using engine::VertexHelper;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float Radians(float degrees) { return degrees * kPi / 180.0f; }

Vector2 Polar(Vector2 centre, float radius, float degrees) {
  return {centre.x + radius * std::cos(Radians(degrees)), centre.y + radius * std::sin(Radians(degrees))};
}

}  // namespace

// ---- Panel finish ----

TikoPanelFinish::Metrics TikoPanelFinish::MetricsFor(float width, float height, bool primary, bool judgementFrame) {
  // The radius is 0.22 of the shorter side, at most 15. A primary panel of 200 by 40 gets radius
  // 8.8, edge 1.2 and inner radius 7.6; on very small panels the inner radius stops at 0.
  float radius = std::min(std::min(width, height) * 0.22f, 15.0f);
  float edge = judgementFrame ? 2.0f : primary ? 1.2f : 2.2f;
  return {radius, edge, std::max(radius - edge, 0.0f)};
}

// Gives point i of 32 around a rounded rectangle, counterclockwise: 0–7 at the top right corner,
// then top left, bottom left and bottom right with eight each. Points 7 and 8 share the angle 90
// but have different centres, which makes the straight top side. Equal indices on two outlines
// face each other, so rings can be joined index by index; callers close the loop from 31 to 0.
Vector2 TikoPanelFinish::Edge(int i, float x, float y, float w, float h, float r) {
  float cx = (i <= 7 || i >= 24) ? x + w - r : x + r;
  float cy = i < 16 ? y + h - r : y + r;
  float angle = static_cast<float>(i % 8) * 90.0f / 7.0f + static_cast<float>(i / 8) * 90.0f;
  return Polar({cx, cy}, r, angle);
}

bool TikoPanelFinish::IsGold(Color c) { return c.a > 0.9f && c.r > 0.8f && c.g > 0.55f && c.g < 0.9f && c.b < 0.62f; }

namespace {

Color GoldAt(float t) {
  // Two ramps that meet at t = 0.5 in the same colour (1, 0.70, 0.26, 0.50), so there is no
  // visible step. If one end value changes, the other ramp must follow.
  if (t < 0.5f) {
    float u = std::clamp(2 * t, 0.0f, 1.0f);
    return {0.84f + 0.16f * u, 0.48f + 0.22f * u, 0.10f + 0.16f * u, 0.72f - 0.22f * u};
  }
  float v = std::clamp(2 * (t - 0.5f), 0.0f, 1.0f);
  return {1, 0.70f + 0.18f * v, 0.26f + 0.22f * v, 0.50f + 0.12f * v};
}

void GoldFace(VertexHelper& vh, Rect r, float R) {
  const Color glow{1, 0.66f, 0.24f, 0.3f}, clear{1, 0.66f, 0.24f, 0};
  for (int i = 0; i < 32; ++i) {
    int n = (i + 1) % 32;
    Vector2 inner0 = TikoPanelFinish::Edge(i, r.x, r.y, r.width, r.height, R);
    Vector2 inner1 = TikoPanelFinish::Edge(n, r.x, r.y, r.width, r.height, R);
    // Growing the rect by 16 on each side and the radius by 16 keeps the corner centres in place,
    // so the glow has the same width all the way round.
    Vector2 outer1 = TikoPanelFinish::Edge(n, r.x - 16, r.y - 16, r.width + 32, r.height + 32, R + 16);
    Vector2 outer0 = TikoPanelFinish::Edge(i, r.x - 16, r.y - 16, r.width + 32, r.height + 32, R + 16);
    mesh::Quad(vh, {inner0, inner1, outer1, outer0}, {glow, glow, clear, clear});
  }
  float low = r.y + 1, high = r.YMax() - 1;
  // How far a row must be drawn in to stay within the rounded corners, plus 1. With R = 10, a row
  // 1 above the bottom has d = 9 and is indented by 10 - 4.36 + 1 = 6.64; rows between the corners
  // have d = 0 and are indented by 1.
  auto indent = [&](float yy) {
    float d = std::max({r.y + R - yy, yy - (r.YMax() - R), 0.0f});
    return R - std::sqrt(std::max(R * R - d * d, 0.0f)) + 1;
  };
  // Neighbouring bands share the height, indent and colour of their common edge, so the 14 quads
  // read as one gradient.
  for (int k = 0; k < 14; ++k) {
    float t0 = static_cast<float>(k) / 14, t1 = static_cast<float>(k + 1) / 14;
    float y0 = low + (high - low) * t0, y1 = low + (high - low) * t1;
    float i0 = indent(y0), i1 = indent(y1);
    Color c0 = GoldAt(t0), c1 = GoldAt(t1);
    mesh::Quad(vh, {{r.x + i0, y0}, {r.XMax() - i0, y0}, {r.XMax() - i1, y1}, {r.x + i1, y1}}, {c0, c0, c1, c1});
  }
}

// Later rules win: the judgement frame's own colour replaces the base, and state 3 of a control
// replaces both. A confirmation returns early and so skips the interaction boost. g runs from 0 at
// the bottom to 1 at the top.
Color RingColour(const TikoPanelFinish::Look& look, float g) {
  Color c = look.primary ? Color{1, 0.96f, 0.81f, 0.12f + 0.38f * g} : Color{1, 0.84f, 0.54f, 0.46f + 0.40f * g};
  if (look.judgementFrame) c = look.own;
  if (look.isControl) {
    if (look.state == 3) c = {0.96f, 0.79f, 0.51f, 0.42f};
    if (look.confirmation > 0)
      return mesh::Towards(c, {1, 0.92f, 0.71f, 0.85f}, std::clamp(look.confirmation, 0.0f, 1.0f));
  }
  c.a *= 1 + 0.65f * look.interaction;
  return c;
}

void Ring(VertexHelper& vh, Rect r, const TikoPanelFinish::Metrics& m, const TikoPanelFinish::Look& look) {
  auto colour = [&](Vector2 p) {
    // A rect without height takes the bottom colour instead of dividing by zero.
    float g = r.height > 0 ? std::clamp((p.y - r.y) / r.height, 0.0f, 1.0f) : 0.0f;
    return RingColour(look, g);
  };
  Rect in{r.x + m.edge, r.y + m.edge, r.width - 2 * m.edge, r.height - 2 * m.edge};
  for (int i = 0; i < 32; ++i) {
    int n = (i + 1) % 32;
    Vector2 p[4] = {TikoPanelFinish::Edge(i, r.x, r.y, r.width, r.height, m.radius),
                    TikoPanelFinish::Edge(n, r.x, r.y, r.width, r.height, m.radius),
                    TikoPanelFinish::Edge(n, in.x, in.y, in.width, in.height, m.inner),
                    TikoPanelFinish::Edge(i, in.x, in.y, in.width, in.height, m.inner)};
    mesh::Quad(vh, p, {colour(p[0]), colour(p[1]), colour(p[2]), colour(p[3])});
  }
}

void Lines(VertexHelper& vh, Rect r, float R, const TikoPanelFinish::Look& look) {
  // Primary panels and state 1 get lines twice as strong; full interaction raises either by 40
  // percent.
  float a = (look.primary || look.state == 1 ? 0.018f : 0.009f) * (1 + 0.4f * look.interaction);
  const Color clear{0, 0, 0, 0}, bright{1, 0.95f, 0.83f, a};
  for (int k = 0; k < 8; ++k) {
    // Centres the eight lines in equal slices between the corners: with height 100 and R = 10 the
    // first lies at 15 and the next at 25. Each fades in from clear on the left to bright on the
    // right.
    float l = (r.y + R) + (r.height - 2 * R) * (static_cast<float>(k) + 0.5f) / 8;
    float left = r.x + R, right = r.XMax() - R;
    mesh::Quad(vh, {{left, l - 0.35f}, {right, l - 0.35f}, {right, l + 0.35f}, {left, l + 0.35f}},
               {clear, bright, bright, clear});
  }
}

void Sheen(VertexHelper& vh, Rect r, float R, bool primary) {
  const Color top{1, 0.95f, 0.81f, primary ? 0.13f : 0.035f}, clear{1, 0.95f, 0.81f, 0};
  // Covers the upper half only, clear at the middle and strongest 2 units below the top, and stays
  // between the corners so that it needs no rounding.
  float left = r.x + R, right = r.XMax() - R, low = r.y + r.height / 2, high = r.YMax() - 2;
  mesh::Quad(vh, {{left, low}, {right, low}, {right, high}, {left, high}}, {clear, clear, top, top});
}

}  // namespace

// Layers are added from back to front: gold face, ring, lines, sheen. A judgement frame that is no
// control ends after the ring, and so does a control in state 2, though a gold face has been drawn
// by then.
void TikoPanelFinish::Fill(VertexHelper& vh, Rect r, const Look& look) {
  if (r.width < 2 || r.height < 2) return;
  Metrics m = MetricsFor(r.width, r.height, look.primary, look.judgementFrame);
  if (look.isControl && look.goldFace) GoldFace(vh, r, m.radius);
  Ring(vh, r, m, look);
  if (look.judgementFrame && !look.isControl) return;
  if (look.isControl && look.state == 2) return;
  if (look.isControl) Lines(vh, r, m.radius, look);
  Sheen(vh, r, m.radius, look.primary);
}

void TikoPanelFinish::SetState(int value) {
  if (value == state_) return;
  state_ = value;
  SetVerticesDirty();
}

void TikoPanelFinish::SetInteraction(float value) {
  // Compared with the last stored value, not the last one requested, so slow changes add up until
  // they pass the threshold: from 0.5, a request for 0.51 is dropped and 0.52 is taken.
  if (std::abs(value - interaction_) < 0.015f) return;
  interaction_ = value;
  SetVerticesDirty();
}

void TikoPanelFinish::SetConfirmation(float value) {
  if (std::abs(value - confirmation_) < 0.008f) return;
  confirmation_ = value;
  SetVerticesDirty();
}

// Sets exact zeros, clearing small remainders that the thresholds in SetInteraction and
// SetConfirmation would leave standing.
void TikoPanelFinish::Rest() {
  if (interaction_ == 0 && confirmation_ == 0) return;
  interaction_ = confirmation_ = 0;
  SetVerticesDirty();
}

void TikoPanelFinish::OnPopulateMesh(VertexHelper& vh) {
  // Filled by position, so these values must keep the order of Look's members; goldFace starts
  // false and is decided by the parent's image below.
  Look look{primary, judgementFrame, isControl, false, interaction_, confirmation_, state_, GetColor()};
  if (engine::Object* parent = Owner().Parent()) {
    if (auto* image = parent->GetComponent<engine::Image>()) look.goldFace = IsGold(image->GetColor());
  }
  Fill(vh, GetRectTransform().GetRect(), look);
}

// ---- Glyph ----

namespace {

// Missing is kept apart from Unloaded so that a failed load is not repeated for every glyph;
// ResetAtlas returns to Unloaded and allows another attempt.
enum class AtlasState { Unloaded, Loaded, Missing };
struct Atlas {
  AtlasState state = AtlasState::Unloaded;
  std::shared_ptr<engine::Texture2D> texture;
};
Atlas& SharedAtlas() {
  static Atlas atlas;
  return atlas;
}

}  // namespace

int TikoGlyph::Cell(const std::string& symbol) {
  for (std::size_t i = 0; i < Symbols.size(); ++i) {
    if (symbol == Symbols[i]) return static_cast<int>(i);
  }
  // An unknown symbol falls back to cell 4, the first of the second row.
  return 4;
}

void TikoGlyph::Fill(VertexHelper& vh, Rect r, int cell, Color color, float response) {
  float m = std::min(r.width, r.height);
  if (m <= 0) return;
  Vector2 c = r.Center();
  float column = static_cast<float>(cell % 4), row = static_cast<float>(cell / 4);
  // The atlas has four columns and five rows counted from the top, while v counts from the bottom.
  // Cell 6 is column 2, row 1: u 0.5–0.75 and v 0.6–0.8, drawn in slightly at each side so that
  // filtering does not pick up the neighbouring cell.
  float u0 = column / 4 + 1.0f / 1024, u1 = column / 4 + 0.25f - 1.0f / 1024;
  float v0 = 1 - (row + 1) / 5 + 1.0f / 1280, v1 = 1 - (row + 1) / 5 + 0.2f - 1.0f / 1280;
  // Share of the way to white for the upper corners: 0.1 at rest, 0.26 at a response of 1. The
  // lower corners are darkened to 0.9, which gives the glyph its vertical shading.
  float k = std::clamp(0.1f + 0.16f * response, 0.0f, 1.0f);
  Color low{0.9f * color.r, 0.9f * color.g, 0.9f * color.b, color.a};
  Color high{color.r + (1 - color.r) * k, color.g + (1 - color.g) * k, color.b + (1 - color.b) * k, color.a};
  float h = m / 2;
  int first = vh.CurrentVertCount();
  mesh::Vertex(vh, {c.x - h, c.y - h}, low, {u0, v0});
  mesh::Vertex(vh, {c.x - h, c.y + h}, high, {u0, v1});
  mesh::Vertex(vh, {c.x + h, c.y + h}, high, {u1, v1});
  mesh::Vertex(vh, {c.x + h, c.y - h}, low, {u1, v0});
  vh.AddTriangle(first, first + 1, first + 2);
  vh.AddTriangle(first, first + 2, first + 3);
}

void TikoGlyph::SetSymbol(std::string value) {
  if (value == symbol) return;
  symbol = std::move(value);
  SetVerticesDirty();
}

void TikoGlyph::React() {
  if (Reduced) return;
  // Starts the clock again, so a reaction during a running one begins from the start.
  age = 0;
  Response = 1;
  SetVerticesDirty();
}

void TikoGlyph::Update() {
  // Once 0.32 seconds have passed, nothing is marked dirty any more and an idle glyph costs no
  // mesh builds.
  if (age >= 0.32f) return;
  // Unscaled time lets the reaction run even when game time is slowed or stopped.
  age += engine::Time::UnscaledDelta();
  float t = std::clamp(age / 0.32f, 0.0f, 1.0f);
  // The curve is zero at both ends and 0.5 at half time, and clamping t to 1 makes the last step
  // settle at practically zero.
  Response = Reduced ? 0 : std::sin(kPi * t) * (1 - t);
  SetVerticesDirty();
}

std::shared_ptr<engine::Texture> TikoGlyph::MainTexture() const {
  Atlas& atlas = SharedAtlas();
  if (atlas.state == AtlasState::Unloaded) {
    atlas.texture = engine::Resources::LoadTexture("Tiko/Interface/GlyphAtlas");
    atlas.state = atlas.texture ? AtlasState::Loaded : AtlasState::Missing;
  }
  // Thrown on every request while the atlas is missing, not just on the first.
  if (atlas.state == AtlasState::Missing) throw std::runtime_error("ZELM icon atlas is missing.");
  return atlas.texture;
}

// Only reports the outcome of a load and does not start one; before the first texture request the
// answer is false.
bool TikoGlyph::AtlasMissing() { return SharedAtlas().state == AtlasState::Missing; }

void TikoGlyph::ResetAtlas() { SharedAtlas() = {}; }

void TikoGlyph::OnPopulateMesh(VertexHelper& vh) {
  // Once the atlas is known to be missing, glyphs draw nothing rather than white squares.
  if (AtlasMissing()) return;
  Fill(vh, GetRectTransform().GetRect(), Cell(symbol), GetColor(), Response);
}

// ---- Glow disc ----

void TikoGlowDisc::Fill(VertexHelper& vh, Rect r, Color c, float rim) {
  float m = std::min(r.width, r.height);
  Vector2 centre = r.Center();
  Color clear = mesh::WithAlpha(c, 0);
  int middle = mesh::Vertex(vh, centre, c);
  // A negative rim selects a soft ellipse fading straight from the centre. It reaches beyond the
  // rect: for a side of 100, 101.25 to each side and 75 up and down.
  if (rim < 0) {
    for (int k = 0; k <= 64; ++k) {
      float a = 2 * kPi * static_cast<float>(k) / 64;
      mesh::Vertex(vh, {centre.x + 0.75f * m * 1.35f * std::cos(a), centre.y + 0.75f * m * std::sin(a)}, clear);
    }
    for (int k = 0; k < 64; ++k) vh.AddTriangle(middle, middle + 1 + k, middle + 2 + k);
    return;
  }
  // Solid up to r1, then fading to clear at r2. With side 100 and rim 0.8 that is 40 and 50; a rim
  // of 1 or more leaves no fade and gives a hard edge.
  float r1 = 0.5f * m * std::min(rim, 1.0f), r2 = 0.5f * m;
  // Step 64 repeats the position of step 0, so the triangles can run straight through without
  // wrapping the index.
  for (int k = 0; k <= 64; ++k) {
    float a = 2 * kPi * static_cast<float>(k) / 64;
    mesh::Vertex(vh, {centre.x + r1 * std::cos(a), centre.y + r1 * std::sin(a)}, c);
    mesh::Vertex(vh, {centre.x + r2 * std::cos(a), centre.y + r2 * std::sin(a)}, clear);
  }
  // Inner and outer vertices alternate after the centre, hence the stride of two.
  auto inner = [&](int k) { return middle + 1 + 2 * k; };
  auto outer = [&](int k) { return middle + 2 + 2 * k; };
  for (int k = 1; k <= 64; ++k) {
    vh.AddTriangle(middle, inner(k - 1), inner(k));
    vh.AddTriangle(inner(k - 1), outer(k - 1), outer(k));
    vh.AddTriangle(inner(k - 1), outer(k), inner(k));
  }
}

void TikoGlowDisc::OnPopulateMesh(VertexHelper& vh) { Fill(vh, GetRectTransform().GetRect(), GetColor(), Rim); }

// ---- Mini icon ----

namespace {

// A ring between two radii from one fraction of a turn to another, clockwise from the top.
void TurnRing(VertexHelper& vh, Vector2 c, float inner, float outer, float from, float to, Color colour) {
  int first = vh.CurrentVertCount();
  for (int k = 0; k <= 48; ++k) {
    float f = static_cast<float>(k) / 48;
    // Subtracting turns the fraction clockwise: 0 is the top, 0.25 the right, 0.5 the bottom.
    float angle = 90.0f - 360.0f * (from + (to - from) * f);
    mesh::Vertex(vh, Polar(c, inner, angle), colour);
    mesh::Vertex(vh, Polar(c, outer, angle), colour);
  }
  for (int k = 0; k < 48; ++k) {
    int i0 = first + 2 * k, o0 = i0 + 1, i1 = i0 + 2, o1 = i0 + 3;
    vh.AddTriangle(i0, o0, o1);
    vh.AddTriangle(i0, o1, i1);
  }
}

void Bar(VertexHelper& vh, Vector2 low, Vector2 high, Color c) {
  mesh::Quad(vh, {{low.x, low.y}, {high.x, low.y}, {high.x, high.y}, {low.x, high.y}}, c);
}

}  // namespace

void TikoMiniIcon::Fill(VertexHelper& vh, Rect r, Color c, const std::string& kind) {
  float b = std::min(r.width, r.height) / 2;
  Vector2 m = r.Center();
  if (kind == "stop") {
    float s = 0.72f * b, t = 0.24f * b;
    Bar(vh, {m.x - s, m.y + s - t}, {m.x + s, m.y + s}, c);
    Bar(vh, {m.x - s, m.y - s}, {m.x + s, m.y - s + t}, c);
    Bar(vh, {m.x - s, m.y - s}, {m.x - s + t, m.y + s}, c);
    Bar(vh, {m.x + s - t, m.y - s}, {m.x + s, m.y + s}, c);
    return;
  }
  // Restart leaves a gap in the ring from 0.92 to 0.1 of a turn across the top; the other kinds
  // that get here have a full ring.
  float from = kind == "restart" ? 0.1f : 0.0f, to = kind == "restart" ? 0.92f : 1.0f;
  TurnRing(vh, m, 0.78f * b - 0.12f * b, 0.78f * b + 0.12f * b, from, to, c);
  if (kind == "loop") {
    // An inner radius of 0 turns the ring into a filled dot.
    TurnRing(vh, m, 0, 0.26f * b, 0, 1, c);
    return;
  }
  // The arrowhead sits where the ring starts: at the top for a full ring, at 54 degrees for
  // restart. Its base lies across the ring along d, and its tip points counterclockwise, into
  // restart's gap.
  float alpha = Radians(90.0f - 360.0f * from);
  Vector2 d{b * std::cos(alpha), b * std::sin(alpha)};
  Vector2 p{m.x + 0.78f * d.x, m.y + 0.78f * d.y};
  int first = mesh::Vertex(vh, {p.x + 0.36f * d.x, p.y + 0.36f * d.y}, c);
  mesh::Vertex(vh, {p.x - 0.36f * d.x, p.y - 0.36f * d.y}, c);
  mesh::Vertex(vh, {p.x - 0.42f * d.y, p.y + 0.42f * d.x}, c);
  vh.AddTriangle(first, first + 1, first + 2);
}

void TikoMiniIcon::OnPopulateMesh(VertexHelper& vh) { Fill(vh, GetRectTransform().GetRect(), GetColor(), Kind); }

// ---- Outline ----

std::array<Vector2, 36> TikoOutline::Corners(float x, float y, float w, float h, float r) {
  // Limits the radius to half the shorter side so that corners cannot overlap: a rect of 40 by 10
  // with radius 8 uses 5.
  r = std::min(r, std::min(w, h) / 2);
  const Vector2 centres[4] = {{x + w - r, y + h - r}, {x + r, y + h - r}, {x + r, y + r}, {x + w - r, y + r}};
  std::array<Vector2, 36> points;
  for (int k = 0; k < 4; ++k) {
    for (int j = 0; j <= 8; ++j) {
      // Nine points per corner, 11.25 degrees apart, both ends included; the straight sides are
      // the steps between the last point of a corner and the first of the next.
      points[static_cast<std::size_t>(k * 9 + j)] =
          Polar(centres[k], r, static_cast<float>(k) * 90.0f + static_cast<float>(j) * 90.0f / 8);
    }
  }
  return points;
}

void TikoOutline::Fill(VertexHelper& vh, Rect r, Color c, float width, float radius) {
  if (r.width <= 0 || r.height <= 0) return;
  auto outer = Corners(r.x, r.y, r.width, r.height, radius);
  auto inner =
      Corners(r.x + width, r.y + width, r.width - 2 * width, r.height - 2 * width, std::max(radius - width, 0.0f));
  int first = vh.CurrentVertCount();
  for (std::size_t i = 0; i < 36; ++i) {
    mesh::Vertex(vh, outer[i], c);
    mesh::Vertex(vh, inner[i], c);
  }
  for (int i = 0; i < 36; ++i) {
    // Wraps the last point to the first, which closes the outline.
    int n = (i + 1) % 36;
    int oi = first + 2 * i, ii = oi + 1, on = first + 2 * n, in = on + 1;
    vh.AddTriangle(oi, ii, in);
    vh.AddTriangle(oi, in, on);
  }
}

void TikoOutline::OnPopulateMesh(VertexHelper& vh) {
  Fill(vh, GetRectTransform().GetRect(), GetColor(), Width, Radius);
}

// ---- Check mark ----

void TikoCheckMark::Fill(VertexHelper& vh, Rect r, Color c) {
  if (r.width <= 0 || r.height <= 0) return;
  // Maps drawing coordinates on a 778 by 112 field, with y counted downwards, into the rect. On a
  // rect of that size at the origin, (40, 70) lands at (40, 42).
  auto at = [&](float px, float py) { return Vector2{r.x + px / 778 * r.width, r.YMax() - py / 112 * r.height}; };
  // Half the stroke width, taken from the height alone: height 112 gives 3, a stroke 6 wide. A
  // wider rect stretches the mark but does not thicken it.
  float q = r.height * (3.0f / 56) / 2;
  auto stroke = [&](Vector2 a, Vector2 b) {
    Vector2 d = b - a;
    float length = std::sqrt(d.x * d.x + d.y * d.y);
    if (length <= 0) return;
    d = {d.x / length, d.y / length};
    // e lengthens both ends by 0.6 of the half width, so the two strokes overlap where they meet
    // at the bend.
    Vector2 n{-d.y * q, d.x * q}, e{0.6f * q * d.x, 0.6f * q * d.y};
    mesh::Quad(vh, {a - e + n, a - e - n, b + e - n, b + e + n}, c);
  };
  stroke(at(28, 56), at(40, 70));
  stroke(at(40, 70), at(64, 42));
}

void TikoCheckMark::OnPopulateMesh(VertexHelper& vh) { Fill(vh, GetRectTransform().GetRect(), GetColor()); }

}  // namespace tiko
