/*
 * Builds the listening-room and album-card models, bakes the room's light into a picture, and
 * paints a turntable scene for each room. ModelBuilder gathers shapes by part and material and,
 * for the room, gives each flat face or band its own square in the lightmap; the baking then walks
 * the finished triangles and fills those squares. The painted scenes take colours from a RoomMood
 * and positions from TurntableLayoutOf, which also supplies the geometry files, so picture and
 * numbers agree. WritePresentation drives it all and paints the rooms in parallel.
 */
#include "content/Presentation.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <span>

#include "base/Errors.h"
#include "base/Json.h"
#include "content/Parallel.h"
#include "content/SeededRandom.h"
#include "profile/TikoListeningRooms.h"

namespace tiko::content {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr const char* kFolder = "Tiko/Presentation/";
// Side of the square lightmap in texels. NextChart's margin and BakeTriangle's coordinates both
// come from it, so they change together.
constexpr int kLightmapSize = 1024;
// Cells along each side: 144 in all, each about 85 texels wide.
constexpr int kLightmapCells = 12;

// ---- Model building ----

// A square of the lightmap that one flat face (or one band) owns, with a small margin so that
// bilinear filtering never reads a neighbour.
struct Chart {
  // The corner and side length of the usable area, with the margin already taken off.
  float u = 0, v = 0, size = 0;
  // Maps 0 to 1 across the face to its place in the lightmap.
  Uv At(float s, float t) const { return {u + s * size, v + t * size}; }
};

// Assembles a StageModel. Shapes collect in primitives_, one primitive per material, until Part,
// Node or Finish flushes them into the model as one part. Material indices come from Material and
// must belong to the same builder.
class ModelBuilder {
 public:
  // With lightmap false, vertices get only the first set of texture coordinates and no cells are
  // used up.
  explicit ModelBuilder(bool lightmap) : lightmap_(lightmap) {}

  int Material(const std::string& name, Rgba color, float metallic = 0, float roughness = 0.6f) {
    // A name that already exists returns its index, and the new colour and surface values are
    // ignored.
    for (std::size_t i = 0; i < model_.materials.size(); ++i)
      if (model_.materials[i].name == name) return static_cast<int>(i);
    model_.materials.push_back({name, color, metallic, roughness});
    return static_cast<int>(model_.materials.size()) - 1;
  }

  // Starts a part: every shape until the next Part goes into it.
  void Part(const std::string& name, Vec3 position = {}) {
    // Shapes gathered so far belong to the old name and position, so they have to leave before
    // both are replaced.
    Flush();
    partName_ = name;
    partPosition_ = position;
  }
  ModelPrimitive& In(int material) {
    // The first use of a material in a part creates its primitive. References into a std::map
    // survive later insertions, so this one holds until the next Flush.
    ModelPrimitive& primitive = primitives_[material];
    primitive.material = material;
    return primitive;
  }

  // A parallelogram o, o + a, o + a + b, o + b with uv0 over its whole face.
  void Quad(int material, Vec3 o, Vec3 a, Vec3 b, Vec3 outward) {
    ModelPrimitive& p = In(material);
    // One chart for all four corners; each Quad uses one cell of the lightmap.
    const Chart chart = NextChart();
    const Vec3 n = Normalized(outward);
    const Vec3 corners[4] = {o, o + a, o + a + b, o + b};
    const float s[4] = {0, 1, 1, 0}, t[4] = {0, 0, 1, 1};
    std::uint32_t index[4];
    for (int i = 0; i < 4; ++i) index[i] = Vertex(p, corners[i], n, {s[i], t[i]}, chart.At(s[i], t[i]));
    // The normal goes along with each triangle because the corner order does not tell the side:
    // Block passes opposite faces with the same order.
    p.Triangle(index[0], index[1], index[2], n);
    p.Triangle(index[0], index[2], index[3], n);
  }

  // A parallelepiped on the corner o with edges a, b, c; every face faces away from its centre.
  void Block(int material, Vec3 o, Vec3 a, Vec3 b, Vec3 c) {
    // The reference point for telling outside from inside. For a cube of side 2 at the origin it
    // is (1,1,1); the face at z = 2 has its middle at (1,1,2), and the difference points along +z.
    const Vec3 centre = o + (a + b + c) * 0.5f;
    // Each face goes through Quad, so a Block or Box takes six lightmap cells.
    auto face = [&](Vec3 origin, Vec3 x, Vec3 y) {
      const Vec3 mid = origin + (x + y) * 0.5f;
      Quad(material, origin, x, y, mid - centre);
    };
    face(o, a, b);
    face(o + c, a, b);
    face(o, a, c);
    face(o + b, a, c);
    face(o, b, c);
    face(o + a, b, c);
  }
  void Box(int material, Vec3 low, Vec3 size) { Block(material, low, {size.x, 0, 0}, {0, size.y, 0}, {0, 0, size.z}); }

