/*
 * Interns property names as ids and stores values by id. The name table is process-wide and behind
 * a mutex, while a sheet is a plain list searched from the front, with no lock of its own. Setters
 * go through Slot, which finds or adds the entry; getters go through Find and fall back when it
 * gives null.
 */
#include "engine/render/PropertySheet.h"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace engine {
namespace {

struct Names {
  std::mutex mutex;
  std::unordered_map<std::string, int> ids;
  // Indexed by id. A deque keeps references to its strings valid as it grows at the end, so
  // PropertyName can return one after unlocking.
  std::deque<std::string> names;
};

Names& TheNames() {
  static Names names;
  return names;
}

}  // namespace

int PropertyId(std::string_view name) {
  Names& n = TheNames();
  std::lock_guard lock(n.mutex);
  std::string key(name);
  auto it = n.ids.find(key);
  if (it != n.ids.end()) return it->second;
  // Ids count up from 0 in order of first use: the first name gets 0, the next 1.
  int id = static_cast<int>(n.names.size());
  n.names.push_back(key);
  n.ids.emplace(std::move(key), id);
  return id;
}

const std::string& PropertyName(int id) {
  Names& n = TheNames();
  std::lock_guard lock(n.mutex);
  static const std::string none;
  if (id < 0 || static_cast<std::size_t>(id) >= n.names.size()) return none;
  return n.names[static_cast<std::size_t>(id)];
}

// The reference holds only until another entry is added, as the entries may then move.
PropertyValue& PropertySheet::Slot(int id, PropertyValue::Type type) {
  for (auto& [key, value] : entries_)
    if (key == id) {
      value.type = type;
      return value;
    }
  entries_.push_back({id, PropertyValue{}});
  entries_.back().second.type = type;
  return entries_.back().second;
}

void PropertySheet::SetFloat(int id, float value) { Slot(id, PropertyValue::Type::Float).vector = {value, 0, 0, 0}; }
void PropertySheet::SetVector(int id, Vector4 value) { Slot(id, PropertyValue::Type::Vector).vector = value; }
void PropertySheet::SetTexture(int id, std::shared_ptr<Texture> texture) {
  Slot(id, PropertyValue::Type::Texture).texture = std::move(texture);
}
void PropertySheet::SetMatrix(int id, const Matrix4x4& value) { Slot(id, PropertyValue::Type::Matrix).matrix = value; }

const PropertyValue* PropertySheet::Find(int id) const {
  for (const auto& [key, value] : entries_)
    if (key == id) return &value;
  return nullptr;
}

// The type isn't checked: a vector (2, 3, 4, 5) read as a float gives 2.
float PropertySheet::GetFloat(int id, float fallback) const {
  const PropertyValue* v = Find(id);
  return v ? v->vector.x : fallback;
}

Vector4 PropertySheet::GetVector(int id, Vector4 fallback) const {
  const PropertyValue* v = Find(id);
  return v ? v->vector : fallback;
}

Color PropertySheet::GetColor(int id, Color fallback) const {
  const PropertyValue* v = Find(id);
  return v ? Color{v->vector.x, v->vector.y, v->vector.z, v->vector.w} : fallback;
}

std::shared_ptr<Texture> PropertySheet::GetTexture(int id) const {
  const PropertyValue* v = Find(id);
  return v ? v->texture : nullptr;
}

// Replaces the type along with the value; ids that other lacks keep theirs.
void PropertySheet::Merge(const PropertySheet& other) {
  for (const auto& [key, value] : other.entries_) Slot(key, value.type) = value;
}

}  // namespace engine
