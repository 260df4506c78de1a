#include "content/AwardModels.h"

#include <cmath>
#include <numbers>
#include <span>
#include <string>

namespace tiko::content {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kCoinSegments = 64;
constexpr float kCoinDepth = 0.16f, kRimDepth = 0.05f, kRimWidth = 0.09f, kVDepth = 0.07f;

// One flat face of four corners (counter-clockwise seen from outside) with uvs over the face.
void Quad(ModelPrimitive& into, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 outward) {
  std::uint32_t i0 = into.Vertex(a, outward, {0, 0}), i1 = into.Vertex(b, outward, {1, 0}),
                i2 = into.Vertex(c, outward, {1, 1}), i3 = into.Vertex(d, outward, {0, 1});
  into.Triangle(i0, i1, i2, outward);
  into.Triangle(i0, i2, i3, outward);
}

// An axis-aligned box around the origin of its part.
ModelPrimitive Block(Vec3 half) {
  ModelPrimitive p;
  const float x = half.x, y = half.y, z = half.z;
  Quad(p, {-x, -y, -z}, {x, -y, -z}, {x, y, -z}, {-x, y, -z}, {0, 0, -1});
  Quad(p, {x, -y, z}, {-x, -y, z}, {-x, y, z}, {x, y, z}, {0, 0, 1});
  Quad(p, {-x, -y, z}, {-x, -y, -z}, {-x, y, -z}, {-x, y, z}, {-1, 0, 0});
  Quad(p, {x, -y, -z}, {x, -y, z}, {x, y, z}, {x, y, -z}, {1, 0, 0});
  Quad(p, {-x, y, -z}, {x, y, -z}, {x, y, z}, {-x, y, z}, {0, 1, 0});
  Quad(p, {-x, -y, z}, {x, -y, z}, {x, -y, -z}, {-x, -y, -z}, {0, -1, 0});
  return p;
}

// A tangent along the face's own u direction: x projected off the normal (y where x is the normal).
void AddTangents(ModelPrimitive& p) {
  p.tangents.clear();
  for (const Vec3& n : p.normals) {
    Vec3 axis = std::fabs(n.x) > 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    Vec3 t = Normalized(axis - n * Dot(axis, n));
    p.tangents.push_back({t.x, t.y, t.z, 1});
  }
}

// A ring of the coin between radii at depth z facing -z (the front), uv from the disc's plan.
void FrontRing(ModelPrimitive& p, float inner, float outer, float z) {
  for (int k = 0; k < kCoinSegments; ++k) {
    float a = 2 * kPi * static_cast<float>(k) / kCoinSegments, b = 2 * kPi * static_cast<float>(k + 1) / kCoinSegments;
    auto at = [&](float r, float angle) { return Vec3{r * std::cos(angle), r * std::sin(angle), z}; };
    auto uv = [](Vec3 v) { return Uv{0.5f + v.x / (2 * kMedallionRadius), 0.5f + v.y / (2 * kMedallionRadius)}; };
    Vec3 c0 = at(inner, a), c1 = at(outer, a), c2 = at(outer, b), c3 = at(inner, b);
    std::uint32_t i0 = p.Vertex(c0, {0, 0, -1}, uv(c0)), i1 = p.Vertex(c1, {0, 0, -1}, uv(c1)),
                  i2 = p.Vertex(c2, {0, 0, -1}, uv(c2)), i3 = p.Vertex(c3, {0, 0, -1}, uv(c3));
    p.Triangle(i0, i1, i2, {0, 0, -1});
    p.Triangle(i0, i2, i3, {0, 0, -1});
  }
}

// The cylinder wall at radius r between depths z0 and z1, facing outward (or inward).
void Wall(ModelPrimitive& p, float r, float z0, float z1, bool inward) {
  for (int k = 0; k < kCoinSegments; ++k) {
    float a = 2 * kPi * static_cast<float>(k) / kCoinSegments, b = 2 * kPi * static_cast<float>(k + 1) / kCoinSegments;
    Vec3 na{std::cos(a), std::sin(a), 0}, nb{std::cos(b), std::sin(b), 0};
    Vec3 out = Normalized(na + nb) * (inward ? -1.0f : 1.0f);
    Quad(p, na * r + Vec3{0, 0, z0}, nb * r + Vec3{0, 0, z0}, nb * r + Vec3{0, 0, z1}, na * r + Vec3{0, 0, z1}, out);
  }
}

// The raised V: two slanted bars from the top corners to the point, extruded toward the viewer.
void RaisedV(ModelPrimitive& p, float z) {
  const float top = 0.5f, bottom = -0.5f, outerX = 0.52f, bar = 0.2f;
  auto bar3 = [&](float sign) {
    Vec3 a{sign * outerX, top, z}, b{sign * (outerX - bar), top, z}, c{0, bottom + 0.16f, z}, d{0, bottom, z};
    Vec3 lift{0, 0, -kVDepth};
    Quad(p, a + lift, b + lift, c + lift, d + lift, {0, 0, -1});
    Vec3 edges[4] = {a, b, c, d};
    for (int e = 0; e < 4; ++e) {
      Vec3 u = edges[e], v = edges[(e + 1) % 4];
      Vec3 side = Normalized(Cross(v - u, Vec3{0, 0, 1}));
      Quad(p, u, v, v + lift, u + lift, side * sign);
    }
  };
  bar3(1);
  bar3(-1);
}

}  // namespace

