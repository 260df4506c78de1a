/*
 * Paints tiling surface textures and the reflected room panoramas from formulas alone, then
 * encodes and stores them. Each picture is a Shade, a function from a point in the unit square to
 * a colour, which PaintRows samples at pixel centres and clamps. Randomness comes from hashing
 * lattice coordinates with fixed seeds, so the shades keep no state and several jobs can call the
 * same one. WriteStageTextures sets up all pictures and shades first, paints them in bands and
 * encodes afterwards. A new surface needs an entry in StageTextures and a branch for the same path
 * in ShadeOf.
 */
#include "content/StageTextures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <span>

#include "base/Errors.h"
#include "content/Parallel.h"
#include "content/SeededRandom.h"
#include "profile/TikoChapterMastery.h"
#include "profile/TikoStageThemes.h"

namespace tiko::content {
namespace {

constexpr double kTau = 2 * std::numbers::pi;
constexpr const char* kRooms = "Tiko/Materials/Rooms/";
// Reflections are soft: a room panorama needs no more than this many pixels around.
constexpr int kRoomWidth = 512;

// --- Seamless noise: every lattice wraps at its period, so the textures tile. ---

float Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  // Unsigned arithmetic wraps on overflow, which the mixing relies on. The lowest 24 bits are kept
  // because a float holds them exactly, and dividing by 16777215 gives 0 to 1 with both ends
  // possible.
  std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u + 1013u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFFFFu) / 16777215.0f;
}

// The % operator keeps the sign of a negative i, so the period is added and the remainder taken
// again: −1 with period 4 gives 3.
int Wrap(int i, int period) { return ((i % period) + period) % period; }

// Eases 0..1 with zero slope at both ends, which hides the lattice lines in the noise. The input
// must already lie in 0..1.
double Smooth(double t) { return t * t * (3 - 2 * t); }

// Value noise in 0..1 at (x, y) lattice units, repeating every periodX by periodY cells.
float Noise(double x, double y, int periodX, int periodY, std::uint32_t seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  const double tx = Smooth(x - fx), ty = Smooth(y - fy);
  // Wraps the lattice index before hashing. With a period of 4, x = 3.5 blends column 3 with
  // column 0, so the right border continues into the left.
  auto at = [&](int i, int j) {
    return static_cast<double>(
        Hash(static_cast<std::uint32_t>(Wrap(i, periodX)), static_cast<std::uint32_t>(Wrap(j, periodY)), seed));
  };
  const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
  const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
  return static_cast<float>(top + (bottom - top) * ty);
}

// Octaves of that noise over texture coordinates (u, v in 0..1), centred on 0 (about −0.5..0.5).
float Fbm(double u, double v, int cellsU, int cellsV, int octaves, std::uint32_t seed) {
  float sum = 0, amplitude = 0.5f, total = 0;
  for (int o = 0; o < octaves; ++o) {
    // Each octave doubles its cells and its period together, so they all still repeat after one
    // full texture.
    const int pu = cellsU << o, pv = cellsV << o;
    sum += amplitude * (Noise(u * pu, v * pv, pu, pv, seed + static_cast<std::uint32_t>(o)) - 0.5f);
    total += amplitude;
    amplitude *= 0.5f;
  }
  // Dividing by the summed amplitudes, 0.9375 for four octaves, keeps the range the same whatever
  // the octave count.
  return sum / total;
}

