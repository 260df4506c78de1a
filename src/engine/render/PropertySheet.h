#pragma once
// Named shader property values (float, vector, colour, texture, matrix), as materials, property
// blocks and the global properties hold them. Names are interned to ids once, so draws compare
// integers.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector4.h"
#include "engine/render/Texture.h"

namespace engine {

// The id of a property name; the same name always gives the same id.
int PropertyId(std::string_view name);
const std::string& PropertyName(int id);

struct PropertyValue {
  enum class Type { Float, Vector, Texture, Matrix };
  Type type = Type::Float;
  Vector4 vector;  // a float is vector.x; a colour is r, g, b, a
  std::shared_ptr<Texture> texture;
  Matrix4x4 matrix;
};

class PropertySheet {
 public:
  void SetFloat(int id, float value);
  void SetVector(int id, Vector4 value);
  void SetColor(int id, Color value) { SetVector(id, static_cast<Vector4>(value)); }
  void SetTexture(int id, std::shared_ptr<Texture> texture);
  void SetMatrix(int id, const Matrix4x4& value);
  const PropertyValue* Find(int id) const;
  bool Has(int id) const { return Find(id) != nullptr; }
  float GetFloat(int id, float fallback = 0) const;
  Vector4 GetVector(int id, Vector4 fallback = {}) const;
  Color GetColor(int id, Color fallback = Color::White()) const;
  std::shared_ptr<Texture> GetTexture(int id) const;
  bool Empty() const { return entries_.empty(); }
  void Clear() { entries_.clear(); }
  // Every value of other replaces or joins this sheet's.
  void Merge(const PropertySheet& other);
  const std::vector<std::pair<int, PropertyValue>>& Entries() const { return entries_; }

 private:
  PropertyValue& Slot(int id, PropertyValue::Type type);
  std::vector<std::pair<int, PropertyValue>> entries_;
};

}  // namespace engine
