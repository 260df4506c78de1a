#include "content/Artwork.h"

#include <cmath>
#include <numbers>

#include "content/SeededRandom.h"

namespace tiko::content {
namespace {

using namespace shape;
using Points = std::vector<std::pair<double, double>>;

constexpr double kCell = 128;

// Every icon is drawn in a 128 x 128 cell with y pointing down.
Sdf Speaker() {
  return Union({Box(20, 48, 44, 80, 3), Rounded(Polygon(Points{{40, 50}, {70, 26}, {70, 102}, {40, 78}}), 2)});
}

Sdf Shackle(double cx, double cy, double halfWidth, double leftLeg, double rightLeg) {
  return Union({Arc(cx, cy, halfWidth, 12, 0, 180), Capsule(cx - halfWidth, cy, cx - halfWidth, cy + leftLeg, 12),
                Capsule(cx + halfWidth, cy, cx + halfWidth, cy + rightLeg, 12)});
}

Sdf LockBody() { return Cut(Box(26, 58, 102, 108, 10), Union({Circle(64, 78, 8), Box(60, 80, 68, 96, 2)})); }

Sdf Gear() {
  std::vector<Sdf> parts{Circle(64, 64, 34)};
  for (int k = 0; k < 8; ++k) {
    const double a = k * 45.0;
    const double r = a * std::numbers::pi / 180;
    parts.push_back(TurnedBox(64 + 40 * std::cos(r), 64 + 40 * std::sin(r), 10, 9, a, 3));
  }
  return Cut(Union(parts), Circle(64, 64, 14));
}

Sdf Icon(const std::string& symbol) {
  if (symbol == "play") return Rounded(Polygon(Points{{44, 30}, {44, 98}, {100, 64}}), 5);
  if (symbol == "pause") return Union({Box(34, 28, 56, 100, 6), Box(72, 28, 94, 100, 6)});
  if (symbol == "back") return Union({Capsule(78, 28, 42, 64, 16), Capsule(42, 64, 78, 100, 16)});
  if (symbol == "next") return Union({Capsule(50, 28, 86, 64, 16), Capsule(86, 64, 50, 100, 16)});
  if (symbol == "info") return Union({Ring(64, 64, 46, 10), Circle(64, 40, 7.5), Capsule(64, 58, 64, 90, 13)});
  if (symbol == "radio")
    return Union({Cut(Box(16, 46, 112, 106, 10),
                      Union({Ring(46, 76, 15, 6), Capsule(72, 66, 96, 66, 6), Capsule(72, 86, 96, 86, 6)})),
                  Circle(46, 76, 6), Capsule(34, 44, 92, 20, 8)});
  if (symbol == "audio") return Union({Speaker(), Arc(70, 64, 20, 9, -50, 50), Arc(70, 64, 36, 9, -50, 50)});
  if (symbol == "muted") return Union({Speaker(), Capsule(82, 48, 108, 80, 10), Capsule(108, 48, 82, 80, 10)});
  if (symbol == "library")
    return Union({Box(18, 24, 40, 100, 4), Box(46, 34, 68, 100, 4), TurnedBox(90, 64, 11, 37, -16, 4),
                  Capsule(14, 108, 114, 108, 8)});
  if (symbol == "progress") return Union({Box(18, 78, 40, 106, 4), Box(53, 54, 75, 106, 4), Box(88, 26, 110, 106, 4)});
  if (symbol == "settings") return Gear();
  if (symbol == "heart")
    return Rounded(Union({Circle(45, 50, 24), Circle(83, 50, 24), Polygon(Points{{23, 58}, {105, 58}, {64, 104}})}), 2);
  if (symbol == "lock") return Union({LockBody(), Shackle(64, 50, 24, 12, 12)});
  if (symbol == "unlock") return Union({LockBody(), Shackle(88, 38, 22, 4, 22)});
  if (symbol == "check") return Union({Capsule(24, 66, 52, 94, 16), Capsule(52, 94, 106, 34, 16)});
  if (symbol == "external")
    return Union({Cut(Outline(Box(20, 36, 92, 108, 10), 10), Box(56, 20, 110, 72, 0)), Capsule(58, 70, 100, 28, 10),
                  Rounded(Polygon(Points{{74, 22}, {106, 22}, {106, 54}}), 3)});
  if (symbol == "medal-dot")
    return Union({Rounded(Polygon(Points{{34, 14}, {54, 14}, {70, 52}, {52, 56}}), 2),
                  Rounded(Polygon(Points{{94, 14}, {74, 14}, {58, 52}, {76, 56}}), 2),
                  Cut(Circle(64, 82, 30), Ring(64, 82, 20, 4))});
  if (symbol == "download")
    return Union({Capsule(64, 18, 64, 70, 14), Rounded(Polygon(Points{{36, 56}, {92, 56}, {64, 88}}), 3),
                  Capsule(22, 86, 22, 106, 10), Capsule(22, 106, 106, 106, 10), Capsule(106, 106, 106, 86, 10)});
  // share
  return Union({Circle(92, 30, 15), Circle(36, 64, 15), Circle(92, 98, 15), Capsule(36, 64, 92, 30, 8),
                Capsule(36, 64, 92, 98, 8)});
}

}  // namespace

const std::vector<std::string>& GlyphSymbols() {
  static const std::vector<std::string> symbols = {
      "play",     "pause", "back", "next",   "info",  "radio",    "audio",     "muted",    "library", "progress",
      "settings", "heart", "lock", "unlock", "check", "external", "medal-dot", "download", "share"};
  return symbols;
}

Picture GlyphAtlas() {
  Picture atlas(512, 640);
  const auto& symbols = GlyphSymbols();
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    const double left = static_cast<double>(i % 4) * kCell;
    const double top = static_cast<double>(i / 4) * kCell;
    const Sdf icon = Icon(symbols[i]);
    atlas.Paint([&](double x, double y) { return icon(x - left, y - top); }, {1, 1, 1, 1},
                {left + 1, top + 1, left + kCell - 1, top + kCell - 1});
  }
  return atlas;
}

