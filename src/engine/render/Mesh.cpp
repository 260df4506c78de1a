#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>

#include "base/Errors.h"
#include "engine/render/Shader.h"

namespace engine {
namespace {

void CheckChannel(int channel) {
  if (channel < 0 || channel > 3) throw tiko::ArgumentOutOfRange("channel", "A mesh has uv channels 0 to 3.");
}

}  // namespace

Mesh::~Mesh() { ReleaseGl(); }

void Mesh::ReleaseGl() {
  if (!vao_.Valid()) return;
  glDeleteVertexArrays(1, &vao_.id);
  glDeleteBuffers(8, buffers_);
  glDeleteBuffers(1, &indexBuffer_);
  vao_ = {};
}

void Mesh::SetVertices(std::vector<Vector3> vertices) {
  vertices_ = std::move(vertices);
  Touch();
}
void Mesh::SetNormals(std::vector<Vector3> normals) {
  normals_ = std::move(normals);
  Touch();
}
void Mesh::SetTangents(std::vector<Vector4> tangents) {
  tangents_ = std::move(tangents);
  Touch();
}
void Mesh::SetColors(const std::vector<Color>& colors) {
  colors_.clear();
  colors_.reserve(colors.size());
  for (const Color& c : colors) colors_.push_back(Color32::From(c));
  Touch();
}
void Mesh::SetColors32(std::vector<Color32> colors) {
  colors_ = std::move(colors);
  Touch();
}

void Mesh::SetUVs(int channel, const std::vector<Vector2>& uvs) {
  CheckChannel(channel);
  auto& out = uvs_[channel];
  out.clear();
  out.reserve(uvs.size());
  for (Vector2 uv : uvs) out.push_back({uv.x, uv.y, 0, 1});
  uvComponents_[channel] = 2;
  Touch();
}

void Mesh::SetUVs(int channel, std::vector<Vector4> uvs) {
  CheckChannel(channel);
  uvs_[channel] = std::move(uvs);
  uvComponents_[channel] = 4;
  Touch();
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
  subMeshes_.resize(static_cast<std::size_t>(count));
  Touch();
}

void Mesh::SetTriangles(std::span<const std::uint32_t> indices, int subMesh, bool calculateBounds) {
  if (subMesh < 0 || subMesh >= SubMeshCount()) throw tiko::ArgumentOutOfRange("subMesh", "No such sub-mesh.");
  if (indices.size() % 3 != 0) throw tiko::ArgumentError("Triangle indices come in threes.");
  for (std::uint32_t i : indices)
    if (i >= vertices_.size()) throw tiko::ArgumentError("A triangle index names no vertex.");
  subMeshes_[static_cast<std::size_t>(subMesh)].assign(indices.begin(), indices.end());
  if (calculateBounds) RecalculateBounds();
  Touch();
}

void Mesh::SetTriangles(const std::vector<int>& indices, int subMesh, bool calculateBounds) {
  std::vector<std::uint32_t> converted;
  converted.reserve(indices.size());
  for (int i : indices) {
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
  indexFormat_ = format;
  Touch();
}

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
      normals[indices[i]] += n;
      normals[indices[i + 1]] += n;
      normals[indices[i + 2]] += n;
    }
  for (Vector3& n : normals) n = n.Normalized();
  SetNormals(std::move(normals));
}

void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  tangents_.clear();
  colors_.clear();
  for (auto& uv : uvs_) uv.clear();
  subMeshes_.assign(1, {});
  bounds_ = {};
  Touch();
}

void Mesh::Upload() {
  if (!vao_.Valid()) {
    vao_ = {};
    glGenVertexArrays(1, &vao_.id);
    vao_.generation = GlContext::Generation();
    glGenBuffers(8, buffers_);
    glGenBuffers(1, &indexBuffer_);
  }
  glBindVertexArray(vao_.id);
  GLenum usage = dynamic_ ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
  std::size_t count = vertices_.size();
  auto stream = [&](GLuint slot, const void* data, std::size_t elements, std::size_t elementSize, GLint components,
                    GLenum type, GLboolean normalized, Vector4 fallback) {
    if (elements == count && count > 0) {
      glBindBuffer(GL_ARRAY_BUFFER, buffers_[slot]);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(elements * elementSize), data, usage);
      glEnableVertexAttribArray(slot);
      glVertexAttribPointer(slot, components, type, normalized, static_cast<GLsizei>(elementSize), nullptr);
    } else {
      glDisableVertexAttribArray(slot);
      glVertexAttrib4f(slot, fallback.x, fallback.y, fallback.z, fallback.w);
    }
  };
  stream(kSlotPosition, vertices_.data(), vertices_.size(), sizeof(Vector3), 3, GL_FLOAT, GL_FALSE, {0, 0, 0, 1});
  stream(kSlotNormal, normals_.data(), normals_.size(), sizeof(Vector3), 3, GL_FLOAT, GL_FALSE, {0, 0, -1, 0});
  stream(kSlotTangent, tangents_.data(), tangents_.size(), sizeof(Vector4), 4, GL_FLOAT, GL_FALSE, {1, 0, 0, 1});
  stream(kSlotColor, colors_.data(), colors_.size(), sizeof(Color32), 4, GL_UNSIGNED_BYTE, GL_TRUE, {1, 1, 1, 1});
  for (int c = 0; c < 4; ++c)
    stream(kSlotUv0 + static_cast<GLuint>(c), uvs_[c].data(), uvs_[c].size(), sizeof(Vector4), 4, GL_FLOAT, GL_FALSE,
           {0, 0, 0, 1});
  gpuIndices32_ = indexFormat_ == IndexFormat::UInt32 || count > 65535;
  std::vector<std::uint8_t> bytes;
  subMeshOffsets_.clear();
  std::size_t indexSize = gpuIndices32_ ? 4 : 2;
  for (const auto& indices : subMeshes_) {
    subMeshOffsets_.push_back(bytes.size());
    for (std::uint32_t i : indices) {
      if (gpuIndices32_) {
        auto* p = reinterpret_cast<const std::uint8_t*>(&i);
        bytes.insert(bytes.end(), p, p + 4);
      } else {
        auto small = static_cast<std::uint16_t>(i);
        auto* p = reinterpret_cast<const std::uint8_t*>(&small);
        bytes.insert(bytes.end(), p, p + 2);
      }
    }
  }
  (void)indexSize;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), usage);
  dirty_ = false;
}

bool Mesh::Bind() {
  if (vertices_.empty()) return false;
  if (dirty_ || !vao_.Valid()) {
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
      Vector3 right = Vector3::Cross(n, up);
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
