/*
 * Gathers a mesh as vertices, indices into them, and texture runs that each mark the index from
 * which a texture applies. Vertices have to be added before the triangles that name them, and
 * SetTexture called before the triangles it covers. Append joins two lists by shifting the second
 * one's indices and runs.
 */
#include "engine/ui/VertexHelper.h"

#include "base/Errors.h"
#include "base/Numbers.h"
#include "engine/math/Mathf.h"

namespace engine {

Color32 VertexHelper::ToColor32(Color color) {
  auto channel = [](float v) {
    float x = Mathf::Clamp01(v) * 255.0f;
    // Written as a negation so that a NaN also lands here and does not reach the int cast below.
    if (!(x >= 0)) return static_cast<std::uint8_t>(tiko::RoundHalfEven(static_cast<double>(x)));
    // Half to even, as RoundHalfEven rounds, without its calls (a song map converts thousands of
    // colours per rebuild): x - whole is exact.
    int whole = static_cast<int>(x);
    float rest = x - static_cast<float>(whole);
    // Example: 0.5 gives 127.5, and as 127 is odd it becomes 128; 126.5 would stay 126.
    if (rest > 0.5f || (rest == 0.5f && (whole & 1) != 0)) ++whole;
    return static_cast<std::uint8_t>(whole);
  };
  return {channel(color.r), channel(color.g), channel(color.b), channel(color.a)};
}

void VertexHelper::Clear() {
  vertices_.clear();
  indices_.clear();
  runs_.clear();
}

void VertexHelper::AddVert(Vector3 position, Color color, Vector2 uv0, Vector2 uv1) {
  vertices_.push_back({position, ToColor32(color), {uv0.x, uv0.y, 0, 0}, {uv1.x, uv1.y, 0, 0}});
}

void VertexHelper::AddVert(Vector3 position, Color32 color, Vector4 uv0, Vector4 uv1) {
  vertices_.push_back({position, color, uv0, uv1});
}

void VertexHelper::AddTriangle(int a, int b, int c) {
  // A negative index turns into a large unsigned one, so one comparison each checks both ends.
  auto count = static_cast<std::uint32_t>(CurrentVertCount());
  auto ua = static_cast<std::uint32_t>(a), ub = static_cast<std::uint32_t>(b), uc = static_cast<std::uint32_t>(c);
  // Checked before the first push, so a refused triangle leaves the indices unchanged.
  if (ua >= count || ub >= count || uc >= count)
    throw tiko::ArgumentOutOfRange("index", "a triangle names a vertex that does not exist");
  indices_.push_back(ua);
  indices_.push_back(ub);
  indices_.push_back(uc);
}

void VertexHelper::AddQuad(const UIVertex (&quad)[4]) {
  int start = CurrentVertCount();
  for (const UIVertex& v : quad) vertices_.push_back(v);
  AddTriangle(start, start + 1, start + 2);
  AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::SetTexture(std::shared_ptr<Texture> texture) {
  // The last run has no triangles yet, so it is retargeted instead of leaving an empty run.
  if (!runs_.empty() && runs_.back().firstIndex == indices_.size()) {
    runs_.back().texture = std::move(texture);
    return;
  }
  runs_.push_back({indices_.size(), std::move(texture)});
}

void VertexHelper::Append(const VertexHelper& other) {
  auto base = static_cast<std::uint32_t>(vertices_.size());
  std::size_t indexBase = indices_.size();
  vertices_.insert(vertices_.end(), other.vertices_.begin(), other.vertices_.end());
  // With 4 vertices already here, the other list's index 2 becomes 6.
  for (std::uint32_t i : other.indices_) indices_.push_back(base + i);
  // The other list's first triangles use the graphic's own texture. A null run says so; otherwise
  // they would fall under this list's last run.
  if (!runs_.empty() && (other.runs_.empty() || other.runs_.front().firstIndex != 0))
    runs_.push_back({indexBase, nullptr});
  for (const TextureRun& run : other.runs_) runs_.push_back({indexBase + run.firstIndex, run.texture});
}

}  // namespace engine