// Distance to the nearest cell border of a wrapping Voronoi pattern (F2 − F1), in cells.
float CellBorder(double u, double v, int cells, std::uint32_t seed) {
  const double x = u * cells, y = v * cells;
  const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
  // Larger than any distance the search can find, since a point in the 3 × 3 block lies at most 2
  // cells away on either axis.
  double first = 9, second = 9;
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) {
      const auto wx = static_cast<std::uint32_t>(Wrap(cx + i, cells)),
                 wy = static_cast<std::uint32_t>(Wrap(cy + j, cells));
      // The hash takes the wrapped cell, so the pattern repeats, but the position takes the
      // unwrapped one, so a neighbour across the border is still measured as adjacent.
      const double px = cx + i + Hash(wx, wy, seed), py = cy + j + Hash(wx, wy, seed + 7);
      const double d = std::hypot(px - x, py - y);
      if (d < first) {
        // The old nearest point becomes the second nearest; it has to be saved before first is
        // overwritten.
        second = first;
        first = d;
      } else if (d < second) {
        second = d;
      }
    }
  return static_cast<float>(second - first);
}

double Square(double x) { return x * x; }
float Clamp01(double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); }
// With from above to it falls instead of rising: SmoothStep(1.0, 0.82, u) is 0 at u = 1, 0.5 at
// 0.91 and 1 from 0.82 down. The two ends must differ.
float SmoothStep(double from, double to, double x) {
  return static_cast<float>(Smooth(Clamp01((x - from) / (to - from))));
}
Rgba Grey(float v) { return {v, v, v, 1}; }
// Adds b times k, where a negative k darkens. Nothing is clamped here, so intermediate colours may
// leave 0..1 until PaintRows limits them.
Rgba Add(Rgba a, Rgba b, float k) { return {a.r + b.r * k, a.g + b.g * k, a.b + b.b * k, 1}; }

// A texture as a function of its coordinates (u, v in 0..1, v = 0 at the picture's top row).
using Shade = std::function<Rgba(double u, double v)>;

// Paints rows top up to but not including bottom. Coordinates are divided by the full picture
// height, so separately painted bands join without a step.
void PaintRows(Picture& picture, const Shade& shade, int top, int bottom) {
  const int width = picture.Width(), height = picture.Height();
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgba c = shade((x + 0.5) / width, (y + 0.5) / height);
      picture.Set(x, y, {Clamp01(c.r), Clamp01(c.g), Clamp01(c.b), 1});
    }
}

// --- Surfaces (near white, the stage tints them) ---

// Ivory glaze: a soft cloud in the glaze, fine crazing and a few iron specks.
Shade Ceramic() {
  return [](double u, double v) {
    const float cloud = Fbm(u, v, 4, 4, 4, 11);
    // Full strength on a cell border, gone at 0.035 cells from it, which draws thin crack lines.
    const float craze = 1 - SmoothStep(0.0, 0.035, CellBorder(u, v, 9, 12));
    // Divides the texture into 128 × 128 squares, 2 × 2 pixels each at 256, and marks about 1.5 %
    // of them as specks.
    const float speck = Hash(static_cast<std::uint32_t>(u * 128), static_cast<std::uint32_t>(v * 128), 13) > 0.985f
                            ? 0.5f + 0.5f * Noise(u * 128, v * 128, 128, 128, 14)
                            : 0;
    const Rgba glaze{0.955f, 0.945f, 0.905f, 1};
    return Add(Add(Add(glaze, {1, 1, 1, 1}, cloud * 0.06f), {0.35f, 0.3f, 0.22f, 1}, -craze * 0.07f),
               {0.5f, 0.45f, 0.35f, 1}, -speck * 0.25f);
  };
}

// Brushed steel: fine streaks across u that run the length of v.
Shade Brushed() {
  return [](double u, double v) {
    // Many cells across u against two along v stretch the noise into long streaks.
    const float streaks = Fbm(u, v, 96, 2, 3, 21);
    const float hairline = Noise(u * 256, v * 3, 256, 3, 22) - 0.5f;
    const float sheen = Fbm(u, v, 2, 2, 2, 23);
    // The offsets add up to at most 0.185 either way, so the grey stays between about 0.455 and
    // 0.825.
    return Grey(0.64f + streaks * 0.22f + hairline * 0.07f + sheen * 0.08f);
  };
}

