/*
 * Keeps mesh data in CPU vectors and brings the GPU copy up to date when the mesh is next bound.
 * Setters replace or patch a vector and mark its slot in dirty_, with the changed range beside it;
 * Bind calls Upload if a mark is set or the GL names aren't valid, and Upload sends the marked
 * streams and clears the marks. DrawSubMesh relies on the vertex array, index width and offsets
 * that Bind left behind. Vertices must be set before triangles, since SetTriangles checks each
 * index against them.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "base/Errors.h"
#include "engine/render/Shader.h"

namespace engine {
namespace {

void CheckChannel(int channel) {
  if (channel < 0 || channel > 3) throw tiko::ArgumentOutOfRange("channel", "A mesh has uv channels 0 to 3.");
}

}  // namespace

Mesh::~Mesh() { ReleaseGl(); }

// vao_ stands for all the names: they are generated together in Upload, so one validity test
// covers the buffers too. Resetting it makes the next upload generate new ones.
void Mesh::ReleaseGl() {
  if (!vao_.Valid()) return;
  glDeleteVertexArrays(1, &vao_.id);
  glDeleteBuffers(8, buffers_);
  glDeleteBuffers(1, &indexBuffer_);
  vao_ = {};
}

// Marks the eight streams and the indices for a full send. kWhole stands for an end beyond any
// length; UploadStream cuts it to the stream's size.
void Mesh::Touch() {
  dirty_ = kAllBits;
  std::fill(std::begin(changedFrom_), std::end(changedFrom_), 0);
  std::fill(std::begin(changedTo_), std::end(changedTo_), kWhole);
}

void Mesh::TouchRange(GLuint slot, std::size_t from, std::size_t to) {
  if ((dirty_ & (1u << slot)) == 0) {
    changedFrom_[slot] = from;
    changedTo_[slot] = to;
  } else {
    // The range grows to span both changes: [0, 10) and [90, 100) become [0, 100), and the entries
    // between travel too.
    changedFrom_[slot] = std::min(changedFrom_[slot], from);
    changedTo_[slot] = std::max(changedTo_[slot], to);
  }
  dirty_ |= 1u << slot;
}

// Takes over the caller's storage and marks everything, as the count may differ. None of the
// vertex setters updates the bounds.
void Mesh::SetVertices(std::vector<Vector3>&& vertices) {
  vertices_ = std::move(vertices);
  Touch();
}
void Mesh::SetVertices(std::span<const Vector3> vertices) {
  // A new count changes every stream's match with the positions, so all are checked again.
  if (vertices.size() != vertices_.size()) Touch();
  vertices_.assign(vertices.begin(), vertices.end());
  TouchStream(kSlotPosition);
}
void Mesh::SetVertices(std::size_t start, std::span<const Vector3> vertices) {
  // Written as a subtraction so that a huge start can't wrap the sum; the first test keeps the
  // subtraction itself from wrapping. With 100 vertices and start 90, at most 10 fit.
  if (start > vertices_.size() || vertices.size() > vertices_.size() - start)
    throw tiko::ArgumentOutOfRange("start", "The vertices run past the mesh's vertex count.");
  std::copy(vertices.begin(), vertices.end(), vertices_.begin() + static_cast<std::ptrdiff_t>(start));
  TouchRange(kSlotPosition, start, start + vertices.size());
}
// The length isn't checked here; a count unlike the vertices' makes Upload use the fixed fallback
// normal.
void Mesh::SetNormals(std::vector<Vector3> normals) {
  normals_ = std::move(normals);
  TouchStream(kSlotNormal);
}
void Mesh::SetTangents(std::vector<Vector4> tangents) {
  tangents_ = std::move(tangents);
  TouchStream(kSlotTangent);
}
void Mesh::SetColors(const std::vector<Color>& colors) {
  colors_.clear();
  colors_.reserve(colors.size());
  for (const Color& c : colors) colors_.push_back(Color32::From(c));
  TouchStream(kSlotColor);
}
void Mesh::SetColors32(std::vector<Color32>&& colors) {
  colors_ = std::move(colors);
  TouchStream(kSlotColor);
}
void Mesh::SetColors32(std::span<const Color32> colors) {
  colors_.assign(colors.begin(), colors.end());
  TouchStream(kSlotColor);
}

// Measured against the colours already held, not the vertices, so a full set must come first.
void Mesh::SetColors32(std::size_t start, std::span<const Color32> colors) {
  if (start > colors_.size() || colors.size() > colors_.size() - start)
    throw tiko::ArgumentOutOfRange("start", "The colours run past the mesh's colour count.");
  std::copy(colors.begin(), colors.end(), colors_.begin() + static_cast<std::ptrdiff_t>(start));
  TouchRange(kSlotColor, start, start + colors.size());
}

void Mesh::SetUVs(int channel, const std::vector<Vector2>& uvs) {
  CheckChannel(channel);
  auto& out = uvs_[channel];
  out.clear();
  out.reserve(uvs.size());
  // Kept as four components like the wide form, so one stride and format serve both; the 2 below
  // is read back by UvComponents and doesn't affect the upload.
  for (Vector2 uv : uvs) out.push_back({uv.x, uv.y, 0, 1});
  uvComponents_[channel] = 2;
  TouchStream(kSlotUv0 + static_cast<GLuint>(channel));
}

void Mesh::SetUVs(int channel, std::vector<Vector4>&& uvs) {
  CheckChannel(channel);
  uvs_[channel] = std::move(uvs);
  uvComponents_[channel] = 4;
  TouchStream(kSlotUv0 + static_cast<GLuint>(channel));
}

void Mesh::SetUVs(int channel, std::span<const Vector4> uvs) {
  CheckChannel(channel);
  uvs_[channel].assign(uvs.begin(), uvs.end());
  uvComponents_[channel] = 4;
  TouchStream(kSlotUv0 + static_cast<GLuint>(channel));
}

std::vector<Vector2> Mesh::GetUVs(int channel) const {
  CheckChannel(channel);
  std::vector<Vector2> out;
  out.reserve(uvs_[channel].size());
  for (const Vector4& uv : uvs_[channel]) out.push_back({uv.x, uv.y});
  return out;
}

const std::vector<Vector4>& Mesh::GetUVs4(int channel) const {
  CheckChannel(channel);
  return uvs_[channel];
}

int Mesh::UvComponents(int channel) const {
  CheckChannel(channel);
  return uvComponents_[channel];
}

void Mesh::SetSubMeshCount(int count) {
  if (count < 1) throw tiko::ArgumentOutOfRange("count", "A mesh has at least one sub-mesh.");
  // Shrinking drops the last lists with their indices; growing adds empty ones, which DrawSubMesh
  // skips.
  subMeshes_.resize(static_cast<std::size_t>(count));
  dirty_ |= kIndexBit;
}

void Mesh::SetTriangles(std::span<const std::uint32_t> indices, int subMesh, bool calculateBounds) {
  // All checks come before the store, so a refused call leaves the mesh as it was.
  if (subMesh < 0 || subMesh >= SubMeshCount()) throw tiko::ArgumentOutOfRange("subMesh", "No such sub-mesh.");
  if (indices.size() % 3 != 0) throw tiko::ArgumentError("Triangle indices come in threes.");
  for (std::uint32_t i : indices)
    if (i >= vertices_.size()) throw tiko::ArgumentError("A triangle index names no vertex.");
  auto& stored = subMeshes_[static_cast<std::size_t>(subMesh)];
  if (!std::equal(stored.begin(), stored.end(), indices.begin(), indices.end())) {
    stored.assign(indices.begin(), indices.end());
    dirty_ |= kIndexBit;
  }
  // Done even for an unchanged list, as the vertices may have moved.
  if (calculateBounds) RecalculateBounds();
}

void Mesh::SetTriangles(const std::vector<int>& indices, int subMesh, bool calculateBounds) {
  std::vector<std::uint32_t> converted;
  converted.reserve(indices.size());
  for (int i : indices) {
    // Tested before the cast, which would turn −1 into 4294967295.
    if (i < 0) throw tiko::ArgumentError("A triangle index names no vertex.");
    converted.push_back(static_cast<std::uint32_t>(i));
  }
  SetTriangles(converted, subMesh, calculateBounds);
}

const std::vector<std::uint32_t>& Mesh::GetTriangles(int subMesh) const {
  if (subMesh < 0 || subMesh >= SubMeshCount()) throw tiko::ArgumentOutOfRange("subMesh", "No such sub-mesh.");
  return subMeshes_[static_cast<std::size_t>(subMesh)];
}

void Mesh::SetIndexFormat(IndexFormat format) {
  if (format != indexFormat_) dirty_ |= kIndexBit;
  indexFormat_ = format;
}

// Spans every vertex, whether or not a triangle uses it; an empty mesh gets default bounds.
void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = {};
    return;
  }
  Vector3 lo = vertices_[0], hi = vertices_[0];
  for (const Vector3& v : vertices_) {
    lo = Vector3::Min(lo, v);
    hi = Vector3::Max(hi, v);
  }
  bounds_ = Bounds::FromMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
  std::vector<Vector3> normals(vertices_.size());
  for (const auto& indices : subMeshes_)
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
      Vector3 a = vertices_[indices[i]], b = vertices_[indices[i + 1]], c = vertices_[indices[i + 2]];
      // Clockwise front faces in a left-handed world: (b − a) × (c − a) points out of the front.
      Vector3 n = Vector3::Cross(b - a, c - a);
      // The cross product's length is twice the triangle's area, so larger triangles weigh more at
      // a shared vertex. For (0, 0, 0), (0, 1, 0), (1, 1, 0) it is (0, 0, −1), towards −z.
      normals[indices[i]] += n;
      normals[indices[i + 1]] += n;
      normals[indices[i + 2]] += n;
    }
  for (Vector3& n : normals) n = n.Normalized();
  SetNormals(std::move(normals));
}

// The name, index format and dynamic hint stay. Bind returns false until vertices are set again.
void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  tangents_.clear();
  colors_.clear();
  for (auto& uv : uvs_) uv.clear();
  // Keeps the first sub-mesh's storage for a mesh rebuilt every frame.
  subMeshes_.resize(1);
  subMeshes_[0].clear();
  bounds_ = {};
  Touch();
}

// uploadedBytes records the size of this buffer's GL storage; it must match, or glBufferSubData
// would write to storage that isn't there.
void Mesh::UploadBuffer(GLenum target, GLuint buffer, std::size_t& uploadedBytes, const void* data, std::size_t bytes) {
  glBindBuffer(target, buffer);
  // The same size rewrites the storage in place; a new size needs new storage.
  if (bytes == uploadedBytes)
    glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
  else
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data, dynamic_ ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  uploadedBytes = bytes;
  lastUploadBytes_ += bytes;
}

void Mesh::UploadStream(GLuint slot, const void* data, std::size_t elements, std::size_t elementSize, GLint components,
                        GLenum type, GLboolean normalized, Vector4 fallback) {
  if ((dirty_ & (1u << slot)) == 0) return;
  std::size_t count = vertices_.size();
  std::size_t from = changedFrom_[slot], to = std::min(changedTo_[slot], elements);
  changedFrom_[slot] = 0;
  changedTo_[slot] = kWhole;
  // The partial path sets no attribute pointer: a stored size equal to this one means an earlier
  // full send has already set it.
  if (elements == count && count > 0 && bufferBytes_[slot] == elements * elementSize && (from > 0 || to < elements)) {
    // Part of a stream the buffer already holds: only that range travels.
    if (from >= to) return;
    glBindBuffer(GL_ARRAY_BUFFER, buffers_[slot]);
    // For 12-byte positions, the range [10, 15) sends 60 bytes at offset 120.
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(from * elementSize),
                    static_cast<GLsizeiptr>((to - from) * elementSize),
                    static_cast<const char*>(data) + from * elementSize);
    lastUploadBytes_ += (to - from) * elementSize;
  } else if (elements == count && count > 0) {
    UploadBuffer(GL_ARRAY_BUFFER, buffers_[slot], bufferBytes_[slot], data, elements * elementSize);
    glEnableVertexAttribArray(slot);
    glVertexAttribPointer(slot, components, type, normalized, static_cast<GLsizei>(elementSize), nullptr);
  } else {
    glDisableVertexAttribArray(slot);
    // This value belongs to the context, not the vertex array. Upload passes the same fallback per
    // slot for every mesh, so a mesh bound later without an upload still reads it, provided
    // nothing else sets that slot.
    glVertexAttrib4f(slot, fallback.x, fallback.y, fallback.z, fallback.w);
  }
}

void Mesh::UploadIndices() {
  if ((dirty_ & kIndexBit) == 0) return;
  // UInt16 is only a preference. 65535 vertices have indices up to 65534 and may stay 16-bit;
  // 65536 go to 32-bit, which keeps 65535, the primitive-restart value of 16-bit indices, out of
  // the data.
  gpuIndices32_ = indexFormat_ == IndexFormat::UInt32 || vertices_.size() > 65535;
  std::size_t indexSize = gpuIndices32_ ? 4 : 2, total = 0;
  for (const auto& indices : subMeshes_) total += indices.size();
  // Kept between uploads: a steady rewrite of the same shape allocates nothing.
  indexBytes_.resize(total * indexSize);
  subMeshOffsets_.resize(subMeshes_.size());
  std::uint8_t* out = indexBytes_.data();
  for (std::size_t s = 0; s < subMeshes_.size(); ++s) {
    // A byte offset, as glDrawElements takes it: after a first list of six 16-bit indices, the
    // second starts at 12.
    subMeshOffsets_[s] = static_cast<std::size_t>(out - indexBytes_.data());
    for (std::uint32_t i : subMeshes_[s]) {
      if (gpuIndices32_) {
        std::memcpy(out, &i, 4);
      } else {
        auto small = static_cast<std::uint16_t>(i);
        std::memcpy(out, &small, 2);
      }
      out += indexSize;
    }
  }
  UploadBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_, indexBufferBytes_, indexBytes_.data(), indexBytes_.size());
}

void Mesh::Upload() {
  if (!vao_.Valid()) {
    vao_ = {};
    glGenVertexArrays(1, &vao_.id);
    vao_.generation = GlContext::Generation();
    glGenBuffers(8, buffers_);
    glGenBuffers(1, &indexBuffer_);
    // New buffers have no storage; a leftover size would make UploadBuffer rewrite in place
    // instead of allocating.
    std::fill(std::begin(bufferBytes_), std::end(bufferBytes_), 0);
    indexBufferBytes_ = 0;
    Touch();
  }
  // A changed vertex count decides anew which streams match it.
  if (vertices_.size() != uploadedVertexCount_) Touch();
  uploadedVertexCount_ = vertices_.size();
  lastUploadBytes_ = 0;
  // Bound before the streams, as attribute pointers, enabled slots and the index buffer binding
  // are recorded in it.
  glBindVertexArray(vao_.id);
  // The braces hold the value a shader reads when a stream's length doesn't match: normals towards
  // −z, white colours, uvs at zero.
  UploadStream(kSlotPosition, vertices_.data(), vertices_.size(), sizeof(Vector3), 3, GL_FLOAT, GL_FALSE, {0, 0, 0, 1});
  UploadStream(kSlotNormal, normals_.data(), normals_.size(), sizeof(Vector3), 3, GL_FLOAT, GL_FALSE, {0, 0, -1, 0});
  UploadStream(kSlotTangent, tangents_.data(), tangents_.size(), sizeof(Vector4), 4, GL_FLOAT, GL_FALSE, {1, 0, 0, 1});
  UploadStream(kSlotColor, colors_.data(), colors_.size(), sizeof(Color32), 4, GL_UNSIGNED_BYTE, GL_TRUE, {1, 1, 1, 1});
  for (int c = 0; c < 4; ++c)
    UploadStream(kSlotUv0 + static_cast<GLuint>(c), uvs_[c].data(), uvs_[c].size(), sizeof(Vector4), 4, GL_FLOAT,
                 GL_FALSE, {0, 0, 0, 1});
  UploadIndices();
  dirty_ = 0;
}

bool Mesh::Bind() {
  if (vertices_.empty()) return false;
  if (dirty_ != 0 || !vao_.Valid()) {
    Upload();
    return true;
  }
  glBindVertexArray(vao_.id);
  return true;
}

void Mesh::DrawSubMesh(int subMesh, int instances) {
  if (subMesh < 0 || subMesh >= SubMeshCount()) return;
  const auto& indices = subMeshes_[static_cast<std::size_t>(subMesh)];
  if (indices.empty()) return;
  GLenum type = gpuIndices32_ ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
  const void* offset = reinterpret_cast<const void*>(subMeshOffsets_[static_cast<std::size_t>(subMesh)]);
  if (instances > 1)
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), type, offset, instances);
  else
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), type, offset);
}

std::shared_ptr<Mesh> Mesh::Copy() const {
  // Only CPU data is copied. The new mesh starts with every mark set and no GL names, so its first
  // Bind uploads it all.
  auto copy = std::make_shared<Mesh>(name_);
  copy->vertices_ = vertices_;
  copy->normals_ = normals_;
  copy->tangents_ = tangents_;
  copy->colors_ = colors_;
  for (int c = 0; c < 4; ++c) {
    copy->uvs_[c] = uvs_[c];
    copy->uvComponents_[c] = uvComponents_[c];
  }
  copy->subMeshes_ = subMeshes_;
  copy->indexFormat_ = indexFormat_;
  copy->bounds_ = bounds_;
  copy->dynamic_ = dynamic_;
  return copy;
}

std::shared_ptr<Mesh> Mesh::Cube() {
  static std::shared_ptr<Mesh> cube = [] {
    auto mesh = std::make_shared<Mesh>("Cube");
    std::vector<Vector3> vertices, normals;
    std::vector<Vector2> uvs;
    std::vector<std::uint32_t> indices;
    const Vector3 normalsOfFaces[6] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (const Vector3& n : normalsOfFaces) {
      // Two axes spanning the face as a viewer outside it sees them: right = n × up.
      Vector3 up = std::abs(n.y) > 0.5f ? Vector3{0, 0, n.y > 0 ? 1.0f : -1.0f} : Vector3::Up();
      // For the face n = (0, 0, −1), up is (0, 1, 0) and right is (1, 0, 0), so corner (−1, −1)
      // lands at (−0.5, −0.5, −0.5) with uv (0, 0).
      Vector3 right = Vector3::Cross(n, up);
      // Each face has four vertices of its own, 24 in all, so normals and uvs aren't shared over
      // an edge. The third face starts at 8 and indexes 8, 9, 10, 8, 10, 11.
      auto base = static_cast<std::uint32_t>(vertices.size());
      const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
      for (const auto& c : corners) {
        vertices.push_back(n * 0.5f + right * (0.5f * c[0]) + up * (0.5f * c[1]));
        normals.push_back(n);
        uvs.push_back({(c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f});
      }
      // Clockwise seen from outside: bottom-left, top-left, top-right, then bottom-right.
      for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
    }
    mesh->SetVertices(std::move(vertices));
    mesh->SetNormals(std::move(normals));
    mesh->SetUVs(0, uvs);
    mesh->SetTriangles(indices);
    return mesh;
  }();
  return cube;
}

std::shared_ptr<Mesh> Mesh::Quad() {
  static std::shared_ptr<Mesh> quad = [] {
    auto mesh = std::make_shared<Mesh>("Quad");
    mesh->SetVertices({{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}});
    mesh->SetNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
    mesh->SetUVs(0, std::vector<Vector2>{{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    mesh->SetTriangles(std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3});
    return mesh;
  }();
  return quad;
}

}  // namespace engine
