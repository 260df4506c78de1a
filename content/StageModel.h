#pragma once
// A model in the stage's own axes (left-handed, y up, +z away from the player), written as glTF 2.0
// binary. The engine's import mirrors x and reverses the winding, and the stage turns every model
// by 180° about y: so the file holds (x, y, −z) with the winding reversed, and the two steps give
// back exactly what was authored here.

#include <cstdint>
#include <string>
#include <vector>

#include "content/Picture.h"

namespace tiko::content {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float Dot(Vec3 a, Vec3 b);
Vec3 Cross(Vec3 a, Vec3 b);
Vec3 Normalized(Vec3 v);

struct Uv {
  float u = 0, v = 0;  // v = 0 is the image's bottom row, as the engine reads it
};

// One material's worth of triangles. Front faces wind clockwise seen from outside, as the engine's
// own meshes do (the outward normal is cross(b − a, c − a)).
struct Tangent {
  float x = 1, y = 0, z = 0, w = 1;  // w: the bitangent's side, as glTF has it
};

struct ModelPrimitive {
  std::vector<Vec3> positions, normals;
  std::vector<Uv> uvs;
  // Empty, or one per vertex for normal-mapped models.
  std::vector<Tangent> tangents;
  std::vector<std::uint32_t> triangles;
  int material = 0;

  // Adds the triangle turned so that its front faces along outward.
  void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, Vec3 outward);
  std::uint32_t Vertex(Vec3 position, Vec3 normal, Uv uv);
};

struct ModelMesh {
  std::string name;
  std::vector<ModelPrimitive> primitives;
};

struct ModelMaterial {
  std::string name;
  Rgba color;
  float metallic = 0, roughness = 0.5f;
};

// A named node and its pose relative to its parent (rotation as a quaternion x, y, z, w).
struct ModelNode {
  std::string name;
  Vec3 position;
  float rotation[4] = {0, 0, 0, 1};
  Vec3 scale{1, 1, 1};
  int mesh = -1;
  std::vector<int> children;
};

struct StageModel {
  std::vector<ModelNode> nodes;
  std::vector<int> roots;
  std::vector<ModelMesh> meshes;
  std::vector<ModelMaterial> materials;

  // A root node holding a new mesh of the given primitives; returns the node's index.
  int AddPart(const std::string& name, Vec3 position, std::vector<ModelPrimitive> primitives);
};

std::vector<std::uint8_t> WriteGlb(const StageModel& model);

}  // namespace tiko::content
