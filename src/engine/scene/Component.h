#pragma once
// A component: one piece of behaviour or data attached to an object.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "engine/scene/Ref.h"

namespace engine {

class Object;
class Scene;

class Component : public Tracked {
 public:
  ~Component() override = default;

  Object& Owner() const { return *owner_; }
  // The object's name, for messages and searches.
  const std::string& Name() const;
  // A readable type name for log lines ("engine::Camera").
  std::string TypeName() const;
  bool IsDestroying() const { return destroying_; }
  // Bits a layer above keeps about this component's type (fixed once it is attached), so that
  // steps that ask it of many components every frame need not cast; 0 until that layer first asks.
  std::uint32_t& TypeTags() const { return typeTags_; }

 protected:
  // Called by the engine right after the component joined its object, and right before it leaves
  // (its destruction). Engine components register themselves here.
  virtual void Attached() {}
  virtual void Detached() {}

 private:
  friend class Object;
  friend class Scene;
  Object* owner_ = nullptr;
  bool destroying_ = false;
  mutable std::uint32_t typeTags_ = 0;
};

// Logs a failure of game code as a warning naming the component and what it was doing.
void ReportGuardedFailure(const Component& component, std::string_view what, std::string_view message) noexcept;

// Runs game code on behalf of a component; an exception is logged and swallowed, so the frame
// goes on. Returns whether the call completed.
template <class F>
bool GuardedCall(const Component& component, std::string_view what, F&& call) noexcept {
  try {
    call();
    return true;
  } catch (const std::exception& error) {
    ReportGuardedFailure(component, what, error.what());
  } catch (...) {
    ReportGuardedFailure(component, what, "unknown exception");
  }
  return false;
}

}  // namespace engine
