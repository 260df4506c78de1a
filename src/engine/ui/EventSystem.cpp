/*
 * Routes platform and scripted input to interface components. Both event handlers reduce their
 * input to pointer, key and text calls; the pointer calls raycast the canvases, keep their state
 * in one PointerEventData per pointer and deliver through the handler templates. A press fixes the
 * click and drag targets that later moves and the release rely on, so PointerDown has to come
 * first for either to happen. Keys and text skip the raycast and go to the selected object, which
 * a press replaces.
 */
#include "engine/ui/EventSystem.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "engine/app/App.h"
#include "engine/render/Graphics.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

// Systems stand in the order they were enabled, and Current returns the first that is still
// active, so a second system takes over only when the first is disabled.
std::vector<EventSystem*>& Systems() {
  static std::vector<EventSystem*> systems;
  return systems;
}

// Masks and clips above the graphic (its own object included) that leave the point out.
bool Clipped(const Object& object, Vector2 screen) {
  for (const Object* o = &object; o != nullptr; o = o->Parent()) {
    auto* mask = o->GetComponent<Mask>();
    auto* clip = o->GetComponent<RectClip>();
    bool limits = (mask != nullptr && mask->IsActiveAndEnabled()) || (clip != nullptr && clip->IsActiveAndEnabled());
    // One limiting ancestor that misses the point is enough to reject the hit. A disabled mask or
    // clip limits nothing.
    if (limits && !o->GetComponent<RectTransform>()->ContainsScreenPoint(screen)) return true;
  }
  return false;
}

// Lists the object first and its root last. Null gives an empty chain, which is how UpdateHover
// handles a pointer that is over nothing.
void Chain(Object* from, std::vector<Object*>& chain) {
  chain.clear();
  for (Object* o = from; o != nullptr; o = o->Parent()) chain.push_back(o);
}

}  // namespace

EventSystem* EventSystem::Current() {
  for (EventSystem* system : Systems()) {
    if (system->IsActiveAndEnabled()) return system;
  }
  return nullptr;
}

void EventSystem::OnEnable() {
  Systems().push_back(this);
  // Without an app the system is still registered and its pointer methods still work, but no
  // events arrive by themselves.
  if (App* app = App::Current()) {
    hookedApp_ = app;
    token_ = app->PlatformEvent.Subscribe([this](const SDL_Event& e) { HandleSdlEvent(e); });
    scriptToken_ = app->ScriptedInput.Subscribe([this](const InputEvent& e) { HandleInputEvent(e); });
  }
}

void EventSystem::OnDisable() {
  auto& list = Systems();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // The stored pointer is compared before it is used: an app that is no longer current may be
  // gone, and its subscriptions with it.
  if (hookedApp_ != nullptr && App::Current() == hookedApp_) {
    hookedApp_->PlatformEvent.Unsubscribe(token_);
    hookedApp_->ScriptedInput.Unsubscribe(scriptToken_);
  }
  hookedApp_ = nullptr;
}

Object* EventSystem::Raycast(Vector2 screen) {
  // Main thread only, and never re-entered: one list serves every touch.
  static std::vector<Canvas*> canvases;
  Canvas::Enabled(canvases);
  for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
    const auto& order = (*c)->DrawOrder();
    for (auto g = order.rbegin(); g != order.rend(); ++g) {
      Graphic* graphic = *g;
      if (!graphic->raycastTarget || !graphic->IsActiveAndEnabled()) continue;
      Object& object = graphic->Owner();
      // A graphic that fails one of these tests does not block the pointer; the search goes on to
      // whatever was drawn beneath it. The two walks up the tree run only once the graphic's own
      // test has passed.
      if (!graphic->Raycast(screen) || !CanvasGroup::AllowsRaycasts(object) || Clipped(object, screen)) continue;
      return &object;
    }
  }
  return nullptr;
}

// Creates the entry on first use. Map nodes do not move, so the returned reference stays valid
// while handlers cause entries for other pointers to be added.
PointerEventData& EventSystem::Data(int pointerId) {
  auto found = pointers_.find(pointerId);
  if (found == pointers_.end()) found = Reinsert(pointers_, sparePointers_, pointerId, PointerEventData{});
  found->second.pointerId = pointerId;
  return found->second;
}

