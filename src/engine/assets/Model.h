#pragma once
// A model read from glTF 2.0 binary (.glb): its node tree, meshes (readable on the CPU) and
// materials. glTF is right-handed; reading negates x of positions, normals and tangents, reverses
// the triangle winding, mirrors rotations to match, and flips v so that v = 0 is the bottom row.
// Instantiate builds an object hierarchy with the file's node names; nodes with a mesh get a
// MeshFilter and a MeshRenderer whose material slots are the file's materials (shared by every
// instance) in primitive order.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"

namespace engine {

class Object;

class Model {
 public:
  // Raises InvalidData for bytes that are not a readable glTF binary.
  static std::shared_ptr<Model> FromGlb(std::span<const std::uint8_t> bytes, std::string name);

  const std::string& Name() const { return name_; }
  // A new object named after the model, holding the file's scene nodes.
  Object* Instantiate(Object* parent = nullptr) const;

  const std::vector<std::shared_ptr<Mesh>>& Meshes() const { return meshes_; }
  const std::vector<std::shared_ptr<Material>>& Materials() const { return materials_; }

 private:
  struct Node {
    std::string name;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::One();
    int mesh = -1;
    std::vector<int> children;
  };
  Object* Build(int node, Object* parent) const;

  std::string name_;
  std::vector<Node> nodes_;
  std::vector<int> roots_;
  std::vector<std::shared_ptr<Mesh>> meshes_;
  std::vector<std::vector<int>> meshMaterials_;  // material per primitive, −1 for the default
  std::vector<std::shared_ptr<Material>> materials_;
  std::shared_ptr<Material> defaultMaterial_;
  std::vector<std::shared_ptr<Texture2D>> textures_;
};

}  // namespace engine