  // A ring between inner × r and r around centre in the plane of u and v (each of length r); uv0
  // and uv1 map the plane so that a disc shows a whole square picture.
  void Disc(int material, Vec3 centre, Vec3 u, Vec3 v, float inner, Vec3 outward, int segments = 48) {
    ModelPrimitive& p = In(material);
    const Chart chart = NextChart();
    const Vec3 n = Normalized(outward);
    auto vertex = [&](float k, double angle) {
      const float c = static_cast<float>(std::cos(angle)) * k, s = static_cast<float>(std::sin(angle)) * k;
      // Maps the circle into the unit square: the centre lands on (0.5, 0.5) and the rim at angle
      // 0 on (1, 0.5).
      const float su = 0.5f + 0.5f * c, sv = 0.5f + 0.5f * s;
      return Vertex(p, centre + u * c + v * s, n, {su, sv}, chart.At(su, sv));
    };
    // Only a filled disc has a centre vertex. A ring leaves this at 0 unused and builds two
    // triangles per segment between its two edges.
    const std::uint32_t middle = inner <= 0 ? vertex(0, 0) : 0;
    for (int i = 0; i < segments; ++i) {
      const double a0 = 2 * kPi * i / segments, a1 = 2 * kPi * (i + 1) / segments;
      if (inner <= 0) {
        p.Triangle(middle, vertex(1, a0), vertex(1, a1), n);
      } else {
        const std::uint32_t o0 = vertex(1, a0), o1 = vertex(1, a1), i0 = vertex(inner, a0), i1 = vertex(inner, a1);
        p.Triangle(o0, o1, i1, n);
        p.Triangle(o0, i1, i0, n);
      }
    }
  }
  // The upright side of a flat cylinder under a disc.
  void Band(int material, Vec3 centre, float radius, float height, int segments = 48) {
    ModelPrimitive& p = In(material);
    const Chart chart = NextChart();
    for (int i = 0; i < segments; ++i) {
      std::uint32_t q[4];
      for (int k = 0; k < 4; ++k) {
        // Corners 1 and 2 belong to the next step, corners 2 and 3 to the upper edge. The last
        // step is segments itself rather than 0, so the texture runs on to 1 at the seam instead
        // of jumping back.
        const int step = i + (k == 1 || k == 2 ? 1 : 0);
        const float up = k >= 2 ? 1.0f : 0.0f;
        const double angle = 2 * kPi * step / segments;
        // Used as the normal as well, so neighbouring segments share a direction at their common
        // edge and the side shades as round.
        const Vec3 radial{static_cast<float>(std::cos(angle)), 0, static_cast<float>(std::sin(angle))};
        const float s = static_cast<float>(step) / static_cast<float>(segments);
        q[k] = Vertex(p, centre + radial * radius + Vec3{0, height * up, 0}, radial, {s, up}, chart.At(s, up));
      }
      // Read back through the index that Vertex returned; the first corner's direction serves for
      // both triangles of the segment.
      const Vec3 outward = p.normals[q[0]];
      p.Triangle(q[0], q[1], q[2], outward);
      p.Triangle(q[0], q[2], q[3], outward);
    }
  }

  int Node(const std::string& name, Vec3 position) {
    // A pending part is added first, so the model's nodes keep the order of the calls.
    Flush();
    ModelNode node;
    node.name = name;
    node.position = position;
    model_.nodes.push_back(node);
    model_.roots.push_back(static_cast<int>(model_.nodes.size()) - 1);
    return model_.roots.back();
  }

  StageModel Finish() {
    Flush();
    // Moves the model out, so the builder is not meant to be used afterwards.
    return std::move(model_);
  }

 private:
  std::uint32_t Vertex(ModelPrimitive& p, Vec3 position, Vec3 normal, Uv uv, Uv uv1) const {
    return lightmap_ ? p.Vertex(position, normal, uv, uv1) : p.Vertex(position, normal, uv);
  }

  Chart NextChart() {
    // The empty chart is harmless, because Vertex drops uv1 when there is no lightmap.
    if (!lightmap_) return {};
    const int cell = charts_++;
    // Cells are numbered 0 to 143, so the 145th chart raises.
    if (cell >= kLightmapCells * kLightmapCells)
      throw InvalidData("the listening room has more faces than its lightmap");
    // Three texels of margin on each side, the same number that Dilate fills in its three passes.
    // About 79 of a cell's 85 texels remain for the face.
    const float size = 1.0f / kLightmapCells, margin = 3.0f / kLightmapSize;
    // Cells fill row by row: cell 13 is column 1, row 1, and starts at 1/12 plus the margin, about
    // 0.086, in both directions.
    return {(cell % kLightmapCells) * size + margin, (cell / kLightmapCells) * size + margin, size - 2 * margin};
  }

  void Flush() {
    // Without this, the first Part of a model would add an empty part.
    if (primitives_.empty()) return;
    std::vector<ModelPrimitive> parts;
    // The map is ordered by key, so a part's primitives come out by rising material index.
    for (auto& [material, primitive] : primitives_) parts.push_back(std::move(primitive));
    model_.AddPart(partName_, partPosition_, std::move(parts));
    // The primitives were moved from, so their entries must go before the next part begins.
    primitives_.clear();
  }

