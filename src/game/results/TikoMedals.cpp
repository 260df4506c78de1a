// Medal shapes, accents and metals. Angles run counter-clockwise from +x with y up; all radii are
// in units of the medal's size.

#include "game/results/TikoMedals.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "engine/assets/Resources.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/VertexHelper.h"

namespace tiko {
namespace {

using engine::Color;
using engine::Vector2;

constexpr float Degrees = std::numbers::pi_v<float> / 180;
const Color White{1, 1, 1, 1};

// Does not clamp t; the callers here pass values between 0 and 1.
Color Lerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// Scales alpha as well, so a rim alpha of 0.72 at factor 0.8 becomes 0.576.
Color Scaled(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a * f}; }
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Radius is a multiple of size: size 100, radius 0.76 and 90 degrees give the point 76 above c.
Vector2 At(Vector2 c, float size, float radius, float degrees) {
  float a = degrees * Degrees;
  return {c.x + radius * size * std::cos(a), c.y + radius * size * std::sin(a)};
}

// Returns the index of the vertex just added, so shapes can be appended to a mesh that already
// holds others.
int Vert(engine::VertexHelper& vh, Vector2 p, Color color) {
  vh.AddVert({p.x, p.y, 0}, color, Vector2{0, 0});
  return vh.CurrentVertCount() - 1;
}

// Corners must run around the outline, because the quad is split along the diagonal from p[0] to
// p[2].
void Quad(engine::VertexHelper& vh, std::array<Vector2, 4> p, std::array<Color, 4> colors) {
  int first = Vert(vh, p[0], colors[0]);
  for (int i = 1; i < 4; ++i) Vert(vh, p[static_cast<std::size_t>(i)], colors[static_cast<std::size_t>(i)]);
  vh.AddTriangle(first, first + 1, first + 2);
  vh.AddTriangle(first, first + 2, first + 3);
}

void Triangle(engine::VertexHelper& vh, Vector2 a, Color ca, Vector2 b, Color cb, Vector2 d, Color cd) {
  int first = Vert(vh, a, ca);
  Vert(vh, b, cb);
  Vert(vh, d, cd);
  vh.AddTriangle(first, first + 1, first + 2);
}

struct Outline {
  int sides;
  float start;
};
// Start angles place the first corner. The 12, 8 and 6 sided shapes get a flat top, such as
// corners at 112.5 and 67.5 degrees for 8 sides, while 4 sides from 90 gives a diamond standing on
// its tip. Ranks outside 2 to 4 share the hexagon.
Outline OutlineOf(int rank) {
  switch (rank) {
    case 2:
      return {12, 105};
    case 3:
      return {8, 112.5f};
    case 4:
      return {4, 90};
    default:
      return {6, 120};
  }
}

// Both radii stay below 0.76, the radius of the medal's face, so the star never reaches the bevel.
struct Star {
  int points;
  float tip, valley;
};
Star StarOf(int rank) {
  switch (rank) {
    case 2:
      return {6, 0.48f, 0.26f};
    case 3:
      return {8, 0.52f, 0.24f};
    case 4:
      return {4, 0.54f, 0.22f};
    default:
      return {6, 0.46f, 0.36f};
  }
}

void StarCore(engine::VertexHelper& vh, Vector2 c, float size, int rank, Color accent) {
  Star star = StarOf(rank);
  Color centre = Lerp(accent, White, 0.85f);
  Color tip = Lerp(accent, White, 0.55f);
  Color valley = Lerp(accent, {0.12f, 0.15f, 0.18f, 1}, 0.2f);
  // Even indices are tips and odd ones valleys, starting straight up. With 6 points each step is
  // 30 degrees: tip at 90, valley at 120. Index 2 * points is even and lands on 450 degrees, the
  // first tip again, which closes the star.
  auto point = [&](int i) {
    float phi = 90 + 180.0f * static_cast<float>(i) / static_cast<float>(star.points);
    bool even = i % 2 == 0;
    return std::pair{At(c, size, even ? star.tip : star.valley, phi), even ? tip : valley};
  };
  for (int i = 0; i < 2 * star.points; ++i) {
    auto [a, ca] = point(i);
    auto [b, cb] = point(i + 1);
    Triangle(vh, c, centre, a, ca, b, cb);
  }
}

struct SocketColours {
  Color centre, edge, rim, ring;
};
// The surface decides centre and edge, the lock decides the ring, and the rim depends on both.
SocketColours SocketColoursFor(bool locked, bool bright) {
  Color ring = locked ? Color{0.28f, 0.33f, 0.36f, 0.25f} : Color{0.56f, 0.64f, 0.68f, 0.38f};
  if (bright)
    return {{0.04f, 0.06f, 0.075f, 0.88f},
            {0.06f, 0.09f, 0.11f, 0.92f},
            locked ? Color{0.15f, 0.19f, 0.22f, 0.55f} : Color{0.12f, 0.16f, 0.19f, 0.82f},
            ring};
  return {{0.025f, 0.038f, 0.048f, 0.92f},
          {0.04f, 0.06f, 0.075f, 0.94f},
          locked ? Color{0.32f, 0.38f, 0.42f, 0.42f} : Color{0.48f, 0.56f, 0.60f, 0.72f},
          ring};
}

}  // namespace

