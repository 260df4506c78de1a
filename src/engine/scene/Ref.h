#pragma once
// Weak handles to objects and components. The engine owns every object; game code keeps Ref<T>,
// which reads as null once the target has been destroyed (at the end of the frame it was
// destroyed in), so a stale reference never dangles.

#include <memory>

namespace engine {

// Shared by a tracked thing and every handle to it; cleared when the thing is deleted.
struct Lifeline {
  bool alive = true;
};

// Base of everything a Ref can point to.
class Tracked {
 public:
  Tracked() : lifeline_(std::make_shared<Lifeline>()) {}
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  virtual ~Tracked() { lifeline_->alive = false; }
  const std::shared_ptr<Lifeline>& LifelineOf() const { return lifeline_; }

 private:
  std::shared_ptr<Lifeline> lifeline_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : target_(target) {
    if (target) lifeline_ = target->LifelineOf();
  }
  template <class U>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

  T* Get() const { return lifeline_ && lifeline_->alive ? target_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& other) const { return Get() == other.Get(); }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  bool operator==(const T* other) const { return Get() == other; }
  void Reset() {
    lifeline_.reset();
    target_ = nullptr;
  }

 private:
  std::shared_ptr<Lifeline> lifeline_;
  T* target_ = nullptr;
};

}  // namespace engine
