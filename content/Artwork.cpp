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
  // The V as drawn, scaled about its middle so that its outer corners, rounding included, stay
  // clear of the circle the launchers' masks keep.
  const Points drawn = {{250, 262}, {400, 262}, {512, 600}, {624, 262}, {774, 262}, {580, 770}, {444, 770}};
  constexpr double kScale = 0.82, kMiddleY = 516;
  Points v;
  for (const auto& [x, y] : drawn) v.push_back({512 + (x - 512) * kScale, kMiddleY + (y - kMiddleY) * kScale});
  const double top = v.front().second, bottom = v.back().second;
  const Sdf shape = Rounded(Polygon(v), 10);
  for (int y = 0; y < 1024; ++y) {
    const float t = static_cast<float>((y - top) / (bottom - top));
    const Rgba gold = Mix({1.0f, 0.88f, 0.52f, 1}, {0.84f, 0.52f, 0.14f, 1}, std::clamp(t, 0.0f, 1.0f));
    p.Paint(shape, gold, {200, static_cast<double>(y), 824, static_cast<double>(y + 1)});
  }
  return p;
}

Picture GoldenFist() {
  Picture p(kFistSize, kFistSize);
  auto grey = [](float v) { return Rgba{v, v, v, 1}; };
  // Seen from the front, knuckles up: forearm, the back of the hand, four curled fingers side by
  // side, the thumb folded across them. Seams are a darker grey so the shape reads once tinted.
  const Sdf forearm = Box(204, 380, 324, 492, 26);
  const Sdf hand = Box(152, 196, 372, 408, 56);
  std::vector<Sdf> fingers;
  for (int k = 0; k < 4; ++k) {
    const double left = 152 + 55 * k, lift = k == 1 || k == 2 ? 0 : 14;
    fingers.push_back(Box(left, 120 + lift, left + 55, 272, 27));
  }
  const Sdf thumb = Capsule(166, 318, 306, 280, 62);
  p.Paint(Outline(forearm, 5), grey(0.62f));
  p.Paint(forearm, grey(0.74f));
  p.Paint(Outline(hand, 5), grey(0.62f));
  p.Paint(hand, grey(0.82f));
  for (const Sdf& finger : fingers) {
    p.Paint(Outline(finger, 5), grey(0.6f));
    p.Paint(finger, grey(0.9f));
  }
  // Knuckle light: a soft bright cap on each finger's top.
  for (int k = 0; k < 4; ++k) {
    const double cx = 179.5 + 55 * k, top = k == 1 || k == 2 ? 120 : 134;
    p.Paint(Box(cx - 15, top + 14, cx + 15, top + 40, 13), grey(0.97f));
  }
  p.Paint(Outline(thumb, 5), grey(0.6f));
  p.Paint(thumb, grey(0.94f));
  p.Paint(Capsule(196, 304, 286, 284, 14), grey(0.99f));
  return p;
}

}  // namespace tiko::content
