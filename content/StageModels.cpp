/*
 * Builds four meshes from the outline shapes, serialises each to a binary glTF, stores it and
 * checks the bytes against a table of node names and bounds. The table, the builders and the job
 * index in WriteStageModels go together by position, so a model added or moved must change in all
 * of them. Within a builder, material numbers are positions in its materials list, and parts must
 * be added in the order the table names them. The broken card shares its grid constants and its
 * naming function with the table, so those two follow each other.
 */
#include "content/StageModels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "content/Parallel.h"
#include "content/SeededRandom.h"
#include "content/StageShapes.h"

namespace tiko::content {
namespace {

// The card: 1.1 wide, 3.02 long, its glazed face 0.223 above the origin.
constexpr float kCardHalfWidth = 0.55f, kCardHalfLength = 1.51f, kCardTop = 0.223f;
// The broken card rests a little shorter and higher than the whole one.
constexpr float kShardHalfWidth = 0.532f, kShardHalfLength = 1.46f, kShardLift = 0.034f;
// Gives 24 shards; both the expected node names and the grid loops are derived from these two
// numbers.
constexpr int kShardColumns = 4, kShardRows = 6;
// The track: 5.2 wide on the floor, from behind the camera to beyond the farthest approach.
constexpr float kTrackHalfWidth = 2.6f, kFloorY = -0.026f, kTrackNear = -11, kTrackFar = 48;
constexpr float kBedTop = 0.05f, kRailTop = 0.11f;

// Starts an empty primitive that uses the given position in the model's materials list, so
// reordering that list recolours the parts.
ModelPrimitive Part(int material) {
  ModelPrimitive primitive;
  primitive.material = material;
  return primitive;
}

// Moves the primitive into the list; a braced initialiser would copy all its vertices, because
// initialiser elements are const.
std::vector<ModelPrimitive> One(ModelPrimitive primitive) {
  std::vector<ModelPrimitive> list;
  list.push_back(std::move(primitive));
  return list;
}

// A strip along the whole track between x0 and x1.
Outline TrackStrip(float x0, float x1, float radius) {
  // Half the track's length, (48 + 11) / 2 = 29.5, which puts the centre at z = 18.5.
  const float length = (kTrackFar - kTrackNear) / 2;
  return RoundedRect((x0 + x1) / 2, kTrackNear + length, (x1 - x0) / 2, length, radius, 2);
}

// The expectations and the fragment builder both call this, so the names match by construction.
// Two digits keep "Fracture 07" ahead of "Fracture 10" when sorted as text.
std::string FractureName(int index) {
  char name[16];
  std::snprintf(name, sizeof name, "Fracture %02d", index);
  return name;
}

// Where two lines meet: each given by a point and a direction.
OutlinePoint Meet(OutlinePoint p, float dx, float dz, OutlinePoint q, float ex, float ez) {
  // Solves p + t·d = q + s·e for t by crossing both sides with e. When the lines are nearly
  // parallel det is close to zero, and t = 0 returns p instead of a far-off or infinite point.
  const float det = dx * ez - dz * ex;
  const float t = std::abs(det) < 1e-9f ? 0 : ((q.x - p.x) * ez - (q.z - p.z) * ex) / det;
  return {p.x + dx * t, p.z + dz * t, 0, 0};
}

// The corners of the card's broken grid: inner corners wander, edge corners slide along their edge.
std::vector<OutlinePoint> ShardCorners() {
  // The seed is a fixed text, so the break pattern does not depend on the run. Changing the text
  // or the order of the draws reshapes the shards.
  SeededRandom random("Tiko/Models/MissFragments");
  std::vector<OutlinePoint> corners;
  // One cell is 0.266 by about 0.487. With a jitter of at most 0.3 cell, two neighbouring corners
  // stay at least 0.4 cell apart along their row or column, so they cannot swap places.
  const float cellX = 2 * kShardHalfWidth / kShardColumns, cellZ = 2 * kShardHalfLength / kShardRows;
  for (int row = 0; row <= kShardRows; ++row)
    for (int column = 0; column <= kShardColumns; ++column) {
      const bool edgeX = column == 0 || column == kShardColumns, edgeZ = row == 0 || row == kShardRows;
      // Both numbers are drawn for edge corners too, even where one is then ignored, so each
      // corner uses the same count of draws.
      const float jx = static_cast<float>(random.Range(-0.3, 0.3)), jz = static_cast<float>(random.Range(-0.3, 0.3));
      corners.push_back({-kShardHalfWidth + cellX * (static_cast<float>(column) + (edgeX ? 0 : jx)),
                         -kShardHalfLength + cellZ * (static_cast<float>(row) + (edgeZ ? 0 : jz)), 0, 0});
    }
  return corners;
}

// A side is outer when both ends share the same coordinate at plus or minus the half size. The
// small tolerance absorbs the rounding from building corners as start + cell × index.
bool OnCardEdge(const OutlinePoint& a, const OutlinePoint& b) {
  auto same = [](float u, float v, float edge) {
    return std::abs(std::abs(u) - edge) < 1e-5f && std::abs(u - v) < 1e-5f;
  };
  return same(a.x, b.x, kShardHalfWidth) || same(a.z, b.z, kShardHalfLength);
}

// One cell of the grid with its broken sides pulled in by half a seam, so neighbours never touch.
struct Shard {
  Outline polygon;
  std::vector<bool> outer;  // side i lies on the card's outer edge
  OutlinePoint centre;
};

// Moves each broken side inwards along its normal, then finds the new corners where neighbouring
// moved sides cross. Outer sides stay put, so the fragments together still reach the full extent
// the expectation asks for.
Shard MakeShard(const std::vector<OutlinePoint>& corners, int column, int row) {
  // Both neighbours give up this much, leaving a gap of 0.009.
  constexpr float kHalfSeam = 0.0045f;
  const int w = kShardColumns + 1;
  // The corner list is row by row with w = 5 entries each, and the four ids go around the cell.
  // Column 1, row 2 gives 11, 12, 17, 16.
  const int ids[4] = {row * w + column, row * w + column + 1, (row + 1) * w + column + 1, (row + 1) * w + column};
  Shard shard;
  OutlinePoint p[4];
  for (int k = 0; k < 4; ++k) p[k] = corners[static_cast<std::size_t>(ids[k])];
  for (const OutlinePoint& c : p) {
    shard.centre.x += c.x / 4;
    shard.centre.z += c.z / 4;
  }
  // Each side's line moved towards the centre unless it is an outer side.
  OutlinePoint base[4];
  float dir[4][2];
  for (int k = 0; k < 4; ++k) {
    const OutlinePoint &a = p[k], &b = p[(k + 1) % 4];
    const float dx = b.x - a.x, dz = b.z - a.z, length = std::hypot(dx, dz);
    float nx = -dz / length, nz = dx / length;
    // The perpendicular may point either way; the sign of its dot product with the direction to
    // the centre decides, so the shift shrinks the cell.
    if ((shard.centre.x - a.x) * nx + (shard.centre.z - a.z) * nz < 0) nx = -nx, nz = -nz;
    const bool outer = OnCardEdge(a, b);
    shard.outer.push_back(outer);
    const float shift = outer ? 0 : kHalfSeam;
    base[k] = {a.x + nx * shift, a.z + nz * shift, 0, 0};
    dir[k][0] = dx;
    dir[k][1] = dz;
  }
  for (int k = 0; k < 4; ++k) {
    const int before = (k + 3) % 4;
    // Point k is where side k − 1 meets side k. Side k therefore runs from point k to point k + 1,
    // which keeps outer[k] and the sides of Prism in step with the polygon.
    shard.polygon.push_back(Meet(base[before], dir[before][0], dir[before][1], base[k], dir[k][0], dir[k][1]));
  }
  return shard;
}

// Width and depth are both 1.1, so the texture keeps its proportions; v then runs from 0 to about
// 2.75 along the card.
const UvFrame kCardUv{-kCardHalfWidth, -kCardHalfLength, 2 * kCardHalfWidth, 2 * kCardHalfWidth};

}  // namespace

const std::vector<ModelExpectation>& StageModelExpectations() {
  // Built on first use and kept for the whole run, so the returned reference stays valid.
  static const std::vector<ModelExpectation> expectations = [] {
    std::vector<std::string> fractures;
    for (int i = 0; i < kShardColumns * kShardRows; ++i) fractures.push_back(FractureName(i));
    return std::vector<ModelExpectation>{
        {"Tiko/Models/Track",
         {"Track bed", "Rail L", "Rail R", "Rail light L", "Rail light R"},
         {-kTrackHalfWidth, kFloorY, kTrackNear},
         {kTrackHalfWidth, kRailTop, kTrackFar}},
        {"Tiko/Models/Receptor", {"Receptor body", "Receptor trim"}, {-0.6f, 0, -1.55f}, {0.6f, 0.257f, 1.55f}},
        {"Tiko/Models/Note",
         {"Note shell", "Inset rim", "Timing stripe", "Note face"},
         {-kCardHalfWidth, 0, -kCardHalfLength},
         {kCardHalfWidth, kCardTop, kCardHalfLength}},
        {"Tiko/Models/MissFragments",
         fractures,
         {-kShardHalfWidth, kShardLift, -kShardHalfLength},
         {kShardHalfWidth, kCardTop + kShardLift, kShardHalfLength}},
    };
  }();
  return expectations;
}

StageModel TrackModel() {
  StageModel model;
  // The primitives below name these by position: 0 the lights, 1 the rails, 2 the bed.
  model.materials = {{"Rail light", {0.35f, 0.31f, 0.23f, 0.95f}, 0.15f, 0.4f},
                     {"Rail metal", {0.14f, 0.17f, 0.18f, 0.88f}, 0.85f, 0.3f},
                     {"Track bed", {0.028f, 0.043f, 0.052f, 0.2f}, 0.15f, 0.25f}};
  const UvFrame uv{-kTrackHalfWidth, 0, kTrackHalfWidth, kTrackHalfWidth};
  ModelPrimitive bed = Part(2);
  Slab(bed, TrackStrip(-kTrackHalfWidth, kTrackHalfWidth, 0.004f), kFloorY, kBedTop, 0, 0, uv);
  // Fine raised seams between the outer lanes; the centre divider is the stage's own strip.
  for (const float x : {-1.3f, 1.3f})
    Slab(bed, TrackStrip(x - 0.009f, x + 0.009f, 0.004f), kBedTop, 0.0535f, 0.003f, 0, uv);
  model.AddPart("Track bed", {}, One(std::move(bed)));
  for (const float side : {-1.0f, 1.0f}) {
    ModelPrimitive rail = Part(1);
    // The ends are chosen per side so that x0 stays below x1; swapped ends would give a negative
    // half width. The 0.01 bevel has to stay under both the 0.012 corner radius and the 0.0175
    // half width.
    Slab(rail, TrackStrip(side > 0 ? 2.565f : -2.6f, side > 0 ? 2.6f : -2.565f, 0.012f), kBedTop, kRailTop, 0.01f, 0,
         uv);
    model.AddPart(side < 0 ? "Rail L" : "Rail R", {}, One(std::move(rail)));
  }
  // A second loop rather than one shared with the rails, because the expected order is both rails
  // first and then both lights.
  for (const float side : {-1.0f, 1.0f}) {
    ModelPrimitive light = Part(0);
    Slab(light, TrackStrip(side > 0 ? 2.545f : -2.565f, side > 0 ? 2.565f : -2.545f, 0.008f), kBedTop, 0.068f, 0.007f,
         0, uv);
    model.AddPart(side < 0 ? "Rail light L" : "Rail light R", {}, One(std::move(light)));
  }
  return model;
}

StageModel ReceptorModel() {
  StageModel model;
  model.materials = {{"Pad lacquer", {0.09f, 0.1f, 0.11f, 1}, 0.3f, 0.34f},
                     {"Pad trim", {0.8f, 0.58f, 0.3f, 1}, 0.9f, 0.25f}};
  const UvFrame uv{-0.6f, -1.55f, 1.2f, 1.2f};
  ModelPrimitive body = Part(0);
  Slab(body, RoundedRect(0, 0, 0.58f, 1.53f, 0.12f, 5), 0, 0.245f, 0.03f, 0, uv);
  model.AddPart("Receptor body", {}, One(std::move(body)));
  ModelPrimitive trim = Part(1);
  // The trim straddles the pad: it starts at 0.205 inside the body and ends 0.012 above the body's
  // 0.245 top, which makes 0.257 the model's height. Both outlines use 5 segments because Ring
  // pairs their points by index.
  Ring(trim, RoundedRect(0, 0, 0.6f, 1.55f, 0.13f, 5), RoundedRect(0, 0, 0.535f, 1.485f, 0.065f, 5), 0.205f, 0.257f,
       uv);
  model.AddPart("Receptor trim", {}, One(std::move(trim)));
  return model;
}

StageModel NoteModel() {
  StageModel model;
  model.materials = {{"Note glaze", {0.012f, 0.018f, 0.021f, 1}, 0.04f, 0.3f},
                     {"Molten rim", {0.78f, 0.44f, 0.12f, 1}, 0.04f, 0.32f},
                     {"Timing stripe", {1, 0.946f, 0.778f, 1}, 0, 0.46f},
                     {"Ivory face", {0.96f, 0.97f, 0.93f, 1}, 0, 0.46f}};
  constexpr float kFaceX = 0.455f, kFaceZ = 1.415f, kFaceEdge = 0.205f, kStripeLift = 0.0004f;
  // The dome rises 0.0176, to 0.2226 at its centre. The stripe lies 0.0004 above it, so the
  // stripe's middle is what reaches kCardTop.
  constexpr float kRise = kCardTop - kStripeLift - kFaceEdge;
  ModelPrimitive shell = Part(0);
  Slab(shell, RoundedRect(0, 0, kCardHalfWidth, kCardHalfLength, 0.1f, 5), 0, 0.19f, 0.03f, 0.012f, kCardUv);
  model.AddPart("Note shell", {}, One(std::move(shell)));
  ModelPrimitive rim = Part(1);
  // The inner outline takes the face's own half sizes, so the rim surrounds the domed panel. Its
  // top at 0.213 stands a little above the face's 0.205 edge.
  Ring(rim, RoundedRect(0, 0, 0.52f, 1.48f, 0.09f, 5), RoundedRect(0, 0, kFaceX, kFaceZ, 0.04f, 5), 0.18f, 0.213f,
       kCardUv);
  model.AddPart("Inset rim", {}, One(std::move(rim)));
  // A thin band across the face at the card's time, riding the dome just above it.
  ModelPrimitive stripe = Part(2);
  // Nine columns of two vertices each: index 2c is the edge at z = −0.035 and 2c + 1 the one at z
  // = +0.035, as the triangles below assume.
  for (int c = 0; c <= 8; ++c)
    for (const float z : {-0.035f, 0.035f}) {
      const float x = 0.44f * (c / 4.0f - 1);
      stripe.Vertex({x, DomeHeight(x, z, kFaceX, kFaceZ, kFaceEdge, kRise) + kStripeLift, z}, {0, 1, 0},
                    {c / 8.0f, z > 0 ? 1.0f : 0.0f});
    }
  for (std::uint32_t c = 0; c < 8; ++c) {
    stripe.Triangle(2 * c, 2 * c + 2, 2 * c + 3, {0, 1, 0});
    stripe.Triangle(2 * c, 2 * c + 3, 2 * c + 1, {0, 1, 0});
  }
  model.AddPart("Timing stripe", {}, One(std::move(stripe)));
  ModelPrimitive face = Part(3);
  Dome(face, kFaceX, kFaceZ, kFaceEdge, kRise, 8, 24, kCardUv);
  model.AddPart("Note face", {}, One(std::move(face)));
  return model;
}

StageModel MissFragmentsModel() {
  StageModel model;
  // Broken surfaces first: the missed card's material rule gives slot 0 the seam material.
  model.materials = {{"Fracture core", {0.92f, 0.62f, 0.28f, 1}, 0.2f, 0.6f},
                     {"Ivory glaze", {0.96f, 0.97f, 0.93f, 1}, 0, 0.46f}};
  // The corners are made once and shared by all cells, so neighbouring shards break along the same
  // line.
  const std::vector<OutlinePoint> corners = ShardCorners();
  std::vector<Shard> shards;
  for (int row = 0; row < kShardRows; ++row)
    for (int column = 0; column < kShardColumns; ++column) shards.push_back(MakeShard(corners, column, row));
  // "Fracture 00" is the piece nearest the card's centre, where the break starts.
  std::stable_sort(shards.begin(), shards.end(), [](const Shard& a, const Shard& b) {
    // Squared distances order the same as distances and need no root. Equal ones keep their grid
    // order because the sort is stable.
    return a.centre.x * a.centre.x + a.centre.z * a.centre.z < b.centre.x * b.centre.x + b.centre.z * b.centre.z;
  });
  const float y0 = kShardLift, y1 = kCardTop + kShardLift;
  for (std::size_t i = 0; i < shards.size(); ++i) {
    const Shard& shard = shards[i];
    std::vector<ModelPrimitive> primitives{Part(0), Part(1)};
    // The faces point into primitives, so that list must not grow or move until Prism has
    // returned.
    PrismFaces faces{&primitives[1], {}};
    for (const bool outer : shard.outer) faces.sides.push_back(&primitives[outer ? 1 : 0]);
    // Prism subtracts this centre from the vertices and the node carries it as its translation, so
    // a shard sits around its own origin and turning its node spins it in place.
    const Vec3 centre{shard.centre.x, (y0 + y1) / 2, shard.centre.z};
    Prism(faces, shard.polygon, y0, y1, centre, kCardUv);
    model.AddPart(FractureName(static_cast<int>(i)), centre, std::move(primitives));
  }
  return model;
}

Problems WriteStageModels(ContentFolder& assets) {
  const std::vector<ModelExpectation>& expected = StageModelExpectations();
  // Sized before the jobs start, so each job writes its own slot and no lock is needed.
  std::vector<Problems> found(expected.size());
  ParallelFor(static_cast<int>(expected.size()), [&](int i) {
    // Must follow the order of StageModelExpectations; a mismatch would store one model under
    // another's path and fail its check.
    const StageModel model = i == 0   ? TrackModel()
                             : i == 1 ? ReceptorModel()
                             : i == 2 ? NoteModel()
                                      : MissFragmentsModel();
    const std::vector<std::uint8_t> glb = WriteGlb(model);
    const auto at = static_cast<std::size_t>(i);
    assets.Write(expected[at].path + ".glb", std::span<const std::uint8_t>(glb));
    // Checks the same bytes that were handed to the folder; they are not read back from disk.
    found[at] = CheckStageModel(expected[at], glb);
  });
  Problems problems;
  // Joined by index after the jobs, so the order of the messages does not depend on which job
  // ended first.
  for (const Problems& more : found) Append(problems, more);
  return problems;
}

}  // namespace tiko::content