  bool lightmap_;
  StageModel model_;
  std::string partName_;
  Vec3 partPosition_;
  std::map<int, ModelPrimitive> primitives_;
  // Not reset between parts, so no two shapes of a model share a cell.
  int charts_ = 0;
};

constexpr Vec3 kUp{0, 1, 0};
constexpr Vec3 kToward{0, 0, -1};  // toward the camera

// ---- Baking ----

struct BakeLight {
  Vec3 position;
  Rgba color;
  float reach;  // distance at which the light falls to half
};

// The desk lamp (warm, beside the turntable) and the window (cool, high and to the right).
const BakeLight kRoomLights[] = {
    {{-1.3f, 1.45f, 1.35f}, {1.0f, 0.72f, 0.46f, 1}, 1.6f},
    {{2.6f, 3.6f, -1.2f}, {0.62f, 0.68f, 0.82f, 1}, 4.5f},
};
// The least light a surface gets, even when it faces away from both lamps.
constexpr Rgba kRoomAmbient{0.1f, 0.1f, 0.11f, 1};

// Adds up the light reaching a point from both lamps. Nothing is tested for standing in between,
// so the bake has no shadows, and the sum may exceed 1 until BakeTriangle clamps it.
Rgba LightAt(Vec3 position, Vec3 normal) {
  Rgba sum = kRoomAmbient;
  for (const BakeLight& light : kRoomLights) {
    const Vec3 to = light.position - position;
    const float distance = std::sqrt(Dot(to, to));
    // The cosine between the surface and the direction to the light, 0 when it faces away. The
    // lower limit on distance avoids dividing by 0 at the light itself.
    const float facing = std::max(0.0f, Dot(normal, to * (1.0f / std::max(distance, 1e-4f))));
    // Gives 1/2 at the reach and 1/5 at twice the reach.
    const float falloff = 1.0f / (1.0f + (distance / light.reach) * (distance / light.reach));
    sum.r += light.color.r * facing * falloff;
    sum.g += light.color.g * facing * falloff;
    sum.b += light.color.b * facing * falloff;
  }
  return sum;
}

// Fills every texel that a triangle covers in uv1 space with the light at its point.
void BakeTriangle(Picture& map, std::vector<bool>& filled, const ModelPrimitive& p, Vec3 offset, std::size_t t) {
  // t is the position of the triangle's first index in the list, so it moves in steps of three.
  const std::uint32_t i[3] = {p.triangles[t], p.triangles[t + 1], p.triangles[t + 2]};
  double x[3], y[3];
  for (int k = 0; k < 3; ++k) {
    x[k] = p.uv1s[i[k]].u * kLightmapSize;
    y[k] = (1.0 - p.uv1s[i[k]].v) * kLightmapSize;  // picture rows run from the top
  }
  const double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
  // A triangle without area in uv1 covers no texels, and its area is the divisor below.
  if (std::abs(area) < 1e-9) return;
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min({x[0], x[1], x[2]})))),
            x1 = std::min(kLightmapSize - 1, static_cast<int>(std::ceil(std::max({x[0], x[1], x[2]})))),
            y0 = std::max(0, static_cast<int>(std::floor(std::min({y[0], y[1], y[2]})))),
            y1 = std::min(kLightmapSize - 1, static_cast<int>(std::ceil(std::max({y[0], y[1], y[2]}))));
  for (int py = y0; py <= y1; ++py)
    for (int px = x0; px <= x1; ++px) {
      const double cx = px + 0.5, cy = py + 0.5;
      // Weights of the second and third corner at the texel's centre. The area keeps its sign,
      // which cancels out, so both winding directions work.
      const double w1 = ((cx - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (cy - y[0])) / area;
      const double w2 = ((x[1] - x[0]) * (cy - y[0]) - (cx - x[0]) * (y[1] - y[0])) / area;
      const double w0 = 1 - w1 - w2;
      // The slight tolerance also fills texels just outside an edge, so that no gap opens between
      // the two triangles of a face.
      if (w0 < -0.02 || w1 < -0.02 || w2 < -0.02) continue;
      auto mix = [&](const std::vector<Vec3>& v) {
        return v[i[0]] * static_cast<float>(w0) + v[i[1]] * static_cast<float>(w1) + v[i[2]] * static_cast<float>(w2);
      };
      // Vertices are stored relative to their part, so the node's position is added to reach room
      // space, where the lights are. Mixed normals are shorter than 1 and are normalized again.
      const Rgba light = LightAt(mix(p.positions) + offset, Normalized(mix(p.normals)));
      // The square root gives dark values more of the 8-bit steps: 0.25 is stored as 0.5. A reader
      // has to square it, which the "sqrt" entry in the lighting info file announces.
      auto encode = [](float v) { return std::sqrt(std::clamp(v, 0.0f, 1.0f)); };
      map.Set(px, py, {encode(light.r), encode(light.g), encode(light.b), 1});
      filled[static_cast<std::size_t>(py * kLightmapSize + px)] = true;
    }
}

