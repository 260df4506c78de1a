#pragma once
// The vertex list a graphic fills when its mesh is rebuilt: positions in the rectangle's local
// coordinates, 8-bit colours (each channel clamped to 0..1, times 255, rounded half to even), two
// uv channels and triangles. Triangles added after SetTexture sample that texture instead of the
// graphic's own (text spread over several atlas pages uses this).

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine {

class Texture;

struct UIVertex {
  Vector3 position;
  Color32 color;
  Vector4 uv0;
  Vector4 uv1;
};

class VertexHelper {
 public:
  struct TextureRun {
    std::size_t firstIndex;            // into Indices()
    std::shared_ptr<Texture> texture;  // null: the graphic's own
  };

  static Color32 ToColor32(Color color);

  void Clear();
  int CurrentVertCount() const { return static_cast<int>(vertices_.size()); }
  int CurrentIndexCount() const { return static_cast<int>(indices_.size()); }
  void AddVert(Vector3 position, Color color, Vector2 uv0, Vector2 uv1 = {});
  void AddVert(Vector3 position, Color32 color, Vector4 uv0, Vector4 uv1 = {});
  void AddVert(const UIVertex& vertex) { vertices_.push_back(vertex); }
  void AddTriangle(int a, int b, int c);
  // Four vertices as two triangles (0, 1, 2) and (2, 3, 0).
  void AddQuad(const UIVertex (&quad)[4]);
  void SetTexture(std::shared_ptr<Texture> texture);

  std::vector<UIVertex>& Vertices() { return vertices_; }
  const std::vector<UIVertex>& Vertices() const { return vertices_; }
  const std::vector<std::uint32_t>& Indices() const { return indices_; }
  const std::vector<TextureRun>& TextureRuns() const { return runs_; }
  // Appends another list's vertices and triangles (mesh effects use this).
  void Append(const VertexHelper& other);

 private:
  std::vector<UIVertex> vertices_;
  std::vector<std::uint32_t> indices_;
  std::vector<TextureRun> runs_;
};

}  // namespace engine
