#pragma once
// Triangle meshes kept on the CPU (readable at any time) and uploaded at the next draw after a
// change. Streams: positions, normals, tangents, 8-bit colours and four uv channels of 2 or 4
// components; sub-meshes of triangle indices (16-bit on the GPU when the vertices allow, else
// 32-bit). Bounds are recalculated on request or set by hand. Front faces wind clockwise seen
// from outside (left-handed).
//
// Meshes rewritten every frame (trails, ribbons, batches) use the span setters: they copy into the
// storage already held, and the next upload sends only the streams that changed, in place when the
// vertex count stayed, and the indices only when they changed. The range setters rewrite part of a
// stream (a pool of which only the first entries are in use): only that range travels.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"
#include "engine/render/GlContext.h"

namespace engine {

enum class IndexFormat { UInt16, UInt32 };

class Mesh {
 public:
  Mesh() = default;
  explicit Mesh(std::string name) : name_(std::move(name)) {}
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  // The engine's unit cube centred on the origin (shared; do not change it).
  static std::shared_ptr<Mesh> Cube();
  // A unit quad in the xy plane facing −z (towards a default camera), uvs 0..1.
  static std::shared_ptr<Mesh> Quad();
  // A new mesh with this one's streams, sub-meshes, bounds and name, to be changed on its own.
  std::shared_ptr<Mesh> Copy() const;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  void SetVertices(std::vector<Vector3>&& vertices);
  void SetVertices(std::span<const Vector3> vertices);
  // Rewrites the vertices from `start` on; the count stays (ArgumentOutOfRange past the end).
  void SetVertices(std::size_t start, std::span<const Vector3> vertices);
  const std::vector<Vector3>& Vertices() const { return vertices_; }
  int VertexCount() const { return static_cast<int>(vertices_.size()); }
  void SetNormals(std::vector<Vector3> normals);
  const std::vector<Vector3>& Normals() const { return normals_; }
  void SetTangents(std::vector<Vector4> tangents);
  const std::vector<Vector4>& Tangents() const { return tangents_; }
  void SetColors(const std::vector<Color>& colors);
  void SetColors32(std::vector<Color32>&& colors);
  void SetColors32(std::span<const Color32> colors);
  // Rewrites the colours from `start` on; the count stays (ArgumentOutOfRange past the end).
  void SetColors32(std::size_t start, std::span<const Color32> colors);
  const std::vector<Color32>& Colors32() const { return colors_; }
  void SetUVs(int channel, const std::vector<Vector2>& uvs);
  void SetUVs(int channel, std::vector<Vector4>&& uvs);
  void SetUVs(int channel, std::span<const Vector4> uvs);
  // The channel as 2D coordinates (x, y of each entry).
  std::vector<Vector2> GetUVs(int channel) const;
  const std::vector<Vector4>& GetUVs4(int channel) const;
  int UvComponents(int channel) const;

  void SetSubMeshCount(int count);
  int SubMeshCount() const { return static_cast<int>(subMeshes_.size()); }
  // Triangle indices of one sub-mesh; each must name a vertex (else ArgumentError).
  void SetTriangles(std::span<const std::uint32_t> indices, int subMesh = 0, bool calculateBounds = true);
  void SetTriangles(const std::vector<int>& indices, int subMesh = 0, bool calculateBounds = true);
  const std::vector<std::uint32_t>& GetTriangles(int subMesh = 0) const;
  IndexFormat GetIndexFormat() const { return indexFormat_; }
  void SetIndexFormat(IndexFormat format);

  const Bounds& GetBounds() const { return bounds_; }
  void SetBounds(const Bounds& bounds) { bounds_ = bounds; }
  void RecalculateBounds();
  void RecalculateNormals();
  // Hints that the mesh changes often (kept in a dynamic GPU buffer).
  void MarkDynamic() { dynamic_ = true; }
  void Clear();

  // Uploads when changed and binds the vertex array; false for an empty mesh.
  bool Bind();
  // Draws one sub-mesh of the bound mesh, as many instances as asked.
  void DrawSubMesh(int subMesh, int instances = 1);
  // Bytes sent to the GPU by the last upload (vertex streams and indices).
  std::size_t LastUploadBytes() const { return lastUploadBytes_; }

 private:
  // Stream bits follow the attribute slots; indices have their own bit.
  static constexpr std::uint32_t kIndexBit = 1u << 8;
  static constexpr std::uint32_t kAllBits = 0x1FFu;
  static constexpr std::size_t kWhole = static_cast<std::size_t>(-1);
  void Touch();
  void TouchStream(GLuint slot) { TouchRange(slot, 0, kWhole); }
  // Marks elements [from, to) of a stream as changed; the marks of one upload add up.
  void TouchRange(GLuint slot, std::size_t from, std::size_t to);
  void Upload();
  void UploadStream(GLuint slot, const void* data, std::size_t elements, std::size_t elementSize, GLint components,
                    GLenum type, GLboolean normalized, Vector4 fallback);
  void UploadIndices();
  void UploadBuffer(GLenum target, GLuint buffer, std::size_t& uploadedBytes, const void* data, std::size_t bytes);
  void ReleaseGl();

  std::string name_;
  std::vector<Vector3> vertices_;
  std::vector<Vector3> normals_;
  std::vector<Vector4> tangents_;
  std::vector<Color32> colors_;
  std::vector<Vector4> uvs_[4];
  int uvComponents_[4] = {2, 2, 2, 2};
  std::vector<std::vector<std::uint32_t>> subMeshes_{1};
  IndexFormat indexFormat_ = IndexFormat::UInt16;
  Bounds bounds_;
  bool dynamic_ = false;
  std::uint32_t dirty_ = kAllBits;
  std::size_t changedFrom_[8] = {}, changedTo_[8] = {kWhole, kWhole, kWhole, kWhole, kWhole, kWhole, kWhole, kWhole};

  GlName vao_;
  GLuint buffers_[8] = {};
  GLuint indexBuffer_ = 0;
  std::vector<std::size_t> subMeshOffsets_;
  bool gpuIndices32_ = false;
  std::size_t uploadedVertexCount_ = 0;
  std::size_t bufferBytes_[8] = {};
  std::size_t indexBufferBytes_ = 0;
  std::vector<std::uint8_t> indexBytes_;
  std::size_t lastUploadBytes_ = 0;
};

}  // namespace engine