// Spreads baked texels into the empty margins around each chart, so filtering at a chart's edge
// reads its own light instead of black.
void Dilate(Picture& map, std::vector<bool>& filled) {
  for (int pass = 0; pass < 3; ++pass) {
    // Reads the old marks and writes new ones, so a pass grows each chart by exactly one texel
    // instead of running on along the scan direction.
    std::vector<bool> next = filled;
    for (int y = 0; y < kLightmapSize; ++y)
      for (int x = 0; x < kLightmapSize; ++x) {
        if (filled[static_cast<std::size_t>(y * kLightmapSize + x)]) continue;
        // The first filled neighbour wins, tried in the order right, left, below, above.
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= kLightmapSize || ny >= kLightmapSize) continue;
          if (!filled[static_cast<std::size_t>(ny * kLightmapSize + nx)]) continue;
          map.Set(x, y, map.At(nx, ny));
          next[static_cast<std::size_t>(y * kLightmapSize + x)] = true;
          break;
        }
      }
    filled = std::move(next);
  }
}

// ---- The painted turntable rooms ----

struct RoomMood {
  const char* id;
  Rgba wallTop, wallBottom, desk, accent;
  // Lamp glows: x, y (pixels), radius; colour.
  struct Lamp {
    double x, y, radius;
    Rgba color;
  };
  // Given in pixels of the full-size picture; PaintTurntableGlow scales them down.
  std::vector<Lamp> lamps;
  // Starts the generator in PaintBackWall, so the lights and record spines differ from room to
  // room.
  std::uint32_t seed;
};

const std::vector<RoomMood>& Moods() {
  // Built once, on the first call. C++ makes that first call thread-safe, which matters because
  // WritePresentation paints rooms in parallel, and the references handed out stay valid.
  static const std::vector<RoomMood> moods = {
      {"studio",
       HexColor("#1b2330"),
       HexColor("#0b0f16"),
       HexColor("#3a2616"),
       HexColor("#d9a441"),
       {{230, 260, 240, HexColor("#ffb35c")}, {1450, 120, 180, HexColor("#6f8cc9")}},
       11},
      {"buehne",
       HexColor("#20141f"),
       HexColor("#0a060b"),
       HexColor("#2b1c14"),
       HexColor("#f2d27a"),
       {{420, 60, 320, HexColor("#fff0c2")}, {1200, 60, 320, HexColor("#ffd88a")}},
       12},
      {"laden",
       HexColor("#2a1d12"),
       HexColor("#100a06"),
       HexColor("#4a2f18"),
       HexColor("#e8b04a"),
       {{300, 200, 260, HexColor("#ffc46b")}, {1380, 240, 200, HexColor("#ffb347")}},
       13},
      {"dach",
       HexColor("#0f1a2e"),
       HexColor("#060a12"),
       HexColor("#cfc8bb"),
       HexColor("#9fb7ff"),
       {{180, 330, 150, HexColor("#ffd27a")}, {1480, 330, 150, HexColor("#ffd27a")}},
       14},
      {"proberaum",
       HexColor("#2a0f0f"),
       HexColor("#0e0505"),
       HexColor("#2e2019"),
       HexColor("#c8372d"),
       {{260, 180, 260, HexColor("#ff7a4d")}, {1300, 160, 220, HexColor("#ffb070")}},
       15},
      {"club",
       HexColor("#3a0c16"),
       HexColor("#12040a"),
       HexColor("#2a1212"),
       HexColor("#e0405a"),
       {{280, 300, 220, HexColor("#ff5a6e")}, {1350, 280, 240, HexColor("#ffa060")}},
       16},
      {"morgen",
       HexColor("#f0b98a"),
       HexColor("#6a4a3a"),
       HexColor("#8a5d3b"),
       HexColor("#ffd9a0"),
       {{1300, 160, 380, HexColor("#fff1c9")}, {250, 300, 160, HexColor("#ffcf8a")}},
       17},
      {"presswerk",
       HexColor("#242220"),
       HexColor("#0c0b0a"),
       HexColor("#3b3026"),
       HexColor("#c9a25a"),
       {{350, 150, 240, HexColor("#ffd08a")}, {1250, 150, 240, HexColor("#ffd08a")}},
       18},
      {"tourbus",
       HexColor("#131a26"),
       HexColor("#07090e"),
       HexColor("#4a2a1c"),
       HexColor("#7fa8ff"),
       {{200, 250, 200, HexColor("#ffb066")}, {1400, 200, 260, HexColor("#8fb0ff")}},
       19},
  };
  return moods;
}

