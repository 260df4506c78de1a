/*
 * Draws pictures from distance functions and encodes them as PNG or JPEG. The shape functions
 * return closures that hold copies of their arguments, so shapes can be nested freely and outlive
 * what they were made from. Paint evaluates a shape at pixel centres and turns the distance into
 * coverage, and Over blends the colour in; Glow uses the same blend without a shape. Pixels stay
 * as floats until Bytes converts them for the encoders.
 */
#include "content/Picture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <turbojpeg.h>

#include "base/Errors.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace tiko::content {

Rgba HexColor(const std::string& hex) {
  // Checks the length and the leading # only; digits such as "zz" make std::stoi throw its own
  // exception. "#ff8000" gives 1, about 0.5 and 0, with alpha 1.
  if (hex.size() != 7 || hex[0] != '#') throw ArgumentError("colour is not #RRGGBB: " + hex);
  auto channel = [&](std::size_t at) { return static_cast<float>(std::stoi(hex.substr(at, 2), nullptr, 16)) / 255.0f; };
  return {channel(1), channel(3), channel(5), 1};
}

// Alpha is mixed like the colours. t is not clamped, so values outside 0 to 1 go beyond a or b.
Rgba Mix(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba Scale(Rgba c, float k) {
  return {std::clamp(c.r * k, 0.0f, 1.0f), std::clamp(c.g * k, 0.0f, 1.0f), std::clamp(c.b * k, 0.0f, 1.0f), c.a};
}

namespace shape {

Sdf Circle(double cx, double cy, double r) {
  return [=](double x, double y) { return std::hypot(x - cx, y - cy) - r; };
}

// The band reaches half the width to either side of r: with r 10 and width 4, a point 11 from the
// centre gives 1 - 2 = -1, which is inside.
Sdf Ring(double cx, double cy, double r, double width) {
  return [=](double x, double y) { return std::abs(std::hypot(x - cx, y - cy) - r) - width / 2; };
}

Sdf Arc(double cx, double cy, double r, double width, double fromDeg, double toDeg) {
  const double from = fromDeg * std::numbers::pi / 180, to = toDeg * std::numbers::pi / 180;
  // The sine is subtracted because rows grow downwards while the angles count upwards.
  const double ax = cx + r * std::cos(from), ay = cy - r * std::sin(from);
  const double bx = cx + r * std::cos(to), by = cy - r * std::sin(to);
  return [=](double x, double y) {
    // atan2 returns -180 to 180 degrees, and the loop adds full turns until the angle reaches
    // from. For an arc from 300 to 420 degrees, a point at 30 becomes 390 and counts as inside.
    // Angles are only ever raised, so fromDeg should not lie below -180.
    double angle = std::atan2(cy - y, x - cx);
    while (angle < from) angle += 2 * std::numbers::pi;
    if (angle <= to) return std::abs(std::hypot(x - cx, y - cy) - r) - width / 2;
    // Outside the angles, the distance to the nearer end point makes the round ends.
    return std::min(std::hypot(x - ax, y - ay), std::hypot(x - bx, y - by)) - width / 2;
  };
}

Sdf Capsule(double ax, double ay, double bx, double by, double width) {
  return [=](double x, double y) {
    const double px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const double length = dx * dx + dy * dy;
    // The nearest place on the segment, as a fraction of its length: from (0,0) to (10,0), the
    // point (15,0) gives 1.5, clamped to 1, and so lies 5 from the line. Equal end points give 0,
    // and the shape is a circle.
    const double h = length > 0 ? std::clamp((px * dx + py * dy) / length, 0.0, 1.0) : 0.0;
    return std::hypot(px - dx * h, py - dy * h) - width / 2;
  };
}

Sdf TurnedBox(double cx, double cy, double hw, double hh, double deg, double radius) {
  const double c = std::cos(deg * std::numbers::pi / 180), s = std::sin(deg * std::numbers::pi / 180);
  return [=](double x, double y) {
    // Turns the point into the box's own axes and folds it into one quarter. The half sizes shrink
    // by the radius, which is subtracted again at the end, so rounding the corners keeps the outer
    // size.
    const double lx = std::abs((x - cx) * c + (y - cy) * s) - (hw - radius);
    const double ly = std::abs(-(x - cx) * s + (y - cy) * c) - (hh - radius);
    // Outside, the positive parts give the distance to the corner or side: 3 and 4 make 5. Inside,
    // both are negative and the larger one is the nearest side.
    return std::hypot(std::max(lx, 0.0), std::max(ly, 0.0)) + std::min(std::max(lx, ly), 0.0) - radius;
  };
}

Sdf Box(double left, double top, double right, double bottom, double radius) {
  return TurnedBox((left + right) / 2, (top + bottom) / 2, (right - left) / 2, (bottom - top) / 2, 0, radius);
}

Sdf Polygon(std::vector<std::pair<double, double>> points) {
  return [points = std::move(points)](double x, double y) {
    double d = 1e30;
    bool inside = false;
    // j trails i and begins at the last point, which closes the outline. An empty list skips the
    // loop and leaves a distance of 1e30, so nothing is covered.
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      const auto [xi, yi] = points[i];
      const auto [xj, yj] = points[j];
      const double ex = xj - xi, ey = yj - yi, wx = x - xi, wy = y - yi;
      // The divisor is the squared edge length, so neighbouring points must differ.
      const double h = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0, 1.0);
      d = std::min(d, std::hypot(wx - ex * h, wy - ey * h));
      // Counts the edges to the right of the point; an odd number means inside, for either
      // direction of the outline. A level edge fails the first test, so yj - yi is never 0 in the
      // division.
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside ? -d : d;
  };
}

Sdf Union(std::vector<Sdf> parts) {
  return [parts = std::move(parts)](double x, double y) {
    // An empty union keeps this value and covers nothing.
    double d = 1e30;
    for (const auto& part : parts) d = std::min(d, part(x, y));
    return d;
  };
}

Sdf Cut(const Sdf& from, const Sdf& hole) {
  // Negating the hole turns its inside into outside, and the maximum keeps only points that are in
  // from and not in hole.
  return [=](double x, double y) { return std::max(from(x, y), -hole(x, y)); };
}

Sdf Rounded(const Sdf& inner, double radius) {
  // Moves the edge outwards by the radius, so the shape grows as its corners become round.
  return [=](double x, double y) { return inner(x, y) - radius; };
}

Sdf Outline(const Sdf& inner, double width) {
  // The line is centred on the shape's edge, half of its width on each side.
  return [=](double x, double y) { return std::abs(inner(x, y)) - width / 2; };
}

}  // namespace shape

