/*
 * Ties a material to its shader: a null shader is refused, the shader's name is taken over, and a
 * negative queue defers to the shader's.
 */
#include "engine/render/Material.h"

#include "base/Errors.h"

namespace engine {

Material::Material(std::shared_ptr<Shader> shader) : shader_(std::move(shader)) {
  if (!shader_) throw tiko::ArgumentError("A material needs a shader.");
  if (shader_) name_ = shader_->Name();
}

int Material::RenderQueue() const { return queue_ >= 0 ? queue_ : shader_->Queue(); }

bool Material::HasProperty(const std::string& name) const { return shader_ && shader_->HasProperty(PropertyId(name)); }

}  // namespace engine