const RoomMood& MoodOf(const std::string& room) {
  for (const RoomMood& mood : Moods())
    if (mood.id == room) return mood;
  // A room without an entry stops the generation rather than getting a default look.
  throw InvalidData("no mood for the listening room " + room);
}

// An ellipse's signed distance, close enough near its edge for one pixel of anti-aliasing.
Sdf Ellipse(double cx, double cy, double rx, double ry) {
  return [=](double x, double y) {
    // Scales the ellipse to a unit circle and the result back by the smaller radius. On the 310 by
    // 128 platter this is exact along the short axis, while one pixel past the long end reads as
    // about 0.41, a softer edge.
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);
  };
}

Bounds Around(double cx, double cy, double rx, double ry) {
  // Two pixels more than the ellipse on each side leave room for the soft edge, and Paint is
  // spared the rest of the picture.
  return {cx - rx - 2, cy - ry - 2, cx + rx + 2, cy + ry + 2};
}

// The room's window or back wall: lit panes with a few lights of the room's accent.
void PaintBackWall(Picture& picture, const RoomMood& mood) {
  SeededRandom random(mood.seed);
  const Rgba pane = Mix(mood.wallTop, mood.accent, 0.18f);
  for (int i = 0; i < 3; ++i) {
    // Panes begin at 120, 330 and 540 and are 180 wide, which leaves gaps of 30.
    const double left = 120 + i * 210;
    picture.Paint(shape::Box(left, 90, left + 180, 430, 6), Scale(pane, 1.15f));
    for (int k = 0; k < 9; ++k)
      picture.Glow(left + 20 + random.Unit() * 140, 120 + random.Unit() * 280, 6 + random.Unit() * 10,
                   {mood.accent.r, mood.accent.g, mood.accent.b, 0.8f});
  }
  // Shelves of records behind the desk.
  for (int k = 0; k < 26; ++k) {
    // The last of the 26 spines ends at 860 + 25 * 26 + 20 = 1530, inside the board, which ends at
    // 1560.
    const double x = 860 + k * 26;
    const Rgba spine = Mix(mood.wallBottom, mood.accent, 0.15f + 0.35f * static_cast<float>(random.Unit()));
    picture.Paint(shape::Box(x, 300 + random.Unit() * 30, x + 20, 470, 2), spine);
  }
  // Painted after the records, so it covers their lower edge: they reach down to 470 and the board
  // begins at 468.
  picture.Paint(shape::Box(840, 468, 1560, 480, 2), Scale(mood.desk, 0.7f));
}

void PaintTurntable(Picture& picture, const RoomMood& mood, const TurntableLayout& at) {
  // The player is placed relative to the label's centre and moves with the layout; the desk stays
  // at fixed rows.
  const double cx = at.labelX, cy = at.labelY;
  // Desk and its front edge.
  picture.Paint(shape::Box(-10, 560, kTurntableWidth + 10, kTurntableHeight + 10, 0), mood.desk);
  picture.Paint(shape::Box(-10, 556, kTurntableWidth + 10, 572, 0), Scale(mood.desk, 1.35f));
  // Plinth, platter, grooves, spindle.
  picture.Paint(shape::Box(cx - 380, cy - 170, cx + 470, cy + 190, 28), HexColor("#141619"));
  picture.Paint(shape::Box(cx - 380, cy - 170, cx + 470, cy - 150, 14), HexColor("#2a2e33"));
  // Slightly larger and 12 pixels lower than the platter painted next, so a dark rim remains
  // visible below it.
  picture.Paint(Ellipse(cx, cy + 12, 318, 136), HexColor("#07080a"), Around(cx, cy + 12, 318, 136));
  picture.Paint(Ellipse(cx, cy, 310, 128), HexColor("#0b0d10"), Around(cx, cy, 310, 128));
  // Draws eight rings, from 0.45 to 0.94 of the platter. The label's half width of 104 is about
  // 0.34 of 310, so it covers none of them.
  for (double k = 0.45; k < 0.98; k += 0.07)
    picture.Paint(shape::Outline(Ellipse(cx, cy, 310 * k, 128 * k), 1.2), HexColor("#1d2228"),
                  Around(cx, cy, 310 * k, 128 * k));
  picture.Paint(Ellipse(cx, cy, at.labelRx, at.labelRy), TurntableLabelColor(), Around(cx, cy, at.labelRx, at.labelRy));
  picture.Paint(shape::Circle(cx, cy, 5), HexColor("#c9c9c9"));
  // Tonearm from its pivot to the outer grooves.
  picture.Paint(shape::Circle(cx + 390, cy - 80, 30), HexColor("#2a2e33"));
  // Comes after the record, since later paint lies on top; the head follows for the same reason.
  picture.Paint(shape::Capsule(cx + 390, cy - 80, cx + 190, cy + 40, 12), Scale(mood.accent, 1.1f));
  picture.Paint(shape::TurnedBox(cx + 180, cy + 48, 26, 12, -30, 3), HexColor("#1b1b1b"));
}