Picture::Picture(int width, int height, Rgba fill)
    : width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

Rgba Picture::At(int x, int y) const {
  // Pixels lie row by row. Neither At nor Set checks its range, so callers must stay inside the
  // picture.
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}
void Picture::Set(int x, int y, Rgba c) {
  pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = c;
}

void Picture::Gradient(Rgba top, Rgba bottom) {
  for (int y = 0; y < height_; ++y) {
    // The last row gets exactly the bottom colour; the maximum avoids dividing by 0 in a picture
    // one row high.
    const Rgba c = Mix(top, bottom, static_cast<float>(y) / static_cast<float>(std::max(1, height_ - 1)));
    for (int x = 0; x < width_; ++x) Set(x, y, c);
  }
}

namespace {

// Source-over in straight alpha.
Rgba Over(Rgba dst, Rgba src, float coverage) {
  const float a = src.a * coverage;
  const float out = a + dst.a * (1 - a);
  // Two fully transparent colours have no colour to recover, and the division below would be by 0.
  if (out <= 0) return {0, 0, 0, 0};
  // Weights each colour by its share of the alpha, then divides by the total: opaque white at half
  // coverage over opaque black gives 0.5 with alpha 1.
  auto channel = [&](float s, float d) { return (s * a + d * dst.a * (1 - a)) / out; };
  return {channel(src.r, dst.r), channel(src.g, dst.g), channel(src.b, dst.b), out};
}

}  // namespace

void Picture::Paint(const Sdf& shape, Rgba color, Bounds bounds) {
  // Bounds without a positive width mean the whole picture; the height is not looked at here.
  if (bounds.right <= bounds.left) bounds = {0, 0, static_cast<double>(width_), static_cast<double>(height_)};
  const int x0 = std::max(0, static_cast<int>(std::floor(bounds.left)));
  const int y0 = std::max(0, static_cast<int>(std::floor(bounds.top)));
  const int x1 = std::min(width_, static_cast<int>(std::ceil(bounds.right)));
  const int y1 = std::min(height_, static_cast<int>(std::ceil(bounds.bottom)));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const double d = shape(x + 0.5, y + 0.5);
      // A pixel centre half a pixel inside the edge is fully covered, one on the edge is half
      // covered, and one half a pixel outside is untouched.
      const float coverage = static_cast<float>(std::clamp(0.5 - d, 0.0, 1.0));
      if (coverage > 0) Set(x, y, Over(At(x, y), color, coverage));
    }
}