// Deep lacquer: almost even, with a slow flow under the coat and a faint orange peel.
Shade Lacquer() {
  return [](double u, double v) {
    const float flow = Fbm(u, v, 2, 2, 3, 31), peel = Fbm(u, v, 32, 32, 2, 32);
    // Stays between about 0.80 and 0.92, so the coat looks almost even; the factors on green and
    // blue below warm it slightly.
    const float k = 0.86f + flow * 0.09f + peel * 0.035f;
    return Rgba{k, k * 0.985f, k * 0.97f, 1};
  };
}

// Walnut floor: four planks across, butt joints staggered along them, growth rings bent by noise.
Shade Walnut() {
  constexpr int kPlanks = 4;
  return [](double u, double v) {
    const int plank = std::min(kPlanks - 1, static_cast<int>(u * kPlanks));
    const double across = u * kPlanks - plank;
    // Each plank is slid along v by its own random amount, which staggers the butt joints. With an
    // offset of 0.3 the joint falls at v = 0.7.
    const double shifted = v + Hash(static_cast<std::uint32_t>(plank), 0, 41);
    const double along = shifted - std::floor(shifted);
    // Numbers the boards so that each has its own look: in plank 2 with that offset, v = 0.8
    // shifts to 1.1 and gives board 17, while the part before the joint is board 16.
    const auto board = static_cast<std::uint32_t>(plank * 8 + static_cast<int>(std::floor(shifted)));
    const double warp = 0.55 * Fbm(u, v, 4, 2, 3, 42) + 0.08 * std::sin(kTau * (v + Hash(board, 1, 43)));
    // Between 11 and 17 rings across a plank, depending on the board; the warp bends them so they
    // do not run dead straight.
    const double ring = 0.5 + 0.5 * std::sin(kTau * (across * (11 + 6 * Hash(board, 2, 44)) + warp * 3));
    const float pores = Noise(u * 512, v * 24, 512, 24, 45) - 0.5f;
    const Rgba dark{0.19f, 0.11f, 0.065f, 1}, light{0.52f, 0.34f, 0.2f, 1};
    // The power above 1 narrows the light rings and widens the dark ones. The blend stays between
    // 0.05 and 0.9, short of either pure colour.
    Rgba wood = Mix(dark, light, static_cast<float>(std::pow(ring, 1.6)) * 0.85f + 0.05f);
    wood = Scale(wood, 0.9f + 0.2f * Hash(board, 3, 46) + pores * 0.16f);
    // Darkens both sides of a plank border. A width of 0.012 planks is about 1.5 pixels at 512, as
    // a plank is 128 pixels wide.
    const float seam = std::max(1 - SmoothStep(0.0, 0.012, across), 1 - SmoothStep(0.0, 0.012, 1 - across));
    const float joint = std::max(1 - SmoothStep(0.0, 0.004, along), 1 - SmoothStep(0.0, 0.004, 1 - along));
    // Takes the stronger of the two lines rather than their sum, so a crossing gets no darker than
    // 40 % brightness.
    return Scale(wood, 1 - 0.6f * std::max(seam, joint));
  };
}

// Silk for the hold ribbons: strands along v (which repeats), fading towards both edges of u.
Shade StreamSilk() {
  return [](double u, double v) {
    float strands = 0;
    for (int k = 0; k < 5; ++k) {
      const double frequency = 3 + 2.3 * k, sway = 0.04 + 0.02 * k;
      // v is multiplied by 1, 2 or 3 whole cycles, so the sway meets itself where the ribbon
      // repeats.
      const double phase =
          Hash(static_cast<std::uint32_t>(k), 0, 51) + sway * std::sin(kTau * (v * (1 + k % 3) + 0.3 * k));
      // The sixth power leaves narrow bright threads on a dark ground, and later strands count
      // less, down to 1 / 2.6 for the last.
      strands += static_cast<float>(std::pow(0.5 + 0.5 * std::sin(kTau * (u * frequency + phase)), 6)) / (1 + 0.4f * k);
    }
    // Reaches 0 at both edges of u, so the strands need not match up across them.
    const float edge = SmoothStep(0.0, 0.18, u) * SmoothStep(1.0, 0.82, u);
    const float shimmer = 0.85f + 0.3f * Fbm(u, v, 4, 8, 2, 52);
    const float k = edge * (0.35f + 0.5f * strands * shimmer);
    return Rgba{k, k * 0.97f, k * 0.92f, 1};
  };
}