void PaintSleeve(Picture& picture, const TurntableLayout& at) {
  std::vector<std::pair<double, double>> quad, shadow;
  for (const auto& corner : at.corners) {
    quad.emplace_back(corner[0], corner[1]);
    // The shadow is the same outline moved 18 right and 14 down. It is painted first, so only the
    // offset strips show beside the sleeve.
    shadow.emplace_back(corner[0] + 18, corner[1] + 14);
  }
  picture.Paint(shape::Polygon(shadow), {0, 0, 0, 0.55f});
  picture.Paint(shape::Polygon(quad), TurntableSleeveColor());
}

}  // namespace

Rgba TurntableLabelColor() { return HexColor("#d8d2c4"); }
Rgba TurntableSleeveColor() { return HexColor("#cfc6b2"); }

TurntableLayout TurntableLayoutOf(const std::string& room) {
  // Called only for its exception on an unknown room; the layout below is the same for every room.
  MoodOf(room);
  TurntableLayout at;
  at.labelX = 640;
  at.labelY = 700;
  at.labelRx = 104;
  at.labelRy = 43;
  // Clockwise on screen from the top left. Polygon needs the corners in order around the shape,
  // and WritePresentation pairs them with its names by index.
  const double corners[4][2] = {{1170, 250}, {1500, 290}, {1480, 720}, {1150, 690}};
  // Copies all eight numbers in one run, which relies on both arrays being laid out as four pairs.
  std::copy(&corners[0][0], &corners[0][0] + 8, &at.corners[0][0]);
  at.focusX = 900;
  at.focusY = 600;
  return at;
}

Picture PaintTurntableRoom(const std::string& room) {
  const RoomMood& mood = MoodOf(room);
  const TurntableLayout at = TurntableLayoutOf(room);
  Picture picture(kTurntableWidth, kTurntableHeight);
  // Painted from back to front. Gradient replaces every pixel, so it has to be first; the lamp
  // glows tint the wall, and the turntable and sleeve then cover the glows.
  picture.Gradient(mood.wallTop, mood.wallBottom);
  PaintBackWall(picture, mood);
  for (const RoomMood::Lamp& lamp : mood.lamps)
    picture.Glow(lamp.x, lamp.y, lamp.radius * 1.6, {lamp.color.r, lamp.color.g, lamp.color.b, 0.25f});
  PaintTurntable(picture, mood, at);
  PaintSleeve(picture, at);
  return picture;
}

Picture PaintTurntableGlow(const std::string& room) {
  // A quarter of the size in each direction, starting from opaque black, so the picture holds
  // nothing but the lamps' light.
  Picture picture(kTurntableWidth / 4, kTurntableHeight / 4, {0, 0, 0, 1});
  // Positions and radii are divided by 4 as well, which keeps each glow at the same relative place
  // as in the room picture.
  for (const RoomMood::Lamp& lamp : MoodOf(room).lamps)
    picture.Glow(lamp.x / 4, lamp.y / 4, lamp.radius / 4, {lamp.color.r, lamp.color.g, lamp.color.b, 0.7f});
  return picture;
}