void Picture::Glow(double cx, double cy, double radius, Rgba color) {
  const int x0 = std::max(0, static_cast<int>(cx - radius)), x1 = std::min(width_, static_cast<int>(cx + radius) + 1);
  const int y0 = std::max(0, static_cast<int>(cy - radius)), y1 = std::min(height_, static_cast<int>(cy + radius) + 1);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / radius;
      if (d >= 1) continue;
      // Falls with the square: halfway to the radius the colour has a quarter of its own alpha.
      const float k = static_cast<float>((1 - d) * (1 - d));
      Set(x, y, Over(At(x, y), color, k));
    }
}

namespace {

// Rounds each channel to 0 to 255, so 0.5 becomes 128. With three channels alpha is left out
// without blending, and a transparent pixel keeps its stored colour.
std::vector<std::uint8_t> Bytes(const std::vector<Rgba>& pixels, int channels) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(pixels.size() * static_cast<std::size_t>(channels));
  auto q = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  for (const Rgba& p : pixels) {
    bytes.push_back(q(p.r));
    bytes.push_back(q(p.g));
    bytes.push_back(q(p.b));
    if (channels == 4) bytes.push_back(q(p.a));
  }
  return bytes;
}

// Callback for stb_image_write. It appends, so the encoder may hand over its output in several
// pieces.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<std::uint8_t> Picture::Png() const {
  const std::vector<std::uint8_t> raw = Bytes(pixels_, 4);
  std::vector<std::uint8_t> out;
  if (!stbi_write_png_to_func(AppendBytes, &out, width_, height_, 4, raw.data(), width_ * 4))
    throw InvalidOperation("PNG encoding failed");
  return out;
}

std::vector<std::uint8_t> Picture::Jpeg(int quality) const {
  const std::vector<std::uint8_t> raw = Bytes(pixels_, 3);
  tjhandle handle = tjInitCompress();
  if (!handle) throw InvalidOperation("JPEG encoder could not start");
  // A null buffer lets turbojpeg allocate the output itself, which is why tjFree has to release
  // it.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const int result = tjCompress2(handle, raw.data(), width_, width_ * 3, height_, TJPF_RGB, &buffer, &size, TJSAMP_420,
                                 quality, TJFLAG_ACCURATEDCT);
  std::vector<std::uint8_t> out;
  // Copied before the buffer is freed. A failed result is reported only after both releases, so
  // that path leaves nothing behind.
  if (result == 0) out.assign(buffer, buffer + size);
  tjFree(buffer);
  tjDestroy(handle);
  if (result != 0) throw InvalidOperation("JPEG encoding failed");
  return out;
}

Picture Picture::Scaled(int width, int height) const {
  Picture out(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The source columns under one target pixel: from 10 wide to 4, x = 1 covers columns 2 to 4.
      // When enlarging, the range could be empty, so at least one column is taken.
      const int sx0 = x * width_ / width, sx1 = std::max(sx0 + 1, (x + 1) * width_ / width);
      const int sy0 = y * height_ / height, sy1 = std::max(sy0 + 1, (y + 1) * height_ / height);
      Rgba sum{0, 0, 0, 0};
      for (int sy = sy0; sy < sy1; ++sy)
        for (int sx = sx0; sx < sx1; ++sx) {
          const Rgba p = At(sx, sy);
          // Colours are weighted by alpha so that transparent pixels do not tint the result.
          sum = {sum.r + p.r * p.a, sum.g + p.g * p.a, sum.b + p.b * p.a, sum.a + p.a};
        }
      const float n = static_cast<float>((sx1 - sx0) * (sy1 - sy0));
      // Colour is divided by the summed alpha, but alpha by the pixel count: one opaque red and
      // one clear pixel give pure red at alpha 0.5.
      out.Set(x, y, sum.a > 0 ? Rgba{sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / n} : Rgba{0, 0, 0, 0});
    }
  return out;
}

}  // namespace tiko::content