// --- Rooms: what the glossy surfaces reflect, around the stage (u azimuth, row 0 straight up) ---

enum Motif : unsigned {
  kSoftboxes = 1,
  kCeilingStrips = 2,
  kColumns = 4,
  kCityLights = 8,
  kStars = 16,
  kBeams = 32,
  kFlare = 64,
  kAurora = 128,
  kCurtains = 256,
  kFacets = 512,
  kMonoliths = 1024,
};

// One room's recipe. Its id names the output file and seeds the random details, so renaming a room
// also changes its picture.
struct RoomLook {
  std::string id;
  unsigned motifs;
  Rgba tone;
};

unsigned MotifsOf(const std::string& id) {
  static const std::pair<const char*, unsigned> looks[] = {
      {"amber", kSoftboxes | kCeilingStrips},
      {"night", kCityLights | kCeilingStrips | kStars},
      {"emerald", kColumns | kCeilingStrips | kCityLights},
      {"arena", kBeams | kCityLights | kCeilingStrips},
      {"platinum", kMonoliths | kCeilingStrips},
      {"solar", kFlare | kColumns},
      {"aurora", kAurora | kStars},
      {"velvet", kCurtains | kSoftboxes},
      {"prism", kFacets | kCeilingStrips},
      {"starlight", kStars | kFlare | kColumns},
      {"legacy", kSoftboxes | kColumns | kBeams},
      {"boss-drelmar", kBeams | kColumns | kFlare},
      {"boss-vessintor", kBeams | kCeilingStrips | kMonoliths},
      {"boss-quarnelle", kBeams | kFlare | kCurtains},
      {"boss-ombrisk", kBeams | kAurora | kFacets},
      {"boss-tavelune", kBeams | kStars | kAurora},
      {"boss-korrafen", kBeams | kFlare | kCityLights},
  };
  for (const auto& [name, motifs] : looks)
    if (id == name) return motifs;
  // A theme the table does not list still gets a room, with the same fixtures as the neutral one.
  return kSoftboxes | kCeilingStrips;
}

// Wrapped distance between two azimuths in turns.
double Around(double a, double b) {
  // The shorter way around the circle: 0.95 and 0.05 are 0.9 apart directly but 0.1 across the
  // seam. Both inputs are expected in 0..1.
  const double d = std::abs(a - b);
  return std::min(d, 1 - d);
}

struct RoomPoint {
  double u;          // azimuth, turns
  double elevation;  // radians, + up
};