// Sends exits from the innermost object outwards, then enters from the outermost inwards, leaving
// out ancestors common to both. Moving from button A to button B in one panel exits A and enters
// B; the panel hears nothing.
void EventSystem::UpdateHover(PointerEventData& data, Object* current) {
  Object* previous = data.pointerEnter.Get();
  if (previous == current) return;
  // The chains' lists are reused; a handler that moves a pointer again gets lists of its own.
  bool nested = hovering_;
  std::vector<Object*> ownOld, ownNew;
  std::vector<Object*>& oldChain = nested ? ownOld : oldChain_;
  std::vector<Object*>& newChain = nested ? ownNew : newChain_;
  Chain(previous, oldChain);
  Chain(current, newChain);
  hovering_ = true;
  auto shared = [](const std::vector<Object*>& chain, Object* o) {
    return std::find(chain.begin(), chain.end(), o) != chain.end();
  };
  for (Object* o : oldChain) {
    // Above the first common ancestor the two chains are identical, so nothing further up is being
    // left.
    if (shared(newChain, o)) break;
    Execute<PointerExitHandler>(o, [&](PointerExitHandler& h) { h.OnPointerExit(data); });
  }
  // Changed between the two loops, so exit handlers still see the old object in the event and
  // enter handlers see the new one.
  data.pointerEnter = current;
  for (auto it = newChain.rbegin(); it != newChain.rend(); ++it) {
    if (shared(oldChain, *it)) continue;
    Execute<PointerEnterHandler>(*it, [&](PointerEnterHandler& h) { h.OnPointerEnter(data); });
  }
  // Restores the earlier value instead of writing false: when a nested call returns, the outer one
  // is still walking the shared lists.
  hovering_ = nested;
}

void EventSystem::PointerDown(int pointerId, Vector2 screen) {
  PointerEventData& data = Data(pointerId);
  data.pressed = true;
  data.position = data.pressPosition = screen;
  data.delta = {};
  data.dragging = false;
  data.eligibleForClick = true;
  data.useDragThreshold = true;
  Object* current = Raycast(screen);
  UpdateHover(data, current);
  // A press on something without a select handler above it gives null here and so clears the
  // selection. This happens before the press itself is delivered.
  SetSelected(HandlerObject<SelectHandler>(current));
  Object* press = ExecuteHierarchy<PointerDownHandler>(current, [&](PointerDownHandler& h) { h.OnPointerDown(data); });
  Object* click = HandlerObject<PointerClickHandler>(current);
  // With no press handler, the click target counts as pressed, so it still receives the pointer-up
  // if it handles one.
  data.pointerPress = press != nullptr ? press : click;
  data.rawPointerPress = current;
  data.pointerClick = click;
  data.pointerDrag = HandlerObject<DragHandler>(current);
  // Runs at press time, before any movement, so the drag target can still clear useDragThreshold,
  // which was reset to true above.
  Execute<InitializePotentialDragHandler>(
      data.pointerDrag.Get(), [&](InitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(data); });
}

void EventSystem::PointerMove(int pointerId, Vector2 screen) {
  PointerEventData& data = Data(pointerId);
  data.delta = screen - data.position;
  data.position = screen;
  UpdateHover(data, Raycast(screen));
  if (!data.pressed || !data.pointerDrag) return;
  if (!data.dragging) {
    // Measured from the press position, not from the last move, so slow movement adds up. With a
    // threshold of 10 and a press at (100, 100), a move to (104, 103) is 5 away and waits; (106,
    // 108) is exactly 10 and starts the drag.
    bool far = Vector2::Distance(screen, data.pressPosition) >= dragThreshold;
    if (data.useDragThreshold && !far) return;
    data.dragging = true;
    // A release that ends a drag never clicks; a press taken by someone else is let go.
    data.eligibleForClick = false;
    Execute<BeginDragHandler>(data.pointerDrag.Get(), [&](BeginDragHandler& h) { h.OnBeginDrag(data); });
    // Clearing the press keeps PointerUp from sending this object a second release. When one
    // object takes both press and drag, it stays pressed until the real release.
    if (data.pointerPress && data.pointerPress != data.pointerDrag) {
      Execute<PointerUpHandler>(data.pointerPress.Get(), [&](PointerUpHandler& h) { h.OnPointerUp(data); });
      data.pointerPress = nullptr;
      data.rawPointerPress = nullptr;
    }
  }
  // The move that starts the drag is delivered as a drag too, right after the begin event.
  Execute<DragHandler>(data.pointerDrag.Get(), [&](DragHandler& h) { h.OnDrag(data); });
}