StageModel ListeningRoomModel() {
  // Uses 91 of the 144 lightmap cells: 3 for walls and floor, 78 for 13 boxes and blocks, 8 for
  // discs and 2 for bands. Another box costs six more.
  ModelBuilder b(true);
  const int ivory = b.Material("Ivory", HexColor("#d1c4a6"));
  const int wood = b.Material("DarkWood", HexColor("#3b2a1c"));
  const int metal = b.Material("BlackMetal", HexColor("#1a1d20"), 0.7f, 0.35f);
  const int rubber = b.Material("Rubber", HexColor("#0b0c0e"));
  const int vinyl = b.Material("Vinyl", HexColor("#060708"), 0.4f, 0.1f);
  const int groove = b.Material("Groove", HexColor("#101317"), 0.6f, 0.3f);
  const int label = b.Material("LabelArtwork", {1, 1, 1, 1});
  const int sleeve = b.Material("SleeveArtwork", {1, 1, 1, 1});
  const int brass = b.Material("BrightBrass", HexColor("#d6a859"), 0.9f, 0.2f);
  const int cone = b.Material("SpeakerCone", HexColor("#0c0d0d"));
  const int fabric = b.Material("Fabric", HexColor("#1a1d1e"));
  const int signal = b.Material("Signal", HexColor("#e6401a"));

  b.Part("Room walls");
  b.Quad(ivory, {-5, 0, 2.4f}, {10, 0, 0}, {0, 4.5f, 0}, kToward);
  b.Quad(ivory, {-3.2f, 0, -3}, {0, 0, 5.4f}, {0, 4.5f, 0}, {1, 0, 0});
  b.Quad(wood, {-5, 0, -3}, {10, 0, 0}, {0, 0, 5.4f}, kUp);
  b.Part("Desk");
  // The top ends at 0.74 + 0.08 = 0.82, the height at which the plinth, sleeve, speakers and lamp
  // begin. Changing it means moving them all.
  b.Box(wood, {-1.9f, 0.74f, 0.1f}, {3.8f, 0.08f, 1.6f});
  for (float x : {-1.85f, 1.77f})
    for (float z : {0.15f, 1.62f}) b.Box(wood, {x, 0, z}, {0.08f, 0.74f, 0.08f});
  b.Part("Plinth");
  b.Box(metal, {-0.62f, 0.82f, 0.35f}, {1.1f, 0.13f, 0.85f});
  b.Disc(rubber, {-0.2f, 0.958f, 0.78f}, {0.36f, 0, 0}, {0, 0, 0.36f}, 0, kUp);
  b.Band(rubber, {-0.2f, 0.95f, 0.78f}, 0.36f, 0.008f);
  // Its shapes are placed around their own origin, with the part's position on the record's axis,
  // so turning this node spins the record in place.
  b.Part("RecordRotor", {-0.2f, 0.962f, 0.78f});
  b.Band(vinyl, {0, 0, 0}, 0.34f, 0.006f);
  b.Disc(vinyl, {0, 0.006f, 0}, {0.34f, 0, 0}, {0, 0, 0.34f}, 0, kUp);
  // The vinyl, groove and label discs lie 0.0005 apart in height; at equal heights they would
  // flicker through each other.
  b.Disc(groove, {0, 0.0065f, 0}, {0.33f, 0, 0}, {0, 0, 0.33f}, 0.5f, kUp);
  b.Disc(label, {0, 0.007f, 0}, {0.11f, 0, 0}, {0, 0, 0.11f}, 0, kUp);
  b.Part("Tonearm");
  b.Box(brass, {0.22f, 0.95f, 1.0f}, {0.08f, 0.1f, 0.08f});
  b.Block(brass, {0.26f, 1.04f, 1.04f}, {-0.3f, -0.06f, -0.2f}, {0, 0.018f, 0}, {0.012f, 0, -0.018f});
  b.Part("Leaning sleeve");
  b.Block(sleeve, {0.55f, 0.82f, 1.45f}, {0.62f, 0, -0.08f}, {0, 0.6f, 0.16f}, {-0.0015f, -0.004f, 0.012f});
  b.Part("Speakers");
  for (float x : {-1.85f, 1.3f}) {
    b.Box(fabric, {x, 0.82f, 0.9f}, {0.45f, 0.75f, 0.4f});
    // Set 0.003 in front of the cabinet's face at z = 0.9, so the cone is not hidden in it.
    b.Disc(cone, {x + 0.225f, 1.25f, 0.897f}, {0.15f, 0, 0}, {0, 0.15f, 0}, 0, kToward);
    b.Disc(cone, {x + 0.225f, 1.47f, 0.897f}, {0.055f, 0, 0}, {0, 0.055f, 0}, 0, kToward);
  }
  b.Part("Desk lamp");
  b.Box(metal, {-1.33f, 0.82f, 1.32f}, {0.05f, 0.5f, 0.05f});
  b.Box(signal, {-1.43f, 1.28f, 1.22f}, {0.25f, 0.16f, 0.25f});
  // A bare point without a mesh, on the same x and z as the RecordRotor part; the bake skips such
  // nodes.
  b.Node("RecordAxis", {-0.2f, 1.5f, 0.78f});
  b.Node("MenuOrigin", {0.5f, 1.7f, -1.0f});
  b.Node("MenuTarget", {0.2f, 0.93f, 0.9f});
  b.Node("ViewOrigin", {0.35f, 1.65f, -1.2f});
  b.Node("ViewTarget", {0.1f, 0.93f, 0.9f});
  return b.Finish();
}

StageModel AlbumCardModel() {
  // No lightmap here: the card is not baked, so its faces carry a single set of texture
  // coordinates.
  ModelBuilder b(false);
  const int black = b.Material("Black", HexColor("#05070a"));
  const int sleeve = b.Material("SleeveArtwork", {1, 1, 1, 1});
  const int vinyl = b.Material("Vinyl", HexColor("#060708"), 0.4f, 0.1f);
  const int groove = b.Material("Groove", HexColor("#101317"), 0.6f, 0.3f);
  const int label = b.Material("LabelArtwork", {1, 1, 1, 1});
  const int brass = b.Material("Brass", HexColor("#a8702f"), 0.9f, 0.3f);
  const int rubber = b.Material("Rubber", HexColor("#0b0c0e"));

  b.Part("Sleeve");
  // A single face 0.002 in front of the black box, so the artwork shows on the front only while
  // the box gives the sleeve its thickness.
  b.Quad(sleeve, {-2.05f, -1.45f, -0.002f}, {2.9f, 0, 0}, {0, 2.9f, 0}, kToward);
  b.Box(black, {-2.05f, -1.45f, 0}, {2.9f, 2.9f, 0.04f});
  b.Part("Record");
  // The record lies behind the sleeve, whose back is at z = 0.04. The sleeve ends at x = 0.85 and
  // the disc at 2.1, so part of it shows on the right. Smaller z is nearer to the viewer, hence
  // the falling values for groove and label.
  b.Disc(vinyl, {0.75f, 0, 0.07f}, {1.35f, 0, 0}, {0, 1.35f, 0}, 0, kToward);
  b.Disc(groove, {0.75f, 0, 0.066f}, {1.3f, 0, 0}, {0, 1.3f, 0}, 0.4f, kToward);
  b.Disc(label, {0.75f, 0, 0.064f}, {0.46f, 0, 0}, {0, 0.46f, 0}, 0, kToward);
  b.Part("Player");
  b.Box(black, {1.15f, -1.7f, -0.6f}, {0.95f, 0.3f, 0.7f});
  b.Disc(rubber, {1.58f, -1.395f, -0.25f}, {0.3f, 0, 0}, {0, 0, 0.3f}, 0, kUp);
  b.Box(brass, {1.98f, -1.4f, -0.5f}, {0.05f, 0.06f, 0.4f});
  b.Node("ViewOrigin", {0.1f, 1.2f, -8});
  b.Node("ViewTarget", {0.1f, 0, 0});
  return b.Finish();
}