std::array<std::shared_ptr<engine::Material>, 10> TikoRankStyle::materials{};

Color TikoRankStyle::Accent(int rank) {
  switch (rank) {
    case 1:
      return {0.91f, 0.60f, 0.38f, 1};
    case 2:
      return {0.82f, 0.88f, 0.94f, 1};
    case 3:
      return {0.96f, 0.78f, 0.38f, 1};
    case 4:
      return {0.58f, 0.90f, 1.00f, 1};
    default:
      return {0.48f, 0.55f, 0.59f, 1};
  }
}

// Rank 3 falls to the default colour here; Metal marks it through _Gold instead.
Color TikoRankStyle::MetalColour(int rank) {
  switch (std::clamp(rank, 0, 4)) {
    case 1:
      return {1.18f, 0.70f, 0.42f, 1};
    case 2:
      return {1.06f, 1.12f, 1.18f, 1};
    case 4:
      return {0.92f, 1.22f, 1.35f, 1};
    default:
      return {0.55f, 0.61f, 0.65f, 1};
  }
}

// Ranks 0 to 4 use slots 0 to 4, and their reduced versions slots 5 to 9. Rank 7 with reduced is
// clamped to 4 and lands in slot 9.
std::shared_ptr<engine::Material> TikoRankStyle::Metal(int rank, bool reduced) {
  rank = std::clamp(rank, 0, 4);
  std::size_t slot = static_cast<std::size_t>(rank + (reduced ? 5 : 0));
  if (materials[slot]) return materials[slot];
  std::shared_ptr<engine::Shader> shader = engine::Resources::LoadShader("Tiko/RankMetal");
  // Nothing is stored before this point, so a later call tries to load the shader again.
  if (!shader) throw std::logic_error("Rank metal shader missing");
  auto material = std::make_shared<engine::Material>(shader);
  material->SetName("TIKO " + std::to_string(rank) + (reduced ? " still" : " shimmer"));
  material->SetColor("_Metal", MetalColour(rank));
  material->SetFloat("_Gold", rank == 3 ? 1.0f : 0.0f);
  // Rank 0 stands still even when motion is not reduced.
  material->SetFloat("_Motion", reduced || rank == 0 ? 0.0f : 1.0f);
  materials[slot] = material;
  return material;
}

// Drops the cache's references only; a graphic that still holds a material keeps it, and the next
// Metal call creates a new one.
void TikoRankStyle::ResetMaterials() { materials = {}; }

void TikoMedalGeometry::DrawFilledMedallion(engine::VertexHelper& vh, Vector2 c, float size, int rank,
                                            bool includeStarCore) {
  Color accent = TikoRankStyle::Accent(rank);
  Outline outline = OutlineOf(rank);
  // With a star core, face and edge take more of the accent: 0.78 instead of 0.52 for the face.
  Color face = Lerp({0.18f, 0.22f, 0.26f, 1}, accent, includeStarCore ? 0.78f : 0.52f);
  Color edge = Lerp({0.10f, 0.13f, 0.16f, 1}, accent, includeStarCore ? 0.55f : 0.34f);
  Color foot = Lerp(accent, {0.08f, 0.10f, 0.12f, 1}, 0.28f);
  Color line{0.018f, 0.028f, 0.035f, 0.94f};
  auto lit = [&](float degrees) { return Lerp(edge, White, Clamp01(std::sin(degrees * Degrees)) * 0.18f); };
  // Light comes from above: the white share is 0.58 at the top, 0.174 at the sides and 0 at the
  // bottom, where the clamp cuts off the negative value.
  auto bevel = [&](float degrees) {
    return Lerp(accent, White, Clamp01(0.7f * std::sin(degrees * Degrees) + 0.3f) * 0.58f);
  };
  for (int k = 0; k < outline.sides; ++k) {
    float t0 = outline.start + 360.0f * static_cast<float>(k) / static_cast<float>(outline.sides);
    float t1 = outline.start + 360.0f * static_cast<float>(k + 1) / static_cast<float>(outline.sides);
    // The dark line spans 0.92 to 1.04 and is added first, so the bevel, reaching 0.98, covers its
    // inner part and a thin outer border remains.
    Quad(vh, {At(c, size, 0.92f, t0), At(c, size, 1.04f, t0), At(c, size, 1.04f, t1), At(c, size, 0.92f, t1)},
         {line, line, line, line});
    Triangle(vh, c, face, At(c, size, 0.76f, t0), lit(t0), At(c, size, 0.76f, t1), lit(t1));
    Quad(vh, {At(c, size, 0.76f, t0), At(c, size, 0.98f, t0), At(c, size, 0.98f, t1), At(c, size, 0.76f, t1)},
         {foot, bevel(t0), bevel(t1), foot});
  }
  // Added last so that it lies on top of the face.
  if (includeStarCore) StarCore(vh, c, size, rank, accent);
}