// Handlers hear the release, then the click, then the end of the drag. The event's targets and
// flags are cleared only afterwards, so all three can still read them.
void EventSystem::PointerUp(int pointerId, Vector2 screen) {
  PointerEventData& data = Data(pointerId);
  data.delta = screen - data.position;
  data.position = screen;
  Object* current = Raycast(screen);
  Execute<PointerUpHandler>(data.pointerPress.Get(), [&](PointerUpHandler& h) { h.OnPointerUp(data); });
  Object* click = HandlerObject<PointerClickHandler>(current);
  // The release must resolve to the same click target as the press: pressing one button and
  // letting go over another clicks neither.
  if (data.eligibleForClick && data.pointerClick && data.pointerClick == click) {
    Execute<PointerClickHandler>(click, [&](PointerClickHandler& h) { h.OnPointerClick(data); });
  }
  if (data.dragging) Execute<EndDragHandler>(data.pointerDrag.Get(), [&](EndDragHandler& h) { h.OnEndDrag(data); });
  data.pressed = false;
  data.dragging = false;
  data.eligibleForClick = false;
  data.pointerPress = nullptr;
  data.rawPointerPress = nullptr;
  data.pointerClick = nullptr;
  data.pointerDrag = nullptr;
  // A finger leaves the screen; the mouse stays where it is.
  UpdateHover(data, pointerId >= 0 ? nullptr : current);
  // Must come last, since data refers to the entry that is taken out of the map here.
  if (pointerId >= 0) Retire(pointers_, sparePointers_, pointerId);
}

// Uses the mouse's entry. The scroll delta is cleared after delivery so later mouse events do not
// carry it.
void EventSystem::Scroll(Vector2 screen, Vector2 delta) {
  PointerEventData& data = Data(-1);
  data.position = screen;
  data.scrollDelta = delta;
  ExecuteHierarchy<ScrollHandler>(Raycast(screen), [&](ScrollHandler& h) { h.OnScroll(data); });
  data.scrollDelta = {};
}

void EventSystem::Submit() {
  Execute<SubmitHandler>(selected_.Get(), [](SubmitHandler& h) { h.OnSubmit(); });
}

void EventSystem::Move(MoveDirection direction) {
  Execute<MoveHandler>(selected_.Get(), [&](MoveHandler& h) { h.OnMove(direction); });
}

void EventSystem::TextInput(const std::string& text) {
  Execute<TextInputHandler>(selected_.Get(), [&](TextInputHandler& h) { h.OnTextInput(text); });
}

// The selected object's text handler is asked first; a key it uses goes no further, so an arrow
// key spent inside an input field does not also move the selection.
void EventSystem::Key(int key) {
  bool used = false;
  Execute<TextInputHandler>(selected_.Get(), [&](TextInputHandler& h) { used = h.OnKey(key); });
  if (used) return;
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      Submit();
      break;
    case SDLK_LEFT:
      Move(MoveDirection::Left);
      break;
    case SDLK_RIGHT:
      Move(MoveDirection::Right);
      break;
    case SDLK_UP:
      Move(MoveDirection::Up);
      break;
    case SDLK_DOWN:
      Move(MoveDirection::Down);
      break;
    default:
      break;
  }
}

void EventSystem::SetSelected(Object* object) {
  if (selected_ == object) return;
  Object* previous = selected_.Get();
  // Stored before the callbacks, so a handler that asks for Selected sees the new object, and one
  // that selects it again returns at the check above.
  selected_ = object;
  Execute<DeselectHandler>(previous, [](DeselectHandler& h) { h.OnDeselect(); });
  Execute<SelectHandler>(object, [](SelectHandler& h) { h.OnSelect(); });
}

bool EventSystem::IsPointerOver(const Object& object) const {
  for (const auto& [id, data] : pointers_) {
    for (Object* o = data.pointerEnter.Get(); o != nullptr; o = o->Parent()) {
      if (o == &object) return true;
    }
  }
  return false;
}

// With fingers A at 0 and B at 1, lifting A frees 0 for the next finger while B keeps 1. Passing
// keep as false frees the index but still returns it, so the caller can finish the release with
// it.
int EventSystem::FingerIndex(long long finger, bool keep) {
  auto found = fingers_.find(finger);
  int index = 0;
  if (found != fingers_.end()) {
    index = found->second;
  } else {
    while (std::any_of(fingers_.begin(), fingers_.end(), [&](const auto& p) { return p.second == index; })) ++index;
    Reinsert(fingers_, spareFingers_, finger, index);
  }
  if (!keep) Retire(fingers_, spareFingers_, finger);
  return index;
}