namespace {

void CoverShapes(Picture& p, Rgba accent, int style, SeededRandom& random) {
  const double s = p.Width();
  const Rgba light = Mix(accent, {1, 0.97, 0.9, 1}, 0.55f);
  const Rgba deep = Scale(accent, 0.35f);
  switch (style) {
    case 0:  // a record of rings with a glow behind
      p.Glow(s * 0.5, s * 0.55, s * 0.55, {light.r, light.g, light.b, 0.45f});
      for (int k = 0; k < 9; ++k)
        p.Paint(Ring(s * 0.5, s * 0.55, s * (0.08 + 0.04 * k), s * 0.006),
                {light.r, light.g, light.b, 0.25f + 0.05f * static_cast<float>(k % 3)});
      p.Paint(Circle(s * 0.5, s * 0.55, s * 0.07), accent);
      p.Paint(Circle(s * 0.5, s * 0.55, s * 0.015), deep);
      break;
    case 1:  // a sun over diagonal stripes
      p.Paint(Circle(s * 0.62, s * 0.38, s * 0.2), light);
      for (int k = 0; k < 7; ++k) {
        const double y = s * (0.55 + 0.08 * k);
        p.Paint(Capsule(-s * 0.1, y + s * 0.2, s * 1.1, y - s * 0.25, s * 0.035),
                {accent.r, accent.g, accent.b, 0.5f + 0.07f * static_cast<float>(k)});
      }
      break;
    case 2:  // waves
      for (int k = 0; k < 8; ++k) {
        const double base = s * (0.3 + 0.08 * k), amp = s * (0.03 + 0.01 * k), phase = random.Range(0, 6.28);
        p.Paint(
            [=](double x, double y) { return std::abs(y - (base + amp * std::sin(x / s * 9.0 + phase))) - s * 0.012; },
            {light.r, light.g, light.b, 0.35f + 0.08f * static_cast<float>(k % 4)});
      }
      break;
    default:  // a field of dots
      for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 9; ++col) {
          const double r = s * random.Range(0.008, 0.035);
          p.Paint(Circle(s * (0.1 + 0.1 * col), s * (0.1 + 0.1 * row), r),
                  Mix(accent, light, static_cast<float>(random.Unit())));
        }
      p.Paint(Ring(s * 0.5, s * 0.5, s * 0.3, s * 0.02), light);
      break;
  }
}

