/*
 * Draws a style miniature either as one textured quad from a shared atlas or as a flat picture
 * built from coloured polygons. The library loads the atlas and its region list on the first
 * lookup and keeps both in one static object used by all portraits. MainTexture and OnPopulateMesh
 * each ask it with the same key and must get the same answer, since the texture and the mesh have
 * to belong together. When the lookup fails, FillVector picks a drawing by group and a Pen maps
 * its unit coordinates onto the centred square.
 */
#include "game/results/TikoStylePortrait.h"

#include <cmath>
#include <numbers>
#include <optional>

#include "base/Json.h"
#include "base/Log.h"
#include "engine/assets/Resources.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/VertexHelper.h"
#include "game/ui/MeshKit.h"

namespace tiko {
namespace {

using engine::Color;
using engine::Vector2;

constexpr Color kBackground{0.025f, 0.038f, 0.047f, 1};
constexpr Color kShadow{0.14f, 0.17f, 0.18f, 1};
constexpr Color kMissFace{0.88f, 0.85f, 0.75f, 1};
constexpr Color kHighlight{1, 1, 1, 0.65f};
constexpr float kEdge = 1.00001f;

// State shared by all portraits. The flag means that loading was attempted, not that it worked;
// the atlas can be present while regions is empty.
struct Library {
  bool loaded = false;
  std::shared_ptr<engine::Texture2D> atlas;
  std::map<std::string, engine::Rect> regions;
};

Library& Shared() {
  static Library library;
  return library;
}

void Load(Library& library) {
  library.loaded = true;  // a failed load is not tried again this run
  library.atlas = engine::Resources::LoadTexture("Tiko/StylePortraits");
  std::optional<std::string> text = engine::Resources::LoadText("Tiko/style-portraits");
  // Either half missing leaves regions empty, so each lookup fails and the portraits use their
  // vector picture.
  if (!library.atlas || !text) {
    LogWarning("Material-Miniaturen fehlen; die grafische Ersatzansicht bleibt verfügbar.");
    return;
  }
  TikoStylePortraitLibrary::Data data;
  try {
    data = JsonRead<TikoStylePortraitLibrary::Data>(*text);
  } catch (const std::exception&) {
    // Schema 0 sends a parse error through the same rejection as an unsupported or empty list.
    data.schema = 0;
  }
  if (data.schema != 1 || data.entries.empty()) {
    LogWarning("Material-Miniaturen konnten nicht gelesen werden.");
    return;
  }
  library.regions = TikoStylePortraitLibrary::Regions(data);
}

// Sizes must be positive and the region must lie inside the texture's 0 to 1 range. A NaN fails
// these comparisons too and is rejected.
bool Valid(const TikoStylePortraitLibrary::Entry& e) {
  // Single precision, as the list stores them: 1.00001 is the edge a rounded region may reach.
  return !e.key.empty() && e.w > 0 && e.h > 0 && e.x >= 0 && e.x + e.w <= kEdge && e.y >= 0 && e.y + e.h <= kEdge;
}

Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

// Drawing into the unit square that maps onto the portrait's square.
class Pen {
 public:
  Pen(engine::VertexHelper& vh, engine::Rect rect) : vh_(vh) {
    // The largest square that fits, centred. A 200 by 120 rect centred on (100, 60) gives side 120
    // and origin (40, 0).
    s_ = std::min(rect.width, rect.height);
    Vector2 centre = rect.Center();
    o_ = {centre.x - s_ / 2, centre.y - s_ / 2};
  }
  // Fans triangles out from the first point, so the outline should be convex. Four points give the
  // triangles 0-1-2 and 0-2-3, offset by the vertices already in the helper.
  void Polygon(std::initializer_list<Vector2> points, Color c) {
    int first = vh_.CurrentVertCount();
    for (Vector2 p : points) mesh::Vertex(vh_, {o_.x + p.x * s_, o_.y + p.y * s_}, c);
    int n = static_cast<int>(points.size());
    for (int i = 1; i + 1 < n; ++i) vh_.AddTriangle(first, first + i, first + i + 1);
  }
  void Quad(float x0, float y0, float x1, float y1, Color c) { Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, c); }
  // Points are in unit coordinates but width is in the rect's own units, hence the division by the
  // side. With side 100 and width 2 the edges lie 0.01 from the middle, which is 1 unit each way.
  void Line(Vector2 a, Vector2 b, float width, Color c) {
    float dx = b.x - a.x, dy = b.y - a.y, length = std::sqrt(dx * dx + dy * dy);
    // A line without length or a square without size would divide by zero below.
    if (length <= 0 || s_ <= 0) return;
    Vector2 n{-dy / length * width / (2 * s_), dx / length * width / (2 * s_)};
    Polygon({{a.x - n.x, a.y - n.y}, {b.x - n.x, b.y - n.y}, {b.x + n.x, b.y + n.y}, {a.x + n.x, a.y + n.y}}, c);
  }
  // The last chord ends at index segments, a full turn, which closes the ring on its starting
  // point.
  void Ring(float radius, float width, Color c, int segments) {
    for (int i = 0; i < segments; ++i) Line(OnCircle(radius, i, segments), OnCircle(radius, i + 1, segments), width, c);
  }
  void Diamond(Vector2 centre, float size, Color c) {
    Polygon({{centre.x, centre.y + size},
             {centre.x + size, centre.y},
             {centre.x, centre.y - size},
             {centre.x - size, centre.y}},
            c);
  }
  void Path(std::initializer_list<Vector2> points, float width, Color c) {
    const Vector2* p = points.begin();
    for (std::size_t i = 1; i < points.size(); ++i) Line(p[i - 1], p[i], width, c);
  }