// Light of the room's fixtures at a point, in units of the light colour.
float FixtureLight(const RoomLook& look, RoomPoint p, std::uint32_t seed) {
  // Sums the contributions of the motifs whose bits are set. The total may exceed 1, giving
  // highlights that PaintRows clips.
  const double e = p.elevation, u = p.u;
  float light = 0;
  const unsigned m = look.motifs;
  if (m & kSoftboxes)
    for (int k = 0; k < 4; ++k) {
      const double c = (k + 0.5) / 4 + 0.03 * Hash(static_cast<std::uint32_t>(k), 1, seed);
      light += 1.3f * SmoothStep(0.05, 0.035, Around(u, c)) * SmoothStep(0.1, 0.16, e) * SmoothStep(0.62, 0.56, e);
    }
  // Two thin rings of light at constant height, about 45 and 62 degrees up.
  if (m & kCeilingStrips)
    for (const double at : {0.78, 1.08}) light += 0.85f * static_cast<float>(std::exp(-Square((e - at) / 0.025)));
  if (m & kColumns)
    for (int k = 0; k < 10; ++k) {
      const double c = (k + 0.5) / 10;
      light += 0.9f * SmoothStep(0.008, 0.004, Around(u, c)) * SmoothStep(-0.25, -0.1, e) * SmoothStep(0.95, 0.8, e);
    }
  if (m & kBeams)
    for (int k = 0; k < 8; ++k) {
      const double c = (k + 0.25 * Hash(static_cast<std::uint32_t>(k), 2, seed)) / 8;
      // The beams hang from above and widen downwards: 0.006 turns at elevation 1.3 and about
      // 0.039 at the horizon.
      const double width = 0.006 + 0.035 * std::clamp((1.3 - e) / 1.4, 0.0, 1.0);
      light += 0.7f * static_cast<float>(std::exp(-Square(Around(u, c) / width))) * SmoothStep(-0.2, 0.2, e) *
               SmoothStep(1.35, 1.15, e);
    }
  if (m & kFlare) {
    // Azimuth is scaled by cos(e) because circles of equal elevation shrink towards the zenith;
    // without it the flare would look stretched higher up.
    const double d = std::hypot(Around(u, 0.25) * kTau * std::cos(e), e - 0.12);
    // A bright core that fades outwards, plus a faint halo 0.55 radians from it.
    light += 1.6f * static_cast<float>(std::exp(-d / 0.12)) +
             0.22f * static_cast<float>(std::exp(-Square((d - 0.55) / 0.04)));
  }
  if (m & kAurora) {
    // The waves make whole numbers of cycles per turn, here and in the rays, so the band closes
    // where u goes from 1 back to 0.
    const double centre = 0.72 + 0.16 * std::sin(kTau * (2 * u + 0.1)) + 0.07 * std::sin(kTau * (5 * u + 0.4));
    const double rays = 0.65 + 0.35 * std::sin(kTau * (70 * u + 3 * Fbm(u, e, 8, 2, 2, seed)));
    light += 0.9f * static_cast<float>(std::exp(-Square((e - centre) / 0.11)) * rays);
  }
  if (m & kCurtains) {
    // The inner sine varies the spacing of the 48 folds so they do not look mechanical; both
    // counts are whole, so the seam matches.
    const double fold = 0.5 + 0.5 * std::sin(kTau * (48 * u + 0.6 * std::sin(kTau * 3 * u)));
    light += static_cast<float>(0.12 + 0.3 * fold * fold) * SmoothStep(1.0, 0.9, e) * SmoothStep(-0.1, 0.0, e);
    light += 0.8f * static_cast<float>(std::exp(-Square((e - 1.0) / 0.03)));
  }
  if (m & kFacets) {
    // Two families of slanted lines that cross into diamonds. The smallest distance to a whole
    // number in either family tells how near the point is to a line.
    const double a = u * 24 + e / std::numbers::pi * 12, b = u * 24 - e / std::numbers::pi * 12;
    const double edge = std::min({a - std::floor(a), std::ceil(a) - a, b - std::floor(b), std::ceil(b) - b});
    light += (0.9f * SmoothStep(0.05, 0.0, edge) + 0.15f) * SmoothStep(-0.1, 0.1, e) * SmoothStep(1.3, 1.1, e);
  }
  if (m & kMonoliths)
    for (int k = 0; k < 6; ++k) {
      const double d = Around(u, (k + 0.5) / 6);
      // Peaks 0.03 turns either side of each centre, so a monolith shows as two lit edges with a
      // dark body between them.
      light += 1.1f * static_cast<float>(std::exp(-Square((d - 0.03) / 0.0025))) * SmoothStep(-0.2, -0.1, e) *
               SmoothStep(1.0, 0.9, e);
    }
  return light;
}

