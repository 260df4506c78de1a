/*
 * Paints a grooved ring and a narrow upright seam, the latter also as a wide glow, and saves them
 * as three pictures. Both painters take their radii as shares of the picture size, so the seam
 * spans the ring from label to rim although the files differ in resolution. Pixels outside the
 * shapes are left as the new picture has them.
 */
#include "content/RecordArt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>

#include "content/Parallel.h"

namespace tiko::content {
namespace {

// Shares of the picture's width: at 1024 pixels the ring runs from about 315 to 492 pixels from
// the centre.
constexpr double kDisc = 0.4808;
constexpr double kLabel = 0.307712;

double Clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

// One pixel of soft edge at each border of the band between two radii (in pixels).
double Band(double d, double inner, double outer) { return Clamp01(d - inner + 0.5) * Clamp01(outer - d + 0.5); }

}  // namespace

Picture RecordDisc(int size) {
  Picture picture(size, size);
  const double c = size / 2.0, outer = kDisc * size, inner = kLabel * size;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      double dx = x + 0.5 - c, dy = y + 0.5 - c, d = std::hypot(dx, dy);
      double alpha = Band(d, inner, outer);
      if (alpha <= 0) continue;
      // 0 at the label edge and 1 at the outer edge.
      double t = (d - inner) / (outer - inner);
      // The wave depends on pixels, not on the size: one groove every 2.2 pixels or so at any
      // resolution.
      double groove = 0.5 + 0.5 * std::sin(d * std::numbers::pi * 0.9);
      double angle = std::atan2(dy, dx);
      // Taking the absolute cosine gives two opposite streaks, and the high power keeps them
      // narrow.
      double sheen = std::pow(std::abs(std::cos(angle - 0.6)), 24) * 0.07;
      double rim = std::exp(-std::pow((t - 0.97) / 0.02, 2)) * 0.05 + std::exp(-std::pow(t / 0.03, 2)) * 0.04;
      double light = 0.045 + 0.018 * groove + sheen + rim;
      picture.Set(x, y,
                  {static_cast<float>(light * 1.05), static_cast<float>(light * 0.95), static_cast<float>(light * 0.85),
                   static_cast<float>(alpha)});
    }
  return picture;
}

Picture RecordSeam(int size, bool glow) {
  Picture picture(size, size);
  const double c = size / 2.0, outer = kDisc * size, inner = kLabel * size;
  const double spread = glow ? size * 0.014 : size * 0.0022;
  // The seam lies above the centre only, so the lower half needs no visit.
  for (int y = 0; y < size / 2; ++y)
    for (int x = 0; x < size; ++x) {
      double dx = x + 0.5 - c, up = c - (y + 0.5);
      // Measured straight up rather than along the radius, so the ends are level.
      double along = Band(up, inner, outer);
      if (along <= 0) continue;
      double alpha = along * std::exp(-std::pow(dx / spread, 2)) * (glow ? 0.55 : 1.0);
      // Less than half a step of an eight-bit alpha, too faint to show.
      if (alpha < 1.0 / 512) continue;
      Rgba colour = glow ? Rgba{1.0f, 0.7f, 0.32f, 0} : Rgba{0.98f, 0.85f, 0.55f, 0};
      colour.a = static_cast<float>(alpha);
      picture.Set(x, y, colour);
    }
  return picture;
}

void WriteRecordArt(ContentFolder& assets) {
  // Each job writes a path of its own, so their order doesn't matter.
  ParallelFor(3, [&](int job) {
    if (job == 0) assets.Write("Tiko/Platte/Scheibe.png", std::span<const std::uint8_t>(RecordDisc(1024).Png()));
    if (job == 1) assets.Write("Tiko/Platte/Naht.png", std::span<const std::uint8_t>(RecordSeam(512, false).Png()));
    if (job == 2) assets.Write("Tiko/Platte/NahtGlow.png", std::span<const std::uint8_t>(RecordSeam(512, true).Png()));
  });
}

}  // namespace tiko::content