 private:
  static Vector2 OnCircle(float radius, int i, int segments) {
    float theta = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(segments);
    return {0.5f + radius * std::cos(theta), 0.5f + radius * std::sin(theta)};
  }
  engine::VertexHelper& vh_;
  float s_ = 0;
  Vector2 o_;
};

void DrawHit(Pen& pen, std::int32_t style, Color accent) {
  // Style 4 gets 22 chords instead of 64, which makes its rings visibly angular.
  int segments = style == 4 ? 22 : 64;
  for (int i = 0; i < 3; ++i)
    pen.Ring(0.18f + 0.105f * static_cast<float>(i), 1.1f, WithAlpha(accent, 0.8f - 0.2f * static_cast<float>(i)),
             segments);
  // Eight ticks, 45 degrees apart, run from radius 0.34 to 0.40 and so cross the outermost ring at
  // 0.39.
  if (style == 2 || style == 4) {
    for (int k = 0; k < 8; ++k) {
      float angle = static_cast<float>(k) * std::numbers::pi_v<float> / 4;
      Vector2 d{std::cos(angle), std::sin(angle)};
      pen.Line({0.5f + 0.34f * d.x, 0.5f + 0.34f * d.y}, {0.5f + 0.40f * d.x, 0.5f + 0.40f * d.y}, 1.2f, accent);
    }
  }
  pen.Diamond({0.5f, 0.5f}, 0.045f, accent);
}

void DrawFinish(Pen& pen, Color accent) {
  pen.Ring(0.35f, 2.4f, accent, 64);
  pen.Ring(0.29f, 0.8f, WithAlpha(accent, 0.4f), 64);
  pen.Ring(0.23f, 0.8f, WithAlpha(accent, 0.3f), 64);
  pen.Diamond({0.5f, 0.5f}, 0.11f, accent);
}

// Painted back to front: the shadow, then the accent shape, then a smaller face that leaves the
// accent showing as a border. Marks come last so that the face does not cover them.
void DrawCard(Pen& pen, const TikoStylePortrait& p) {
  bool miss = p.group == "miss";
  pen.Polygon({{0.22f, 0.18f}, {0.8f, 0.24f}, {0.84f, 0.77f}, {0.26f, 0.84f}}, kShadow);
  pen.Polygon({{0.19f, 0.23f}, {0.77f, 0.29f}, {0.81f, 0.81f}, {0.23f, 0.88f}}, p.accent);
  pen.Polygon({{0.215f, 0.26f}, {0.745f, 0.315f}, {0.785f, 0.785f}, {0.255f, 0.85f}}, miss ? kMissFace : p.face);
  pen.Line({0.785f, 0.785f}, {0.255f, 0.85f}, 1.5f, kHighlight);
  if (p.group == "pad") {
    pen.Line({0.24f, 0.43f}, {0.76f, 0.47f}, 3, p.accent);
    if (p.style == 1)
      for (int k = 0; k < 3; ++k)
        pen.Quad(0.32f + 0.12f * static_cast<float>(k), 0.63f, 0.385f + 0.12f * static_cast<float>(k), 0.84f,
                 kBackground);
  } else if (miss) {
    pen.Path({{0.49f, 0.85f}, {0.43f, 0.65f}, {0.56f, 0.54f}, {0.45f, 0.43f}, {0.51f, 0.29f}}, 2.3f, kBackground);
  } else if (p.style > 1) {
    pen.Line({0.215f, 0.26f}, {0.6f, 0.79f}, 1, WithAlpha(p.accent, 0.7f));
    pen.Line({0.745f, 0.315f}, {0.32f, 0.8f}, 1, WithAlpha(p.accent, 0.55f));
  }
  // Style 1 notes get their single line here because the branch above marks only styles greater
  // than 1.
  if (p.group == "note" && p.style == 1) pen.Line({0.29f, 0.33f}, {0.69f, 0.37f}, 1, p.accent);
}

}  // namespace