void TikoMedalGeometry::DrawEmptySocket(engine::VertexHelper& vh, Vector2 c, float size, bool locked,
                                        bool onBrightSurface) {
  SocketColours colours = SocketColoursFor(locked, onBrightSurface);
  Color rimFoot = Scaled(colours.rim, 0.8f);
  // The sine is negated, so the lower edge catches the light, up to 0.22 white at the bottom and
  // none at the top. This is the reverse of the medallion's bevel and makes the socket look
  // sunken.
  auto lip = [&](float degrees) { return Lerp(colours.rim, White, Clamp01(-std::sin(degrees * Degrees)) * 0.22f); };
  for (int k = 0; k < 8; ++k) {
    float t0 = 112.5f + 45.0f * static_cast<float>(k);
    float t1 = t0 + 45;
    Triangle(vh, c, colours.centre, At(c, size, 0.78f, t0), colours.edge, At(c, size, 0.78f, t1), colours.edge);
    Quad(vh, {At(c, size, 0.78f, t0), At(c, size, 0.96f, t0), At(c, size, 0.96f, t1), At(c, size, 0.78f, t1)},
         {rimFoot, lip(t0), lip(t1), rimFoot});
    // The ring lies within the centre fan's radius of 0.78, so it must be added after that fan to
    // stay visible.
    Quad(vh, {At(c, size, 0.34f, t0), At(c, size, 0.44f, t0), At(c, size, 0.44f, t1), At(c, size, 0.34f, t1)},
         {colours.ring, colours.ring, colours.ring, colours.ring});
  }
}

// The outermost line sits at 1.04 times the size, and 0.47 * 1.04 = 0.4888 stays under half the
// shorter side. A 100 by 200 rectangle gives 47.
float TikoMedalGeometry::SizeFor(engine::Rect rect) { return 0.47f * std::min(rect.width, rect.height); }

namespace {

// A medal slot in a graphic's rectangle: the socket for rank 0, else the filled medallion.
void DrawSlot(engine::VertexHelper& vh, engine::Rect rect, int rank, bool locked, bool bright, bool star) {
  vh.Clear();
  float size = TikoMedalGeometry::SizeFor(rect);
  // A collapsed rectangle leaves the mesh empty, since Clear has already run. Below, locked and
  // bright matter just for the socket, and star just for the medallion.
  if (size <= 0) return;
  if (rank <= 0)
    TikoMedalGeometry::DrawEmptySocket(vh, rect.Center(), size, locked, bright);
  else
    TikoMedalGeometry::DrawFilledMedallion(vh, rect.Center(), size, rank, star);
}

}  // namespace

void TikoRankMedallion::OnPopulateMesh(engine::VertexHelper& vh) {
  DrawSlot(vh, GetRectTransform().GetRect(), rank, false, false, false);
}

void TikoSlotMedallion::OnPopulateMesh(engine::VertexHelper& vh) {
  DrawSlot(vh, GetRectTransform().GetRect(), rank, locked, brightSurface, showStarCore);
}

// Draws a glow as a triangle fan that fades from the graphic's colour to zero alpha. Its ellipse
// reaches past the rectangle: the top lies at 0.66 + 0.6 = 1.26 of the height.
void TikoRankWash::OnPopulateMesh(engine::VertexHelper& vh) {
  vh.Clear();
  engine::Rect rect = GetRectTransform().GetRect();
  Color colour = GetColor();
  // Keeps the same red, green and blue, so only the opacity changes towards the edge.
  Color clear{colour.r, colour.g, colour.b, 0};
  Vector2 centre{rect.x + 0.5f * rect.width, rect.y + 0.66f * rect.height};
  Vert(vh, centre, colour);
  // Adds 49 rim vertices, the last repeating the first angle, so the final triangle (0, 48, 49)
  // closes the fan. Index 0 is the centre because the mesh was cleared first.
  for (int j = 0; j <= 48; ++j) {
    float a = 2 * std::numbers::pi_v<float> * static_cast<float>(j) / 48;
    Vert(vh, {centre.x + 0.65f * rect.width * std::cos(a), centre.y + 0.6f * rect.height * std::sin(a)}, clear);
  }
  for (int j = 0; j < 48; ++j) vh.AddTriangle(0, j + 1, j + 2);
}

}  // namespace tiko