StageModel ZelmFistModel() {
  StageModel model;
  model.materials.push_back({"Fist metal", {0.82f, 0.53f, 0.21f, 1}, 1, 0.35f});
  model.AddPart("Fist plinth", {0, -0.82f, 0}, {Block({0.62f, 0.18f, 0.4f})});
  model.AddPart("Fist forearm", {0, -0.38f, 0.06f}, {Block({0.24f, 0.27f, 0.22f})});
  model.AddPart("Fist knuckles", {0, 0.17f, 0.06f}, {Block({0.5f, 0.29f, 0.28f})});
  // Seen from the front (-z, towards the player after the studio's 180° turn): four curled
  // fingers rise as a row of knuckles above the hand, the middle two a little higher, and the
  // thumb folds across them, its tip standing out at the side.
  for (int finger = 0; finger < 4; ++finger) {
    const float x = -0.375f + 0.25f * static_cast<float>(finger);
    const float lift = finger == 1 || finger == 2 ? 0.04f : 0;
    model.AddPart("Fist finger " + std::to_string(finger), {x, 0.5f + lift, -0.04f}, {Block({0.115f, 0.2f, 0.2f})});
  }
  model.AddPart("Fist thumb", {-0.16f, 0.2f, -0.3f}, {Block({0.42f, 0.1f, 0.08f})});
  // The emblem plaque sits on the plinth's front, below the hand, so nothing covers the fist.
  ModelPrimitive plaque;
  Quad(plaque, {-0.14f, -0.14f, 0}, {0.14f, -0.14f, 0}, {0.14f, 0.14f, 0}, {-0.14f, 0.14f, 0}, {0, 0, -1});
  model.AddPart("Fist face", {0, -0.82f, -0.405f}, {std::move(plaque)});
  return model;
}

StageModel VMedallionModel() {
  StageModel model;
  model.materials.push_back({"V medallion gold", {0.93f, 0.72f, 0.36f, 1}, 1, 0.3f});
  ModelPrimitive coin;
  const float front = -kCoinDepth / 2, back = kCoinDepth / 2, inner = kMedallionRadius - kRimWidth;
  FrontRing(coin, 0, inner, front);
  FrontRing(coin, inner, kMedallionRadius, front - kRimDepth);
  Wall(coin, inner, front - kRimDepth, front, true);
  Wall(coin, kMedallionRadius, front - kRimDepth, back, false);
  ModelPrimitive rear;
  FrontRing(rear, 0, kMedallionRadius, back);
  for (Vec3& n : rear.normals) n = {0, 0, 1};
  for (std::size_t i = 0; i + 2 < rear.triangles.size(); i += 3)
    std::swap(rear.triangles[i + 1], rear.triangles[i + 2]);
  RaisedV(coin, front);
  AddTangents(coin);
  AddTangents(rear);
  model.AddPart("V medallion coin", {0, 0, 0}, {std::move(coin)});
  model.AddPart("V medallion back", {0, 0, 0}, {std::move(rear)});
  return model;
}

namespace {

// A medallion picture painted pixel by pixel from the centred coordinates u, v in -0.5..0.5.
template <class Paint>
Picture PaintMedallion(Paint paint) {
  const int n = kMedallionTextureSize;
  Picture p(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      p.Set(x, y, paint((static_cast<float>(x) + 0.5f) / n - 0.5f, (static_cast<float>(y) + 0.5f) / n - 0.5f));
  return p;
}

}  // namespace

Picture MedallionAlbedo() {
  return PaintMedallion([](float u, float v) {
    float r = std::sqrt(u * u + v * v) * 2;
    // Warm gold, lighter towards the upper left, with fine turned rings.
    float shade = 0.82f + 0.12f * (v - u) + 0.04f * std::sin(r * 90);
    return Rgba{std::fmin(1.0f, 0.98f * shade), std::fmin(1.0f, 0.76f * shade), std::fmin(1.0f, 0.38f * shade), 1};
  });
}

Picture MedallionNormal() {
  return PaintMedallion([](float u, float v) {
    float r = std::sqrt(u * u + v * v) + 1e-6f;
    // Turned grooves: the normal tilts along the radius, a little.
    float tilt = 0.08f * std::sin(r * 180);
    Vec3 normal = Normalized({tilt * u / r, tilt * v / r, 1});
    return Rgba{normal.x * 0.5f + 0.5f, normal.y * 0.5f + 0.5f, normal.z * 0.5f + 0.5f, 1};
  });
}

void WriteAwardAssets(ContentFolder& assets) {
  assets.Write("Tiko/Trophy/ZelmFist.glb", std::span<const std::uint8_t>(WriteGlb(ZelmFistModel())));
  assets.Write("Tiko/Medallion/VMedallion.glb", std::span<const std::uint8_t>(WriteGlb(VMedallionModel())));
  assets.Write("Tiko/Medallion/VMedallion_Albedo.png", std::span<const std::uint8_t>(MedallionAlbedo().Png()));
  assets.Write("Tiko/Medallion/VMedallion_Normal.png", std::span<const std::uint8_t>(MedallionNormal().Png()));
}

}  // namespace tiko::content
