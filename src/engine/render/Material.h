/*
 * Puts string-named setters and getters over a PropertySheet: PropertyId turns the property name
 * into an integer and the sheet keeps the value under it. Material adds a shader, a name and a
 * queue override, while MaterialPropertyBlock is a bare sheet that also takes ids, so a caller can
 * look a name up once and reuse it. Setters don't ask the shader whether it knows the name;
 * HasProperty does.
 */
#pragma once
// A shader plus named property values. Copying a material copies its values; swapping the shader
// keeps them. The render queue is the shader's unless set here.

#include <memory>
#include <string>

#include "engine/render/PropertySheet.h"
#include "engine/render/Shader.h"

namespace engine {

// Copies share the shader and the textures through their shared_ptrs, but each has its own name,
// queue and sheet.
class Material {
 public:
  explicit Material(std::shared_ptr<Shader> shader);
  Material(const Material& other) = default;
  Material& operator=(const Material& other) = default;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::shared_ptr<Shader>& GetShader() const { return shader_; }
  // Leaves the name and any queue override as they were, so the name may still be the former
  // shader's.
  void SetShader(std::shared_ptr<Shader> shader) { shader_ = std::move(shader); }
  // The shader's queue unless one was set (−1 goes back to the shader's).
  int RenderQueue() const;
  // Any negative value, not just −1, hands the choice back to the shader; 0 counts as an override.
  void SetRenderQueue(int queue) { queue_ = queue; }

  void SetFloat(const std::string& name, float value) { properties_.SetFloat(PropertyId(name), value); }
  // Stored as a float, which is exact up to 16777216; 16777217 would read back as 16777216.
  void SetInt(const std::string& name, int value) { SetFloat(name, static_cast<float>(value)); }
  void SetVector(const std::string& name, Vector4 value) { properties_.SetVector(PropertyId(name), value); }
  void SetColor(const std::string& name, Color value) { properties_.SetColor(PropertyId(name), value); }
  void SetTexture(const std::string& name, std::shared_ptr<Texture> texture) {
    properties_.SetTexture(PropertyId(name), std::move(texture));
  }
  void SetMatrix(const std::string& name, const Matrix4x4& value) { properties_.SetMatrix(PropertyId(name), value); }
  // An unset property reads as the sheet's default: 0 for a float, white for a colour, null for a
  // texture.
  float GetFloat(const std::string& name) const { return properties_.GetFloat(PropertyId(name)); }
  Vector4 GetVector(const std::string& name) const { return properties_.GetVector(PropertyId(name)); }
  Color GetColor(const std::string& name) const { return properties_.GetColor(PropertyId(name)); }
  std::shared_ptr<Texture> GetTexture(const std::string& name) const {
    return properties_.GetTexture(PropertyId(name));
  }
  // Whether the shader reads the property.
  bool HasProperty(const std::string& name) const;

  // Shorthands for the built-in "_Color", "_MainTex" and "_MainTex_ST".
  Color MainColor() const { return properties_.GetColor(PropertyId("_Color")); }
  void SetMainColor(Color color) { SetColor("_Color", color); }
  std::shared_ptr<Texture> MainTexture() const { return GetTexture("_MainTex"); }
  void SetMainTexture(std::shared_ptr<Texture> texture) { SetTexture("_MainTex", std::move(texture)); }
  // Packs both pairs into one vector: scale (2, 3) and offset (0.5, 0) become (2, 3, 0.5, 0).
  void SetMainTextureScaleOffset(Vector2 scale, Vector2 offset) {
    SetVector("_MainTex_ST", {scale.x, scale.y, offset.x, offset.y});
  }

  const PropertySheet& Properties() const { return properties_; }
  PropertySheet& Properties() { return properties_; }

 private:
  std::string name_;
  std::shared_ptr<Shader> shader_;
  int queue_ = -1;
  PropertySheet properties_;
};

// Values applied to one renderer on top of its materials, without copying them.
class MaterialPropertyBlock {
 public:
  void SetFloat(const std::string& name, float value) { sheet_.SetFloat(PropertyId(name), value); }
  // Takes an id from PropertyId, sparing the name lookup and its lock on each call.
  void SetFloat(int id, float value) { sheet_.SetFloat(id, value); }
  void SetVector(const std::string& name, Vector4 value) { sheet_.SetVector(PropertyId(name), value); }
  void SetVector(int id, Vector4 value) { sheet_.SetVector(id, value); }
  void SetColor(const std::string& name, Color value) { sheet_.SetColor(PropertyId(name), value); }
  void SetColor(int id, Color value) { sheet_.SetColor(id, value); }
  void SetTexture(const std::string& name, std::shared_ptr<Texture> texture) {
    sheet_.SetTexture(PropertyId(name), std::move(texture));
  }
  float GetFloat(const std::string& name) const { return sheet_.GetFloat(PropertyId(name)); }
  Vector4 GetVector(const std::string& name) const { return sheet_.GetVector(PropertyId(name)); }
  Color GetColor(const std::string& name) const { return sheet_.GetColor(PropertyId(name)); }
  bool Empty() const { return sheet_.Empty(); }
  void Clear() { sheet_.Clear(); }
  const PropertySheet& Sheet() const { return sheet_; }

 private:
  PropertySheet sheet_;
};

}  // namespace engine
