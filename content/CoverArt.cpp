// Song covers: every cover draws one of thirteen motifs in a palette of four schemes around the
// song's accent colour, placed and varied from its seed, with the title on a band the motif keeps
// clear of.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "content/Artwork.h"
#include "content/SeededRandom.h"

namespace tiko::content {
namespace {

using namespace shape;
using Points = std::vector<std::pair<double, double>>;

constexpr double kPi = std::numbers::pi;
constexpr Rgba kCream{1, 0.96f, 0.88f, 1};

// --- Colours ---------------------------------------------------------------------------------

struct Hsv {
  float h = 0, s = 0, v = 0;  // degrees, 0..1, 0..1
};

// Grey has no range and gets hue 0 and saturation 0; black also skips the division by its zero
// maximum. In the red case the added 6 keeps the hue from going negative: magenta (1, 0, 1) gives
// -1 + 6 = 5, so 300 degrees.
Hsv ToHsv(Rgba c) {
  const float high = std::max({c.r, c.g, c.b}), low = std::min({c.r, c.g, c.b}), range = high - low;
  float h = 0;
  if (range > 0) {
    if (high == c.r)
      h = 60 * std::fmod((c.g - c.b) / range + 6, 6.0f);
    else if (high == c.g)
      h = 60 * ((c.b - c.r) / range + 2);
    else
      h = 60 * ((c.r - c.g) / range + 4);
  }
  return {h, high > 0 ? range / high : 0, high};
}

Rgba FromHsv(Hsv c) {
  // Callers add turns to a hue without wrapping it, so any angle is brought into 0..360 here. The
  // second fmod is for negative ones: -30 becomes 330, which is 5.5 in sixths of the circle and so
  // falls in sector 5.
  const float h = std::fmod(std::fmod(c.h, 360.0f) + 360.0f, 360.0f) / 60.0f;
  const float s = std::clamp(c.s, 0.0f, 1.0f), v = std::clamp(c.v, 0.0f, 1.0f);
  const float chroma = v * s, x = chroma * (1 - std::abs(std::fmod(h, 2.0f) - 1)), m = v - chroma;
  const int sector = static_cast<int>(h) % 6;
  const std::array<std::array<float, 3>, 6> parts = {
      {{chroma, x, 0}, {x, chroma, 0}, {0, chroma, x}, {0, x, chroma}, {x, 0, chroma}, {chroma, 0, x}}};
  const auto& p = parts[static_cast<std::size_t>(sector)];
  return {p[0] + m, p[1] + m, p[2] + m, 1};
}

Rgba Alpha(Rgba c, float a) { return {c.r, c.g, c.b, a}; }

struct Palette {
  Rgba top, bottom;  // the ground, as a gradient
  Rgba main;         // the motif's own colour
  Rgba second;       // a second hue beside it
  Rgba light;        // highlights
  Rgba deep;         // shadows
  Rgba band;         // the title's band
  Rgba text;         // the title on it
  Rgba mark;         // genre line and family mark
};

// Four schemes around the accent: a night ground, paper, the opposite hue, the accent itself.
Palette PaletteOf(Rgba accent, int scheme, SeededRandom& random) {
  static constexpr std::array<float, 4> kTurns = {38, -38, 150, 205};
  const Hsv a = ToHsv(accent);
  // The turn is drawn for every scheme, so the scheme does not change how many random numbers the
  // palette uses up. FromHsv wraps the sum: hue 350 turned by 38 becomes 28.
  const Rgba second = FromHsv({a.h + kTurns[static_cast<std::size_t>(random.Below(4))], a.s * 0.85f, a.v});
  const Rgba light = Mix(accent, kCream, 0.62f);
  // The initialisers below are positional and must follow the field order of Palette: top, bottom,
  // main, second, light, deep, band, text, mark.
  switch (scheme) {
    case 0:
      return {Scale(accent, 0.2f),  Scale(accent, 0.07f), accent, second, light,
              Scale(accent, 0.32f), Scale(accent, 0.05f), kCream, accent};
    case 1: {
      const Rgba ink = Scale(accent, 0.22f);
      return {Mix(accent, kCream, 0.86f),
              Mix(accent, kCream, 0.72f),
              accent,
              Scale(second, 0.85f),
              Mix(accent, {1, 1, 1, 1}, 0.85f),
              Scale(accent, 0.45f),
              kCream,
              ink,
              Scale(accent, 0.7f)};
    }
    case 2: {
      // Saturation and value are fixed, so the ground is equally dark for pale and strong accents.
      // A grey accent counts as hue 0 and gets a ground of hue 180.
      const Rgba ground = FromHsv({a.h + 180, 0.55f, 0.34f});
      return {ground,
              Scale(ground, 0.5f),
              accent,
              Mix(second, kCream, 0.3f),
              light,
              Scale(ground, 0.45f),
              Scale(ground, 0.3f),
              kCream,
              accent};
    }
    default:
      // The ground is close to the accent itself here, so the motif takes a darkened accent to
      // stand out from it.
      return {Mix(accent, kCream, 0.1f), Scale(accent, 0.8f),        Scale(accent, 0.3f),
              Mix(second, kCream, 0.2f), Mix(accent, kCream, 0.8f),  Scale(accent, 0.18f),
              Scale(accent, 0.24f),      Mix(accent, kCream, 0.88f), Mix(accent, kCream, 0.45f)};
  }
}

// --- Drawing inside the art area --------------------------------------------------------------

struct Art {
  // Picture and random source are references: the motifs paint into the caller's picture and
  // continue the caller's random sequence, so an Art must not outlive either.
  Picture& picture;
  Bounds area;  // where the motif may paint: the cover without the title band
  Palette colours;
  SeededRandom& random;
  bool mirrored;  // the composition is flipped left to right

