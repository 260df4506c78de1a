/*
 * Lists each attached renderer with its scene, works out its world bounds, and keeps its materials
 * shared until its own copy of the first is asked for.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

namespace engine {

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
  if (materials_.empty())
    materials_.push_back(std::move(material));
  else
    materials_[0] = std::move(material);
  // The slot holds a shared material again, so the next MaterialInstance() must copy it before
  // handing it out.
  ownsInstance_ = false;
}

std::shared_ptr<Material> Renderer::MaterialInstance() {
  if (materials_.empty() || !materials_[0]) return nullptr;
  if (!ownsInstance_) {
    materials_[0] = std::make_shared<Material>(*materials_[0]);
    ownsInstance_ = true;
  }
  return materials_[0];
}

Bounds Renderer::WorldBounds() const {
  auto mesh = DrawnMesh();
  // Without a mesh the bounds are an empty box at the object's position.
  if (!mesh) return Bounds(Owner().Position(), Vector3::Zero());
  return mesh->GetBounds().Transformed(Owner().LocalToWorld());
}

void Renderer::Attached() { Owner().OwnerScene().Renderers().push_back(this); }

void Renderer::Detached() {
  auto& list = Owner().OwnerScene().Renderers();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

std::shared_ptr<Mesh> MeshRenderer::DrawnMesh() const {
  auto* filter = Owner().GetComponent<MeshFilter>();
  return filter ? filter->GetMesh() : nullptr;
}

}  // namespace engine