Picture Painted(const std::string& seed, const std::string& title, const std::string& accentHex, int style, int size,
                const TextPainter& font) {
  const Rgba accent = HexColor(accentHex);
  Picture p(size, size);
  p.Gradient(Scale(accent, 0.22f), Scale(accent, 0.62f));
  SeededRandom random(seed + ":cover");
  p.Glow(size * random.Range(0.1, 0.9), size * random.Range(0.1, 0.5), size * 0.6,
         {accent.r, accent.g, accent.b, 0.35f});
  CoverShapes(p, accent, style, random);
  // A frame line and a corner mark give every cover the same family look.
  p.Paint(Outline(Box(size * 0.04, size * 0.04, size * 0.96, size * 0.96, size * 0.03), size * 0.004),
          {1, 0.95, 0.85, 0.35f});
  p.Paint(
      Rounded(Polygon(Points{{size * 0.82, size * 0.09}, {size * 0.87, size * 0.15}, {size * 0.92, size * 0.09}}), 1),
      {1, 0.92f, 0.75f, 0.8f});
  // The title sits on a soft shade at the bottom, shrunk to fit the frame.
  for (int y = static_cast<int>(size * 0.7); y < size; ++y) {
    const float k = static_cast<float>(y - size * 0.7) / static_cast<float>(size * 0.3);
    p.Paint([](double, double) { return -1.0; }, {0, 0, 0, 0.35f * k},
            {0, static_cast<double>(y), static_cast<double>(size), static_cast<double>(y + 1)});
  }
  double height = size * 0.1;
  const double room = size * 0.84;
  const double width = font.Width(title, height);
  if (width > room) height *= room / width;
  font.Paint(p, title, size * 0.08, size * 0.88, height, {1, 0.96f, 0.88f, 1});
  return p;
}

}  // namespace

Picture Cover(const SongPlan& song, int size, const TextPainter& font) {
  return Painted(song.id, song.title, song.accent, song.coverStyle, size, font);
}

Picture TrackCover(const std::string& title, const std::string& accent, int size, const TextPainter& font) {
  return Painted(title, title, accent, static_cast<int>(SeedOf(title) % 4), size, font);
}

Picture Studio(int width, int height, const std::string& seed) {
  Picture p(width, height);
  p.Gradient({0.09f, 0.065f, 0.05f, 1}, {0.035f, 0.03f, 0.028f, 1});
  SeededRandom random(seed);
  const double w = width, h = height;
  // Warm spots above, a floor line and a few soft reflections.
  for (int k = 0; k < 5; ++k)
    p.Glow(w * (0.1 + 0.2 * k + random.Range(-0.05, 0.05)), h * random.Range(0.05, 0.25),
           std::min(w, h) * random.Range(0.25, 0.45), {0.95f, 0.62f, 0.3f, 0.22f});
  p.Glow(w * 0.5, h * 0.72, std::max(w, h) * 0.5, {0.6f, 0.36f, 0.18f, 0.18f});
  p.Paint(Capsule(0, h * 0.74, w, h * 0.74, 2), {0.9f, 0.7f, 0.45f, 0.25f});
  for (int k = 0; k < 12; ++k) {
    const double x = w * (k + 0.5) / 12;
    p.Paint(Capsule(x, h * 0.74, w * 0.5 + (x - w * 0.5) * 2.2, h, 1.5), {0.9f, 0.7f, 0.45f, 0.08f});
  }
  return p;
}

Picture AdaptiveIcon() {
  Picture p(1024, 1024);
  const Points v = {{250, 262}, {400, 262}, {512, 600}, {624, 262}, {774, 262}, {580, 770}, {444, 770}};
  const Sdf shape = Rounded(Polygon(v), 10);
  for (int y = 0; y < 1024; ++y) {
    const float t = static_cast<float>(y - 262) / 508.0f;
    const Rgba gold = Mix({1.0f, 0.88f, 0.52f, 1}, {0.84f, 0.52f, 0.14f, 1}, std::clamp(t, 0.0f, 1.0f));
    p.Paint(shape, gold, {200, static_cast<double>(y), 824, static_cast<double>(y + 1)});
  }
  return p;
}

}  // namespace tiko::content