  double W() const { return area.right - area.left; }
  double H() const { return area.bottom - area.top; }
  // Maps a fraction of the area's width to a pixel position. With an area from 0 to 512, u = 0.3
  // gives 153.6, or 358.4 when mirrored. Motifs that start from area.left instead are not flipped.
  double X(double u) const { return area.left + (mirrored ? 1 - u : u) * W(); }
  double Y(double v) const { return area.top + v * H(); }

  // Paints within local bounds, never outside the art area.
  void Fill(const Sdf& shape, Rgba colour, Bounds local) const {
    const Bounds b{std::max(local.left, area.left), std::max(local.top, area.top), std::min(local.right, area.right),
                   std::min(local.bottom, area.bottom)};
    // Parts thinner than a pixel are dropped. This also catches shapes wholly outside the area,
    // whose intersection has a negative width or height.
    if (b.right - b.left < 1 || b.bottom - b.top < 1) return;
    picture.Paint(shape, colour, b);
  }
  void Fill(const Sdf& shape, Rgba colour) const { Fill(shape, colour, area); }
  // The two extra pixels keep the bounds from cutting the circle's edge.
  static Bounds Around(double x, double y, double r) { return {x - r - 2, y - r - 2, x + r + 2, y + r + 2}; }
  // A soft glow, fading out to its radius.
  void Glow(double x, double y, double r, Rgba colour) const {
    Fill(
        [=](double px, double py) {
          const double d = std::min(1.0, std::hypot(px - x, py - y) / r);
          // Not a true distance: the value climbs from -0.5 at the centre through 0.25 halfway to
          // 0.5 at the radius and beyond. The fade relies on Paint blending across that narrow
          // span around zero, where an ordinary shape has its edge.
          return 0.5 - (1 - d) * (1 - d);
        },
        colour, Around(x, y, r));
  }
};

// A record half out of its sleeve.
void Vinyl(const Art& a) {
  const double r = a.H() * a.random.Range(0.4, 0.48), x = a.X(a.random.Range(0.5, 0.62)), y = a.Y(0.52);
  // The sleeve is a square slightly larger than the record, centred further to the side. It is
  // painted first so that the disc lies over it, and the art area cuts off whatever reaches past
  // the cover's side.
  const double sleeve = r * 1.02, sx = a.X(0.3);
  a.Fill(Box(sx - sleeve, y - sleeve, sx + sleeve, y + sleeve, r * 0.04), a.colours.second);
  a.Fill(Circle(x, y, r), Scale(a.colours.deep, 0.5f), Art::Around(x, y, r));
  // The grooves run from 0.42 to 0.915 of the radius, between the label's edge at 0.33 and the
  // rim.
  for (int k = 0; k < 12; ++k)
    a.Fill(Ring(x, y, r * (0.42 + 0.045 * k), r * 0.008), Alpha(a.colours.light, 0.14f), Art::Around(x, y, r));
  a.Fill(Arc(x, y, r * 0.8, r * 0.05, 20, 70), Alpha(a.colours.light, 0.35f), Art::Around(x, y, r));
  a.Fill(Circle(x, y, r * 0.33), a.colours.main, Art::Around(x, y, r));
  a.Fill(Circle(x, y, r * 0.04), a.colours.bottom, Art::Around(x, y, r));
}

// A striped sun sinking behind a horizon grid.
void Sunset(const Art& a) {
  const double horizon = a.Y(a.random.Range(0.62, 0.7)), r = a.H() * a.random.Range(0.3, 0.36);
  const double x = a.X(a.random.Range(0.4, 0.6)), y = horizon - r * 0.35;
  a.Glow(x, y, r * 2.0, Alpha(a.colours.main, 0.35f));
  const Sdf sun = Circle(x, y, r);
  // Five slices of 0.4 r make up the whole disc, each clipped from the same circle by its bounds.
  // The gap under a slice grows by 0.045 r each time. The last slice starts at y + 0.6 r, below
  // the horizon at y + 0.35 r, so the visible colours run over slices 0 to 3.
  for (int band = 0; band < 5; ++band) {
    const double top = y - r + band * r * 0.4, bottom = top + r * 0.4;
    const Rgba colour = Mix(a.colours.light, a.colours.main, static_cast<float>(band) / 3.0f);
    const double cut = band < 1 ? 0 : r * 0.045 * band;
    a.Fill(sun, colour, {x - r - 2, top, x + r + 2, bottom - cut});
  }
  // Painted after the sun, because the ground has to cover the part of the disc below the horizon.
  a.Fill(Box(a.area.left, horizon, a.area.right, a.area.bottom, 0), a.colours.deep);
  for (int k = 1; k < 7; ++k) {
    // Squaring t spreads the lines towards the viewer: the first lies at 1/49 of the ground's
    // depth, the sixth at 36/49.
    const double t = static_cast<double>(k) / 7, line = horizon + (a.area.bottom - horizon) * t * t;
    a.Fill(Capsule(a.area.left, line, a.area.right, line, 2), Alpha(a.colours.main, 0.6f));
  }
  // The lines stand 0.03 of the width apart at the horizon and 0.22 at the bottom, which gives the
  // perspective. The outer ones end beyond the sides and are clipped by Fill.
  for (int k = -6; k <= 6; ++k)
    a.Fill(Capsule(a.X(0.5) + k * a.W() * 0.03, horizon, a.X(0.5) + k * a.W() * 0.22, a.area.bottom, 2),
           Alpha(a.colours.main, 0.6f));
}

// Filled waves rolling in, one layer over the next.
void Waves(const Art& a) {
  const int layers = 5 + a.random.Below(3);
  for (int k = 0; k < layers; ++k) {
    const double base = a.Y(0.25 + 0.7 * k / layers), amp = a.H() * a.random.Range(0.03, 0.07);
    // Between 1.5 and 3.2 full waves fit across the area, whatever its size in pixels.
    const double freq = a.random.Range(1.5, 3.2) * 2 * kPi / a.W(), phase = a.random.Range(0, 6.28);
    const Rgba colour =
        Mix(a.colours.second, k % 2 ? a.colours.light : a.colours.main, static_cast<float>(k) / (layers - 1));
    // The value is negative wherever y lies below the curve, so each layer is filled down to the
    // bottom and the next one, which starts lower, is painted over it.
    a.Fill([=](double x, double y) { return base + amp * std::sin(x * freq + phase) - y; }, colour,
           {a.area.left, base - amp - 2, a.area.right, a.area.bottom});
  }
}

// Halftone dots swelling towards a focus.
void Halftone(const Art& a) {
  const double cell = a.W() / 13, fx = a.X(a.random.Range(0.2, 0.8)), fy = a.Y(a.random.Range(0.2, 0.6));
  const double reach = a.W() * a.random.Range(0.45, 0.65);
  for (double y = a.area.top + cell / 2; y < a.area.bottom; y += cell)
    for (double x = a.area.left + cell / 2; x < a.area.right; x += cell) {
      const double k = std::max(0.0, 1 - std::hypot(x - fx, y - fy) / reach);
      if (k <= 0.05) continue;
      // The root makes a dot's area, not its radius, proportional to k: at k = 0.25 the radius is
      // half the full one and the dot covers a quarter of the ink.
      const double r = cell * 0.5 * std::sqrt(k);
      a.Fill(Circle(x, y, r), Mix(a.colours.second, a.colours.main, static_cast<float>(k)), Art::Around(x, y, r));
    }
}

// Ridges of mountains fading into the distance under a moon.
void Mountains(const Art& a) {
  const double mx = a.X(a.random.Range(0.25, 0.75)), my = a.Y(0.28), mr = a.H() * 0.14;
  a.Glow(mx, my, mr * 3, Alpha(a.colours.light, 0.3f));
  a.Fill(Circle(mx, my, mr), a.colours.light, Art::Around(mx, my, mr));
  for (int layer = 0; layer < 4; ++layer) {
    // The outline begins and ends 10 pixels outside the area, so only the ridge line shows and no
    // side or bottom edge does.
    Points ridge = {{a.area.left - 10, a.area.bottom + 10}};
    // Layers go from far to near, each lower than the last. Peaks rise at most 0.22 of the height
    // above the base, within the 0.25 that the bounds below allow; raise both together.
    const double base = a.Y(0.5 + 0.13 * layer);
    for (int k = 0; k <= 6; ++k)
      ridge.push_back({a.area.left + a.W() * k / 6.0, base - a.H() * a.random.Range(0.0, 0.22)});
    ridge.push_back({a.area.right + 10, a.area.bottom + 10});
    const Rgba colour = Mix(a.colours.main, a.colours.deep, static_cast<float>(layer) / 3.0f);
    a.Fill(Polygon(ridge), colour, {a.area.left, base - a.H() * 0.25, a.area.right, a.area.bottom});
  }
}

// The bars of a level meter, mirrored in the floor.
void Meter(const Art& a) {
  const int bars = 9 + a.random.Below(5);
  const double floor = a.Y(0.7), width = a.W() * 0.8 / bars, phase = a.random.Range(0, 6.28);
  for (int k = 0; k < bars; ++k) {
    const double x = a.area.left + a.W() * 0.1 + (k + 0.5) * width;
    // The level lies between 0.25 and 0.95, so the tallest bar rises 0.57 of the height above a
    // floor at 0.7 and stays inside the area.
    const double level = 0.25 + 0.35 * (1 + std::sin(k * 0.9 + phase)) * a.random.Range(0.6, 1.0);
    const double top = floor - a.H() * 0.6 * level;
    const Rgba colour = Mix(a.colours.main, a.colours.second, static_cast<float>(k) / (bars - 1));
    a.Fill(Capsule(x, top, x, floor - width * 0.3, width * 0.62), colour, {x - width, top - width, x + width, floor});
    a.Fill(Capsule(x, floor + width * 0.3, x, floor + (floor - top) * 0.35, width * 0.62), Alpha(colour, 0.3f),
           {x - width, floor, x + width, a.area.bottom});
  }
}

// Tiles of quarter and half circles, like a printed poster.
void Tiles(const Art& a) {
  const int columns = 3 + a.random.Below(2);
  const double cell = a.W() / columns;
  // Rounded up so that no strip stays empty at the bottom; Fill clips the last row. An area of 512
  // by 379 with four columns has cells of 128 and three rows.
  const int rows = static_cast<int>(std::ceil(a.H() / cell));
  const std::array<Rgba, 4> inks = {a.colours.main, a.colours.second, a.colours.light, a.colours.deep};
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < columns; ++col) {
      const double left = a.area.left + col * cell, top = a.area.top + row * cell;
      const Bounds tile{left, top, left + cell, top + cell};
      if (a.random.Below(4) == 0) a.Fill(Box(left, top, left + cell, top + cell, 0), Alpha(a.colours.deep, 0.5f), tile);
      const Rgba ink = inks[static_cast<std::size_t>(a.random.Below(4))];
      // Picks one corner of the tile. A full circle around it, clipped to the tile, leaves a
      // quarter circle; a circle centred on the middle of the top or bottom edge leaves a half.
      // Both numbers are drawn even for the centred circle, which needs neither.
      const double cx = left + cell * a.random.Below(2), cy = top + cell * a.random.Below(2);
      switch (a.random.Below(3)) {
        case 0:
          a.Fill(Circle(cx, cy, cell), ink, tile);
          break;
        case 1:
          a.Fill(Circle(left + cell / 2, top + cell / 2, cell * 0.38), ink, tile);
          break;
        default:
          a.Fill(Circle(left + cell / 2, cy, cell / 2), ink, tile);
          break;
      }
    }
}

// Rays bursting from a point near an edge.
void Rays(const Art& a) {
  const double x = a.X(a.random.Range(0.2, 0.8)), y = a.Y(a.random.Range(0.55, 0.9));
  // The count has to be even: the sine then completes a whole number of periods in a full turn,
  // and no seam shows where atan2 jumps from pi to -pi. Half the sectors are painted, so 14 gives
  // seven rays.
  const int rays = 14 + 2 * a.random.Below(5);
  const double turn = a.random.Range(0, kPi);
  a.Fill(
      [=](double px, double py) {
        const double angle = std::atan2(py - y, px - x) + turn;
        const double wave = std::sin(angle * rays / 2.0);
        // Multiplying by the distance from the centre turns the angular wave into something like
        // pixels: across a ray's edge the value changes by about pi / 2 per pixel at any radius,
        // so edges stay equally sharp along the ray.
        return -wave * std::hypot(px - x, py - y) * kPi / rays;
      },
      Alpha(a.colours.main, 0.75f));
  const double r = a.H() * 0.16;
  // A disc in the ground colour hides the point where the rays converge and leaves a clear rim
  // around the light one.
  a.Fill(Circle(x, y, r * 1.25), a.colours.top, Art::Around(x, y, r * 1.25));
  a.Fill(Circle(x, y, r), a.colours.light, Art::Around(x, y, r));
}

// Bubbles rising, some filled, some only outlined.
void Bubbles(const Art& a) {
  const int count = 14 + a.random.Below(8);
  for (int k = 0; k < count; ++k) {
    const double r = a.H() * a.random.Range(0.03, 0.2), x = a.X(a.random.Range(0.05, 0.95));
    const double y = a.Y(a.random.Range(0.1, 0.95));
    const Rgba colour = k % 3 == 0 ? a.colours.second : k % 3 == 1 ? a.colours.main : a.colours.light;
    // Outlines come every fourth bubble and colours every third, so each colour gets outlined in
    // turn: k = 3 is second, 7 is main, 11 is light.
    if (k % 4 == 3)
      a.Fill(Ring(x, y, r, r * 0.12), colour, Art::Around(x, y, r));
    else
      a.Fill(Circle(x, y, r), Alpha(colour, 0.7f), Art::Around(x, y, r));
  }
}

// Bold diagonal bands crossed by one ring.
void Bands(const Art& a) {
  const double angle = a.random.Range(25, 60) * kPi / 180 * (a.random.Below(2) ? 1 : -1);
  const double c = std::cos(angle), s = std::sin(angle), width = a.W() * a.random.Range(0.07, 0.11);
  const std::array<Rgba, 3> inks = {a.colours.main, a.colours.second, a.colours.light};
  // Steps of two leave a gap one band wide between neighbours, giving seven bands from -6 to 6
  // widths around the middle.
  for (int k = -6; k <= 6; k += 2) {
    const double offset = k * width;
    a.Fill(
        [=](double x, double y) {
          // The position measured across the bands; subtracting a band's offset and half its width
          // makes the value negative inside that band.
          const double along = (x - a.X(0.5)) * c + (y - a.Y(0.5)) * s;
          return std::abs(along - offset) - width / 2;
        },
        inks[static_cast<std::size_t>((k + 6) / 2 % 3)]);
  }
  const double r = a.H() * 0.3, x = a.X(0.62), y = a.Y(0.48);
  a.Fill(Ring(x, y, r, r * 0.16), a.colours.top, Art::Around(x, y, r * 1.1));
}

// Arcs nested in one another, a rainbow over the ground.
void Rainbow(const Art& a) {
  // The centre sits just above the bottom edge, so the area cuts the rings into arches. The
  // largest radius is about 0.78 of the height and stays below the top.
  const double x = a.X(a.random.Range(0.3, 0.7)), y = a.Y(0.98), width = a.H() * 0.075;
  const std::array<Rgba, 4> inks = {a.colours.main, a.colours.light, a.colours.second, a.colours.deep};
  for (int k = 0; k < 8; ++k) {
    const double r = a.H() * 0.18 + k * width * 1.15;
    a.Fill(Ring(x, y, r, width), inks[static_cast<std::size_t>(k % 4)], Art::Around(x, y, r + width));
  }
}

// Diamonds on a staggered lattice, growing along a diagonal, a few struck in the accent.
void Diamonds(const Art& a) {
  const double cell = a.W() / 8, slope = a.random.Range(0.3, 0.8);
  int row = 0;
  // Rows and columns run up to a cell past the area so that its far edges are filled too; Fill
  // trims the overhang.
  for (double y = a.area.top; y < a.area.bottom + cell; y += cell / 2, ++row)
    for (double x = a.area.left + (row % 2) * cell / 2; x < a.area.right + cell; x += cell) {
      const double u = (x - a.area.left) / a.W(), v = (y - a.area.top) / a.H();
      // The two weights add up to 1, so k stays within 0..1 inside the area, and the clamp handles
      // lattice points beyond it. Mirroring changes only the direction of growth, not the lattice.
      const double k = std::clamp((a.mirrored ? 1 - u : u) * slope + v * (1 - slope), 0.0, 1.0);
      const double half = cell * 0.5 * (0.2 + 0.8 * k);
      const Rgba ink =
          a.random.Below(7) == 0 ? a.colours.main : Mix(a.colours.second, a.colours.light, static_cast<float>(k));
      a.Fill(TurnedBox(x, y, half * 0.55, half * 0.55, 45, 1), ink, Art::Around(x, y, half));
    }
}

// A spiral wound out from the middle.
void Spiral(const Art& a) {
  const double x = a.X(a.random.Range(0.4, 0.6)), y = a.Y(0.5), pitch = a.H() * 0.085;
  const double turn = a.random.Range(0, 2 * kPi);
  a.Glow(x, y, a.H() * 0.6, Alpha(a.colours.second, 0.35f));
  a.Fill(
      [=](double px, double py) {
        const double r = std::hypot(px - x, py - y);
        const double angle = std::atan2(py - y, px - x) + turn;
        // The phase is a whole number along the arm, and one turn shifts it by one, so windings
        // lie one pitch apart. The jump of atan2 also shifts it by exactly one, which the rounding
        // below cancels, so no seam appears.
        const double phase = r / pitch - angle / (2 * kPi);
        const double band = std::abs(phase - std::round(phase)) * pitch;
        // Past half the area's height the value is at least 1, which ends the arm. Inside, the
        // line is 0.44 of the pitch thick.
        return r > a.H() * 0.5 ? 1.0 + r - a.H() * 0.5 : band - pitch * 0.22;
      },
      a.colours.main, Art::Around(x, y, a.H() * 0.52));
  a.Fill(Circle(x, y, pitch * 0.5), a.colours.light, Art::Around(x, y, pitch));
}

using Motif = void (*)(const Art&);
// Both the order and the number of entries feed MotifOf and SchemeOf, so inserting, removing or
// moving a motif changes existing covers.
constexpr std::array<Motif, 13> kMotifs = {Vinyl, Sunset,  Waves, Halftone, Mountains, Meter, Tiles,
                                           Rays,  Bubbles, Bands, Rainbow,  Diamonds,  Spiral};

// --- The cover ---------------------------------------------------------------------------------

std::string Upper(const std::string& text) {
  std::string out = text;
  // Only ASCII letters change; other bytes, such as those of accented letters in UTF-8, pass
  // through untouched.
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The band with the title, the genre above it and the family's small V at the side.
void TitleBand(Picture& p, const Bounds& band, const Palette& colours, const std::string& title,
               const std::string& genre, const TextPainter& font) {
  // Sizes below are fractions of the cover's width, so the layout scales with it.
  const double s = p.Width();
  p.Paint([](double, double) { return -1.0; }, colours.band, band);
  const bool top = band.top <= 0;
  // The rule runs along the edge that faces the motif, inside the band in both positions. The
  // text's middle shifts slightly away from it.
  const double rule = top ? band.bottom - s * 0.006 : band.top;
  p.Paint([](double, double) { return -1.0; }, colours.mark, {0, rule, s, rule + s * 0.006});
  const double left = s * 0.07, room = s * 0.72;
  const double middle = (band.top + band.bottom) / 2 + (top ? -s * 0.005 : s * 0.005);
  double height = s * 0.1;
  // A title too wide for the room is shrunk in proportion: one measuring 0.9 of the cover gets the
  // factor 0.8 and a height of 0.08. It then ends by about 0.79, left of the mark, which starts at
  // 0.845.
  if (font.Width(title, height) > room) height *= room / font.Width(title, height);
  if (!genre.empty()) font.Paint(p, Upper(genre), left, middle - s * 0.045, s * 0.036, colours.mark);
  font.Paint(p, title, left, middle + s * 0.06, height, colours.text);
  const double vx = s * 0.88, vy = middle + s * 0.01, v = s * 0.035;
  p.Paint(Rounded(Polygon(Points{{vx - v, vy - v},
                                 {vx - v * 0.45, vy - v},
                                 {vx, vy + v * 0.2},
                                 {vx + v * 0.45, vy - v},
                                 {vx + v, vy - v},
                                 {vx + v * 0.3, vy + v},
                                 {vx - v * 0.3, vy + v}}),
                  1),
          colours.mark, {vx - v - 3, vy - v - 3, vx + v + 3, vy + v + 3});
}

// The motif and scheme of a cover number. Numbers a whole round of motifs apart share a motif and
// take a scheme two steps on, so they never look alike.
int MotifOf(int number) { return number % static_cast<int>(kMotifs.size()); }
// Number 5 has motif 5 and scheme 1; number 18 has the same motif and scheme 3.
int SchemeOf(int number) { return (MotifOf(number) + 2 * (number / static_cast<int>(kMotifs.size()))) % 4; }

Picture Painted(const std::string& seed, const std::string& title, const std::string& genre, const std::string& accent,
                int number, int size, const TextPainter& font) {
  // All variation comes from this one sequence, in the order palette, band position, mirroring,
  // glow, motif. An extra draw anywhere changes everything drawn after it, and so the existing
  // covers.
  SeededRandom random(seed + ":cover");
  const Palette colours = PaletteOf(HexColor(accent), SchemeOf(number), random);
  const bool bandOnTop = random.Below(3) == 0;
  const double s = size, bandHeight = s * 0.26;
  Picture p(size, size);
  p.Gradient(colours.top, colours.bottom);
  const Bounds band = bandOnTop ? Bounds{0, 0, s, bandHeight} : Bounds{0, s - bandHeight, s, s};
  const Bounds area = bandOnTop ? Bounds{0, bandHeight, s, s} : Bounds{0, 0, s, s - bandHeight};
  const Art art{p, area, colours, random, random.Below(2) == 1};
  art.Glow(art.X(random.Range(0.1, 0.9)), art.Y(random.Range(0.1, 0.9)), s * 0.6, Alpha(colours.light, 0.22f));
  // The number must not be negative, since a negative remainder would turn into a huge index.
  kMotifs[static_cast<std::size_t>(MotifOf(number))](art);
  // The band goes on last, over the finished art.
  TitleBand(p, band, colours, title, genre, font);
  return p;
}

}  // namespace

Picture Cover(const SongPlan& song, int size, const TextPainter& font) {
  // Seeded by the id, so a new title changes the lettering but not the composition.
  return Painted(song.id, song.title, song.genre, song.accent, song.coverStyle, size, font);
}

Picture TrackCover(const OutsideTrack& track, int size, const TextPainter& font) {
  // Here the title is the seed, so changing it also rearranges the picture; motif and scheme still
  // follow coverStyle.
  return Painted(track.title, track.title, track.genre, track.accent, track.coverStyle, size, font);
}

Picture CoverThumbnail(const Picture& cover) { return cover.Scaled(kCoverThumbnail, kCoverThumbnail); }

// The mean absolute difference per colour channel on a scale of 0 to 255, ignoring alpha: black
// against white gives 255, equal pictures 0. Both pictures must be thumbnails of kCoverThumbnail
// on each side.
double CoverDistance(const Picture& a, const Picture& b) {
  double sum = 0;
  for (int y = 0; y < kCoverThumbnail; ++y)
    for (int x = 0; x < kCoverThumbnail; ++x) {
      const Rgba p = a.At(x, y), q = b.At(x, y);
      sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
    }
  return sum * 255.0 / (3.0 * kCoverThumbnail * kCoverThumbnail);
}

Picture ContactSheet(const std::vector<Picture>& covers, int columns) {
  // The first cover sets the cell size for the whole sheet, so the others should match it; a
  // larger one would run into its neighbours. The check for an empty list avoids calling front()
  // on it.
  const int cell = covers.empty() ? 1 : covers.front().Width(), gap = cell / 16;
  // Rounds up to whole rows: 14 covers in 6 columns give 19 / 6 = 3. There must be at least one
  // column.
  const int count = static_cast<int>(covers.size()), rows = (count + columns - 1) / columns;
  Picture sheet(columns * (cell + gap) + gap, rows * (cell + gap) + gap, {0.08f, 0.08f, 0.09f, 1});
  for (int k = 0; k < count; ++k) {
    const int left = gap + (k % columns) * (cell + gap), top = gap + (k / columns) * (cell + gap);
    const Picture& cover = covers[static_cast<std::size_t>(k)];
    for (int y = 0; y < cover.Height(); ++y)
      for (int x = 0; x < cover.Width(); ++x) sheet.Set(left + x, top + y, cover.At(x, y));
  }
  return sheet;
}

}  // namespace tiko::content