namespace {

int KeyCode(engine::Key key) {
  switch (key) {
    case engine::Key::D:
      return SDLK_d;
    case engine::Key::F:
      return SDLK_f;
    case engine::Key::J:
      return SDLK_j;
    case engine::Key::K:
      return SDLK_k;
    case engine::Key::Escape:
      return SDLK_ESCAPE;
    case engine::Key::Backspace:
      return SDLK_BACKSPACE;
    case engine::Key::Return:
      return SDLK_RETURN;
    default:
      // Other keys are still offered to the text handler, then match no case in Key.
      return SDLK_UNKNOWN;
  }
}

}  // namespace

void EventSystem::HandleInputEvent(const InputEvent& e) {
  // Taken over unscaled, so scripted positions must already be screen pixels with a bottom-left
  // origin.
  Vector2 at{e.x, e.y};
  switch (e.kind) {
    case InputKind::TouchDown:
      PointerDown(FingerIndex(e.finger, true), at);
      break;
    case InputKind::TouchMove:
      PointerMove(FingerIndex(e.finger, true), at);
      break;
    case InputKind::TouchUp:
    case InputKind::TouchCancel:
      PointerUp(FingerIndex(e.finger, false), at);
      break;
    case InputKind::MouseDown:
      if (e.button == 0) PointerDown(-1, at);
      break;
    case InputKind::MouseUp:
      if (e.button == 0) PointerUp(-1, at);
      break;
    case InputKind::MouseMove:
      PointerMove(-1, at);
      break;
    case InputKind::KeyDown:
      Key(KeyCode(e.key));
      break;
    case InputKind::KeyUp:
      break;
  }
}

void EventSystem::HandleSdlEvent(const SDL_Event& e) {
  SDL_Window* window = App::Current() != nullptr ? App::Current()->Window() : nullptr;
  int ww = Graphics::ScreenWidth(), wh = Graphics::ScreenHeight();
  if (window != nullptr) SDL_GetWindowSize(window, &ww, &wh);
  // Mouse positions come in window units, which differ from screen pixels on high-density
  // displays. With an 800x600 window on a 1600x1200 screen both factors are 2, and mouse (100, 50)
  // becomes (200, 1100) after the vertical flip. A zero window size falls back to 1.
  float sx = ww > 0 ? static_cast<float>(Graphics::ScreenWidth()) / static_cast<float>(ww) : 1;
  float sy = wh > 0 ? static_cast<float>(Graphics::ScreenHeight()) / static_cast<float>(wh) : 1;
  auto mouse = [&](int x, int y) {
    return Vector2(static_cast<float>(x) * sx,
                   static_cast<float>(Graphics::ScreenHeight()) - static_cast<float>(y) * sy);
  };
  // SDL gives finger positions as fractions of the window from the top left, so (0.25, 0.25) on a
  // 1600x1200 screen becomes (400, 900).
  auto finger = [&](float x, float y) {
    return Vector2(x * static_cast<float>(Graphics::ScreenWidth()),
                   (1 - y) * static_cast<float>(Graphics::ScreenHeight()));
  };
  auto fingerIndex = [this](SDL_FingerID id, bool keep) { return FingerIndex(id, keep); };
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      // SDL can also report touches as mouse events under this id; letting them in would press
      // twice for one finger.
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
        PointerDown(-1, mouse(e.button.x, e.button.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
        PointerUp(-1, mouse(e.button.x, e.button.y));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID) PointerMove(-1, mouse(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEWHEEL:
      if (e.wheel.which != SDL_TOUCH_MOUSEID) {
        int x = 0, y = 0;
        // The wheel event's x and y are scroll amounts, so the pointer position is asked for
        // separately.
        SDL_GetMouseState(&x, &y);
        Scroll(mouse(x, y), {static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)});
      }
      break;
    case SDL_FINGERDOWN:
      PointerDown(fingerIndex(e.tfinger.fingerId, true), finger(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_FINGERMOTION:
      PointerMove(fingerIndex(e.tfinger.fingerId, true), finger(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_FINGERUP:
      PointerUp(fingerIndex(e.tfinger.fingerId, false), finger(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_TEXTINPUT:
      TextInput(e.text.text);
      break;
    case SDL_KEYDOWN:
      // Repeats from a held key pass through as well, so holding an arrow keeps moving.
      Key(e.key.keysym.sym);
      break;
    default:
      break;
  }
}

}  // namespace engine