// ---- Library ----

std::map<std::string, engine::Rect> TikoStylePortraitLibrary::Regions(const Data& data) {
  std::map<std::string, engine::Rect> regions;
  // An invalid entry is skipped before it reaches the map, so it cannot displace an earlier valid
  // one with the same key.
  for (const Entry& e : data.entries)
    if (Valid(e)) regions[e.key] = engine::Rect(e.x, e.y, e.w, e.h);
  return regions;
}

bool TikoStylePortraitLibrary::TryGet(const std::string& key, std::shared_ptr<engine::Texture>& atlas,
                                      engine::Rect& region) {
  Library& library = Shared();
  if (!library.loaded) Load(library);
  // Handed out before the checks, so a caller can receive an atlas together with false; the return
  // value decides whether to use it.
  atlas = library.atlas;
  region = {};
  if (!library.atlas || key.empty()) return false;
  auto found = library.regions.find(key);
  if (found == library.regions.end()) return false;
  region = found->second;
  return true;
}

// Clearing the flag along with the data makes the next lookup load again. A texture still held
// elsewhere stays alive through its shared pointer.
void TikoStylePortraitLibrary::Reset() { Shared() = {}; }

// ---- Portrait ----

std::shared_ptr<engine::Texture> TikoStylePortrait::MainTexture() const {
  std::shared_ptr<engine::Texture> atlas;
  engine::Rect region;
  if (TikoStylePortraitLibrary::TryGet(Key(), atlas, region)) return atlas;
  // Plain white lets the vertex colours of the vector picture show unchanged.
  return engine::Texture2D::White();
}

// The backdrop goes first, under everything else. A group other than "hit" or "finish" is drawn as
// a card, so an unknown name still gives a picture.
void TikoStylePortrait::FillVector(engine::VertexHelper& vh, engine::Rect rect) const {
  Pen pen(vh, rect);
  pen.Quad(0.04f, 0.05f, 0.96f, 0.95f, kBackground);
  if (group == "hit") return DrawHit(pen, style, accent);
  if (group == "finish") return DrawFinish(pen, accent);
  DrawCard(pen, *this);
}

void TikoStylePortrait::OnPopulateMesh(engine::VertexHelper& vh) {
  vh.Clear();
  engine::Rect rect = GetRectTransform().GetRect();
  std::shared_ptr<engine::Texture> atlas;
  engine::Rect r;
  if (!TikoStylePortraitLibrary::TryGet(Key(), atlas, r)) return FillVector(vh, rect);
  float s = std::min(rect.width, rect.height);
  Vector2 o{rect.Center().x - s / 2, rect.Center().y - s / 2};
  int first = vh.CurrentVertCount();
  // Each corner serves twice, as a position in the square and as a position in the region. For a
  // region at (0.25, 0.5) sized 0.125 by 0.125, corner (1, 1) samples (0.375, 0.625). White
  // vertices keep the atlas colours, so face and accent play no part here.
  const Vector2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const Vector2& c : corners)
    mesh::Vertex(vh, {o.x + c.x * s, o.y + c.y * s}, {1, 1, 1, 1}, {r.x + c.x * r.width, r.y + c.y * r.height});
  vh.AddTriangle(first, first + 1, first + 2);
  vh.AddTriangle(first, first + 2, first + 3);
}

}  // namespace tiko