Picture BakeListeningRoomLighting(const StageModel& room) {
  Picture map(kLightmapSize, kLightmapSize, {0, 0, 0, 1});
  std::vector<bool> filled(static_cast<std::size_t>(kLightmapSize * kLightmapSize), false);
  for (const ModelNode& node : room.nodes) {
    // Nodes made with Node only mark a point and have nothing to bake.
    if (node.mesh < 0) continue;
    for (const ModelPrimitive& p : room.meshes[static_cast<std::size_t>(node.mesh)].primitives)
      for (std::size_t t = 0; t + 2 < p.triangles.size(); t += 3) BakeTriangle(map, filled, p, node.position, t);
  }
  // Has to wait for the last triangle, because it spreads only into texels that are still
  // unfilled.
  Dilate(map, filled);
  return map;
}

void WritePresentation(ContentFolder& assets) {
  const std::string folder = kFolder;
  const StageModel room = ListeningRoomModel();
  // The model that is written here is also the one that is baked below, so the uv1 coordinates in
  // the file match the lightmap.
  const std::vector<std::uint8_t> roomBytes = WriteGlb(room), cardBytes = WriteGlb(AlbumCardModel());
  assets.Write(folder + "ZelmRoom.glb", std::span<const std::uint8_t>(roomBytes));
  assets.Write(folder + "AlbumDisplay.glb", std::span<const std::uint8_t>(cardBytes));
  const std::vector<std::uint8_t> lighting = BakeListeningRoomLighting(room).Png();
  assets.Write(folder + "ZelmRoomLighting.png", std::span<const std::uint8_t>(lighting));
  assets.Write(folder + "ZelmRoomLightingInfo.json",
               std::string_view(R"({"diffuseScale":1,"uvChannel":1,"linear":true,"encoding":"sqrt"})"));

  const auto& rooms = TikoListeningRooms::All();
  // Jobs share assets but write files named after their own room. If a room has no mood, the
  // exception reaches the caller only after the other jobs have ended.
  ParallelFor(static_cast<int>(rooms.size()), [&](int i) {
    const std::string& id = rooms[static_cast<std::size_t>(i)].Id;
    const std::string base = folder + "Turntable/" + id;
    const std::vector<std::uint8_t> layer = PaintTurntableRoom(id).Png(), glow = PaintTurntableGlow(id).Png();
    assets.Write(base + "-ebene.png", std::span<const std::uint8_t>(layer));
    assets.Write(base + "-licht.png", std::span<const std::uint8_t>(glow));
    const TurntableLayout at = TurntableLayoutOf(id);
    const double w = kTurntableWidth, h = kTurntableHeight;
    JsonValue geometry = JsonValue::object();
    // Positions are stored as fractions of the picture, x values by width and y values by height,
    // so they hold at any display size.
    geometry["labelX"] = at.labelX / w;
    geometry["labelY"] = at.labelY / h;
    geometry["labelRx"] = at.labelRx / w;
    geometry["labelRy"] = at.labelRy / h;
    // Same order as the corners in TurntableLayoutOf: top left, top right, bottom right, bottom
    // left.
    const char* names[4][2] = {{"tlX", "tlY"}, {"trX", "trY"}, {"brX", "brY"}, {"blX", "blY"}};
    for (int k = 0; k < 4; ++k) {
      geometry[names[k][0]] = at.corners[k][0] / w;
      geometry[names[k][1]] = at.corners[k][1] / h;
    }
    // Lets a reader restore the proportions, since the fractions above are relative to two
    // different lengths.
    geometry["aspect"] = w / h;
    geometry["focusX"] = at.focusX / w;
    geometry["focusY"] = at.focusY / h;
    assets.Write(base + "-geometrie.json", geometry.dump());
  });
}

}  // namespace tiko::content
