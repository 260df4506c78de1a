#pragma once
// A small vector painter for generated pictures: shapes are signed distance functions (negative
// inside, in pixels), painted with one pixel of anti-aliasing over straight-alpha RGBA. Encodes
// to PNG (stb_image_write) and JPEG (turbojpeg). Row 0 is the top of the picture.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tiko::content {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};

// "#RRGGBB" as a colour.
Rgba HexColor(const std::string& hex);
Rgba Mix(Rgba a, Rgba b, float t);
Rgba Scale(Rgba c, float k);  // r, g and b times k, clamped

using Sdf = std::function<double(double x, double y)>;

struct Bounds {
  double left = 0, top = 0, right = 0, bottom = 0;
};

namespace shape {
Sdf Circle(double cx, double cy, double r);
Sdf Ring(double cx, double cy, double r, double width);
// A ring between two angles (degrees, counter-clockwise from +x with y pointing up on screen),
// with round ends.
Sdf Arc(double cx, double cy, double r, double width, double fromDeg, double toDeg);
Sdf Capsule(double ax, double ay, double bx, double by, double width);
Sdf Box(double left, double top, double right, double bottom, double radius);
// A box of half sizes hw, hh around (cx, cy), turned by deg.
Sdf TurnedBox(double cx, double cy, double hw, double hh, double deg, double radius);
Sdf Polygon(std::vector<std::pair<double, double>> points);
Sdf Union(std::vector<Sdf> parts);
Sdf Cut(const Sdf& from, const Sdf& hole);
Sdf Rounded(const Sdf& inner, double radius);
Sdf Outline(const Sdf& inner, double width);
}  // namespace shape

class Picture {
 public:
  Picture(int width, int height, Rgba fill = {0, 0, 0, 0});

  int Width() const noexcept { return width_; }
  int Height() const noexcept { return height_; }
  Rgba At(int x, int y) const;
  void Set(int x, int y, Rgba c);

  // Top-to-bottom gradient of the whole picture.
  void Gradient(Rgba top, Rgba bottom);
  // Paints colour over the pixels the shape covers, limited to bounds (whole picture by default).
  void Paint(const Sdf& shape, Rgba color, Bounds bounds = {});
  // Soft round glow: colour fading out from the centre to the radius.
  void Glow(double cx, double cy, double radius, Rgba color);

  std::vector<std::uint8_t> Png() const;
  std::vector<std::uint8_t> Jpeg(int quality) const;  // alpha dropped
  Picture Scaled(int width, int height) const;        // box filter

 private:
  int width_;
  int height_;
  std::vector<Rgba> pixels_;
};

}  // namespace tiko::content
