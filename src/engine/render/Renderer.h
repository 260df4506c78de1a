#pragma once
// Renderers draw meshes with materials: one material slot per sub-mesh (slots beyond the
// sub-meshes are ignored, sub-meshes without a slot are not drawn). A property block applied to
// a renderer replaces the block it had before. Shadow flags are kept but have no effect.

#include <memory>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Behaviour.h"

namespace engine {

class Renderer : public Behaviour {
 public:
  const std::vector<std::shared_ptr<Material>>& SharedMaterials() const { return materials_; }
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) { materials_ = std::move(materials); }
  std::shared_ptr<Material> SharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
  void SetSharedMaterial(std::shared_ptr<Material> material);
  // This renderer's own copy of its first material, made at the first call.
  std::shared_ptr<Material> MaterialInstance();

  void SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }
  void GetPropertyBlock(MaterialPropertyBlock& block) const { block = block_; }
  bool HasPropertyBlock() const { return !block_.Empty(); }
  const MaterialPropertyBlock& PropertyBlock() const { return block_; }

  bool castShadows = false;
  bool receiveShadows = false;
  // Added to the material's queue position among equals (later draws on top).
  int sortingOrder = 0;

  virtual std::shared_ptr<Mesh> DrawnMesh() const = 0;
  // The mesh's bounds in world space.
  Bounds WorldBounds() const;

 protected:
  void Attached() override;
  void Detached() override;

 private:
  std::vector<std::shared_ptr<Material>> materials_;
  bool ownsInstance_ = false;
  MaterialPropertyBlock block_;
};

// Holds the mesh that a MeshRenderer on the same object draws.
class MeshFilter : public Component {
 public:
  const std::shared_ptr<Mesh>& GetMesh() const { return mesh_; }
  void SetMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }

 private:
  std::shared_ptr<Mesh> mesh_;
};

class MeshRenderer : public Renderer {
 public:
  std::shared_ptr<Mesh> DrawnMesh() const override;
};

}  // namespace engine