// Small points of light scattered over a band of elevations (windows, crowd lights, stars).
float Sparkles(RoomPoint p, int cellsAround, double low, double high, float chance, std::uint32_t seed) {
  if (p.elevation < low || p.elevation > high) return 0;
  // The band is cut into cellsAround / 8 rows: 160 cells around give 20 rows.
  const double x = p.u * cellsAround, y = (p.elevation - low) / (high - low) * (cellsAround / 8.0);
  const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
  // Only the azimuth wraps; the rows end at the band's limits.
  const auto hx = static_cast<std::uint32_t>(Wrap(cx, cellsAround)), hy = static_cast<std::uint32_t>(cy);
  // chance is the share of cells that are lit, as the hash is spread over 0..1.
  if (Hash(hx, hy, seed) > chance) return 0;
  const double d = std::hypot(x - cx - 0.5, y - cy - 0.5);
  return (0.5f + 0.7f * Hash(hx, hy, seed + 1)) * static_cast<float>(std::exp(-d * d / 0.045));
}

Rgba RoomColor(const RoomLook& look, double u, double v, std::uint32_t seed) {
  // Row 0 maps to +π/2, straight up; the middle row is the horizon and the bottom is straight
  // down.
  const RoomPoint p{u, (0.5 - v) * std::numbers::pi};
  const Rgba tone = look.tone, lamp = Mix({1, 0.97f, 0.92f, 1}, tone, 0.45f);
  // Walls lit a little by the room's tone, darker towards the ceiling and the floor.
  const float wall = 0.035f + 0.13f * static_cast<float>(std::exp(-Square(p.elevation / 0.5)));
  // Centred on 0.5, so haze lies in 0..1.
  const float haze = 0.5f + Fbm(u, v, 6, 3, 4, seed);
  Rgba c = Add(Scale(tone, wall * (0.7f + 0.6f * haze)), {0.02f, 0.02f, 0.025f, 1}, 1);
  // Fixtures, and their blurred reflection in the glossy floor below the horizon.
  const float light = p.elevation >= 0 ? FixtureLight(look, p, seed)
                                       : 0.3f * FixtureLight(look, {u, -p.elevation}, seed) * (0.8f + 0.4f * haze);
  // Below the horizon, light was taken at the mirrored elevation with 30 % strength, varied by the
  // haze. City lights and stars are added after this and so have no reflection.
  c = Add(c, lamp, light);
  if (look.motifs & kCityLights)
    c = Add(c, Mix(tone, {1, 0.85f, 0.6f, 1}, 0.5f), 1.2f * Sparkles(p, 160, -0.05, 0.3, 0.35f, seed + 3));
  if (look.motifs & kStars) c = Add(c, {0.9f, 0.93f, 1, 1}, Sparkles(p, 320, 0.25, 1.5, 0.3f, seed + 5));
  return c;
}

// Captures the look by value, because the Shade outlives the loop variable ShadeOf passes in.
Shade Room(const RoomLook& look) {
  const auto seed = static_cast<std::uint32_t>(SeedOf(look.id));
  return [look, seed](double u, double v) { return RoomColor(look, u, v, seed); };
}

std::vector<RoomLook> RoomLooks() {
  std::vector<RoomLook> looks;
  for (const StageTheme& theme : TikoStageThemes::All())
    looks.push_back({theme.Id, MotifsOf(theme.Id), HexColor(theme.Hex)});
  for (const ChapterMasteryRule& rule : TikoChapterMastery::All())
    looks.push_back({rule.BossTheme.Id, MotifsOf(rule.BossTheme.Id), HexColor(rule.BossTheme.Hex)});
  return looks;
}

// The neutral room the stage reflects before a theme room replaces it.
const RoomLook kNeutralRoom{"RoomEnv", kSoftboxes | kCeilingStrips, {0.8f, 0.72f, 0.6f, 1}};

