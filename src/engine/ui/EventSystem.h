#pragma once
// Turns pointers and keys into interface events. Pointer hits are found in reverse draw order
// (top canvas first, last-drawn graphic first) among graphics that are raycast targets, not
// under a canvas group that lets pointers through, and inside every mask and clip above them.
// Press, release and click go to the nearest handler up the tree; a drag starts once the pointer
// moved the drag threshold (10 pixels unless the pointer switched it off) and goes to the
// nearest drag handler, so a drag that starts on a button inside a scroll list scrolls the list
// and the button's press is released without a click; a release that ends a drag never clicks.
// Submit and move keys go to the selected object. One pointer per finger, plus the mouse.
// SDL's mouse, touch, wheel, key and text events arrive through the app; tests call the
// pointer methods directly.

#include <functional>
#include <map>

#include "base/Event.h"
#include "engine/input/Input.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "engine/ui/EventHandlers.h"

union SDL_Event;

namespace engine {

class App;

class EventSystem : public Behaviour {
 public:
  // The enabled event system of the scene, if any.
  static EventSystem* Current();

  float dragThreshold = 10;

  void PointerDown(int pointerId, Vector2 screen);
  void PointerMove(int pointerId, Vector2 screen);
  void PointerUp(int pointerId, Vector2 screen);
  void Scroll(Vector2 screen, Vector2 delta);
  void Submit();
  void Move(MoveDirection direction);
  void TextInput(const std::string& text);
  void Key(int key);
  // Handles an SDL event (mouse, finger, wheel, key, text input); others are ignored.
  void HandleSdlEvent(const SDL_Event& event);
  // Handles a scripted event the same way (touches, the left mouse button, keys).
  void HandleInputEvent(const InputEvent& event);

  Object* Selected() const { return selected_.Get(); }
  void SetSelected(Object* object);
  // The object hit at a screen point, or null.
  static Object* Raycast(Vector2 screen);
  // Whether some pointer is over an object (or one of its children).
  bool IsPointerOver(const Object& object) const;

  // The nearest object from `from` upwards with an enabled handler of kind H.
  template <class H>
  static Object* HandlerObject(Object* from) {
    for (Object* o = from; o != nullptr; o = o->Parent()) {
      if (Find<H>(*o) != nullptr) return o;
    }
    return nullptr;
  }
  // Calls every enabled handler of kind H on exactly this object, in component order (a press
  // reaches both a button and the motion beside it); false when it has none. Indexing copes
  // with handlers that add components; removal is deferred to the end of the frame.
  template <class H, class F>
  static bool Execute(Object* target, F call) {
    if (target == nullptr) return false;
    bool handled = false;
    const auto& components = target->Components();
    for (size_t i = 0; i < components.size(); ++i) {
      H* handler = EnabledHandler<H>(components[i].get());
      if (handler == nullptr) continue;
      handled = true;
      GuardedCall(*components[i], "interface event", [&] { call(*handler); });
    }
    return handled;
  }
  // Calls the nearest handler up the tree; returns the object that took it.
  template <class H, class F>
  static Object* ExecuteHierarchy(Object* from, F call) {
    Object* target = HandlerObject<H>(from);
    Execute<H>(target, call);
    return target;
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  template <class H>
  static H* EnabledHandler(Component* component) {
    auto* handler = dynamic_cast<H*>(component);
    if (handler == nullptr || component->IsDestroying()) return nullptr;
    auto* behaviour = dynamic_cast<Behaviour*>(component);
    if (behaviour != nullptr && !behaviour->IsActiveAndEnabled()) return nullptr;
    return handler;
  }
  template <class H>
  static H* Find(Object& object) {
    for (const auto& c : object.Components()) {
      if (H* handler = EnabledHandler<H>(c.get())) return handler;
    }
    return nullptr;
  }
  PointerEventData& Data(int pointerId);
  // Fingers get the lowest free pointer index while they are down.
  int FingerIndex(long long finger, bool keep);
  void UpdateHover(PointerEventData& data, Object* current);

  // A finger's entries are kept as spare map nodes when it lifts and reused by the next one, so
  // touching allocates nothing once as many fingers were down as will be.
  template <class Map>
  static typename Map::iterator Reinsert(Map& map, std::vector<typename Map::node_type>& spare,
                                         const typename Map::key_type& key, typename Map::mapped_type value) {
    if (spare.empty()) return map.emplace(key, std::move(value)).first;
    typename Map::node_type node = std::move(spare.back());
    spare.pop_back();
    node.key() = key;
    node.mapped() = std::move(value);
    return map.insert(std::move(node)).position;
  }
  template <class Map>
  static void Retire(Map& map, std::vector<typename Map::node_type>& spare, const typename Map::key_type& key) {
    auto found = map.find(key);
    if (found == map.end()) return;
    spare.push_back(map.extract(found));  // never more spares than fingers were ever down at once
  }

  std::map<int, PointerEventData> pointers_;
  std::map<long long, int> fingers_;  // SDL finger id → pointer id
  std::vector<std::map<int, PointerEventData>::node_type> sparePointers_;
  std::vector<std::map<long long, int>::node_type> spareFingers_;
  std::vector<Object*> oldChain_, newChain_;
  bool hovering_ = false;  // UpdateHover runs: a nested call uses lists of its own
  Ref<Object> selected_;
  App* hookedApp_ = nullptr;
  tiko::Event<const SDL_Event&>::Token token_ = 0;
  tiko::Event<const InputEvent&>::Token scriptToken_ = 0;
};

}  // namespace engine