// The length test comes first so that the subtraction cannot wrap below zero. The match is
// case-sensitive.
bool IsJpeg(const std::string& path) { return path.size() > 4 && path.substr(path.size() - 4) == ".jpg"; }

}  // namespace

const std::vector<StageTexture>& StageTextures() {
  static const std::vector<StageTexture> textures = [] {
    std::vector<StageTexture> list{
        {"Tiko/Materials/Ceramic.png", 256, 256}, {"Tiko/Materials/Brushed.png", 256, 256},
        {"Tiko/Materials/Lacquer.png", 256, 256}, {"Tiko/Materials/Walnut.jpg", 512, 512},
        {"Tiko/StreamSilk.png", 128, 256},        {"Tiko/Materials/RoomEnv.jpg", kRoomWidth, kRoomWidth / 2}};
    // The path is put together in the same way in ShadeOf, and the two must stay equal for the
    // room to be found.
    for (const RoomLook& look : RoomLooks()) list.push_back({kRooms + look.id + ".jpg", kRoomWidth, kRoomWidth / 2});
    return list;
  }();
  return textures;
}

namespace {

// Finds the painter by exact path. WriteStageTextures calls this for the whole list before its
// first write, so an entry without a painter throws while the folder is still untouched.
Shade ShadeOf(const StageTexture& texture) {
  const std::string& path = texture.path;
  if (path == "Tiko/Materials/Ceramic.png") return Ceramic();
  if (path == "Tiko/Materials/Brushed.png") return Brushed();
  if (path == "Tiko/Materials/Lacquer.png") return Lacquer();
  if (path == "Tiko/Materials/Walnut.jpg") return Walnut();
  if (path == "Tiko/StreamSilk.png") return StreamSilk();
  if (path == "Tiko/Materials/RoomEnv.jpg") return Room(kNeutralRoom);
  for (const RoomLook& look : RoomLooks())
    if (path == kRooms + look.id + ".jpg") return Room(look);
  throw ArgumentError("no stage texture " + path);
}

// Rows painted per job: the rooms are large, so they are shared out in bands.
constexpr int kBandRows = 64;

}  // namespace

Picture PaintStageTexture(const StageTexture& texture) {
  Picture picture(texture.width, texture.height);
  PaintRows(picture, ShadeOf(texture), 0, texture.height);
  return picture;
}

void WriteStageTextures(ContentFolder& assets) {
  const std::vector<StageTexture>& textures = StageTextures();
  std::vector<Picture> pictures;
  std::vector<Shade> shades;
  std::vector<std::pair<std::size_t, int>> bands;
  for (std::size_t i = 0; i < textures.size(); ++i) {
    pictures.emplace_back(textures[i].width, textures[i].height);
    shades.push_back(ShadeOf(textures[i]));
    // A picture 256 rows high gives 4 bands, the 512 one gives 8; the last band is cut to the
    // picture's height when painted.
    for (int top = 0; top < textures[i].height; top += kBandRows) bands.emplace_back(i, top);
  }
  // The bands of one picture cover separate rows, and the vectors no longer grow, so jobs can work
  // on the same picture side by side.
  ParallelFor(static_cast<int>(bands.size()), [&](int job) {
    const auto [i, top] = bands[static_cast<std::size_t>(job)];
    PaintRows(pictures[i], shades[i], top, std::min(top + kBandRows, textures[i].height));
  });
  // A separate pass, because a picture can be encoded only once all of its bands are painted.
  ParallelFor(static_cast<int>(textures.size()), [&](int job) {
    const auto i = static_cast<std::size_t>(job);
    const std::vector<std::uint8_t> bytes = IsJpeg(textures[i].path) ? pictures[i].Jpeg(90) : pictures[i].Png();
    assets.Write(textures[i].path, std::span<const std::uint8_t>(bytes));
  });
}

}  // namespace tiko::content
