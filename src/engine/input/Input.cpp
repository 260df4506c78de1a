/*
 * Turns SDL and scripted events into the state a game reads during one frame. HandleSdlEvent
 * converts an SDL event into an InputEvent and passes it to Apply, which updates the held, pressed
 * and released flags or the touch list and logs what it accepted. InputScript keeps timed events
 * sorted and feeds the due ones to the same Apply. BeginFrame has to run before a frame's events
 * are applied, because it clears the pressed and released flags and the event log.
 */
#include "engine/input/Input.h"

#include <SDL.h>

#include <algorithm>

namespace engine {
namespace {

Key KeyFor(SDL_Keycode code) {
  switch (code) {
    case SDLK_d:
      return Key::D;
    case SDLK_f:
      return Key::F;
    case SDLK_j:
      return Key::J;
    case SDLK_k:
      return Key::K;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:  // the Android back key
      return Key::Escape;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_RETURN:
      return Key::Return;
    default:
      return Key::None;
  }
}

// SDL orders its buttons left, middle, right, while here right is 1 and middle is 2, so the
// numbers need a table. Other buttons give -1, which the caller drops.
int ButtonFor(std::uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

}  // namespace

Input::Input() {
  // Each device reports once: no mouse events made from touches, no touches made from the mouse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

void Input::BeginFrame() {
  // A lifted finger stays in the list until this point, so its final position and phase can be
  // read for the rest of the frame in which it ended.
  std::erase_if(touches_,
                [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (Touch& touch : touches_) {
    touch.phase = TouchPhase::Stationary;
    touch.deltaX = touch.deltaY = 0;
  }
  frameEvents_.clear();
  // Only the pressed and released flags are cleared. The held flags carry over until an up event
  // arrives.
  std::fill(std::begin(keyPressed_), std::end(keyPressed_), false);
  std::fill(std::begin(keyReleased_), std::end(keyReleased_), false);
  std::fill(std::begin(mousePressed_), std::end(mousePressed_), false);
  std::fill(std::begin(mouseReleased_), std::end(mouseReleased_), false);
}

void Input::HandleSdlEvent(const SDL_Event& event, double realNow, int drawableWidth, int drawableHeight) {
  // SDL stamps events in milliseconds since it started; the age of the event moves it onto the
  // real-time base.
  auto stamp = [&](std::uint32_t ticks) {
    // With SDL's clock at 1016 ms, an event stamped 1000 is 0.016 s old, so at realNow 5.0 it is
    // dated 4.984.
    double age = static_cast<double>(SDL_GetTicks() - ticks) / 1000.0;
    return realNow - std::max(0.0, age);
  };
  InputEvent out;
  switch (event.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      out.kind = event.type == SDL_FINGERDOWN ? InputKind::TouchDown
                 : event.type == SDL_FINGERUP ? InputKind::TouchUp
                                              : InputKind::TouchMove;
      out.finger = event.tfinger.fingerId;
      // SDL gives finger positions as fractions of the window with y growing downwards. At a
      // drawable height of 960, a y of 0.25 becomes 0.75 * 960 = 720 from the bottom.
      out.x = event.tfinger.x * static_cast<float>(drawableWidth);
      out.y = (1.0f - event.tfinger.y) * static_cast<float>(drawableHeight);
      out.timestamp = stamp(event.tfinger.timestamp);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (event.button.which == SDL_TOUCH_MOUSEID) return;
      int button = ButtonFor(event.button.button);
      if (button < 0) return;
      out.kind = event.type == SDL_MOUSEBUTTONDOWN ? InputKind::MouseDown : InputKind::MouseUp;
      out.button = button;
      out.x = static_cast<float>(event.button.x);
      out.y = static_cast<float>(drawableHeight - event.button.y);
      out.timestamp = stamp(event.button.timestamp);
      break;
    }
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) return;
      out.kind = InputKind::MouseMove;
      out.x = static_cast<float>(event.motion.x);
      out.y = static_cast<float>(drawableHeight - event.motion.y);
      out.timestamp = stamp(event.motion.timestamp);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Auto-repeat sends further downs while a key is held, and each would set the pressed flag
      // again in a later frame.
      if (event.key.repeat) return;
      out.kind = event.type == SDL_KEYDOWN ? InputKind::KeyDown : InputKind::KeyUp;
      out.key = KeyFor(event.key.keysym.sym);
      if (out.key == Key::None) return;
      out.timestamp = stamp(event.key.timestamp);
      break;
    default:
      return;
  }
  Apply(out);
}

// Scripts call this directly, so the button and key ranges are checked here and not only during
// SDL translation. Touches return early because ApplyTouch logs its own event with the finger
// index; falling through would log it twice.
void Input::Apply(const InputEvent& event) {
  switch (event.kind) {
    case InputKind::TouchDown:
    case InputKind::TouchMove:
    case InputKind::TouchUp:
    case InputKind::TouchCancel:
      ApplyTouch(event);
      return;
    case InputKind::MouseDown:
    case InputKind::MouseUp:
      if (event.button < 0 || event.button >= kButtons) return;
      // Held follows the latest event, while pressed and released only latch. A click that goes
      // down and up within one frame leaves held false and both other flags true, so it is not
      // lost.
      mouseHeld_[event.button] = event.kind == InputKind::MouseDown;
      (event.kind == InputKind::MouseDown ? mousePressed_ : mouseReleased_)[event.button] = true;
      break;
    case InputKind::MouseMove:
      break;
    case InputKind::KeyDown:
    case InputKind::KeyUp: {
      int key = static_cast<int>(event.key);
      // Zero is Key::None, which must not set a flag or enter the event log.
      if (key <= 0 || key >= kKeys) return;
      keyHeld_[key] = event.kind == InputKind::KeyDown;
      (event.kind == InputKind::KeyDown ? keyPressed_ : keyReleased_)[key] = true;
      break;
    }
  }
  // Button events move the pointer too, so a click at a new place reads correctly without a motion
  // event before it.
  if (event.kind == InputKind::MouseDown || event.kind == InputKind::MouseUp || event.kind == InputKind::MouseMove) {
    mouseX_ = event.x;
    mouseY_ = event.y;
  }
  frameEvents_.push_back(event);
  frameEvents_.back().index = -1;
}

// Ended and cancelled touches are skipped so that a finger id that lifts and lands again within
// one frame starts a new touch. The pointer aims into touches_ and is valid only until that vector
// grows, shrinks or is sorted.
Touch* Input::Find(std::int64_t finger) {
  for (Touch& touch : touches_)
    if (touch.finger == finger && touch.phase != TouchPhase::Ended && touch.phase != TouchPhase::Canceled)
      return &touch;
  return nullptr;
}

// Tries indices upwards from 0. With fingers on 0 and 2 the result is 1. The loop ends because n
// touches can occupy at most n indices. An ended touch frees its index at once, even though it is
// still listed for this frame.
int Input::FreeIndex() const {
  for (int index = 0;; ++index) {
    bool taken = std::any_of(touches_.begin(), touches_.end(), [&](const Touch& t) {
      return t.index == index && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
    });
    if (!taken) return index;
  }
}

void Input::ApplyTouch(const InputEvent& event) {
  Touch* touch = Find(event.finger);
  if (event.kind == InputKind::TouchDown) {
    if (touch) return;  // a repeated down of a finger already down
    bool anyDown = std::any_of(touches_.begin(), touches_.end(), [](const Touch& t) {
      return t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
    });
    // Turning multi-touch off does not drop fingers already down; it refuses new ones until all of
    // them have lifted.
    if (!multiTouch_ && anyDown) return;
    Touch added;
    added.index = FreeIndex();
    added.finger = event.finger;
    added.x = event.x;
    added.y = event.y;
    added.timestamp = event.timestamp;
    touches_.push_back(added);
    // Keeps the index order that Touches() promises, since a reused low index is appended behind
    // higher ones. The sort moves elements, so the index is read from the local copy afterwards.
    std::sort(touches_.begin(), touches_.end(), [](const Touch& a, const Touch& b) { return a.index < b.index; });
    frameEvents_.push_back(event);
    frameEvents_.back().index = added.index;
    return;
  } else {
    if (!touch) return;  // not tracked (a second finger with multi-touch off)
    // Deltas add up over the frame and must be taken before the position is overwritten. Moves
    // from 100 to 110 and then 115 give a deltaX of 15.
    touch->deltaX += event.x - touch->x;
    touch->deltaY += event.y - touch->y;
    touch->x = event.x;
    touch->y = event.y;
    touch->timestamp = event.timestamp;
    if (event.kind == InputKind::TouchMove) {
      // A touch that lands and moves in the same frame stays Began, so readers of the phase still
      // see its start.
      if (touch->phase != TouchPhase::Began) touch->phase = TouchPhase::Moved;
    } else {
      // An up replaces Began as well, so a tap that fits in one frame shows only as Ended in the
      // touch list. The event log still holds both the down and the up.
      touch->phase = event.kind == InputKind::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
      touch->canceled = event.kind == InputKind::TouchCancel;
    }
  }
  frameEvents_.push_back(event);
  frameEvents_.back().index = touch->index;
}

// The index needs no check for the named keys because the arrays are sized from Key::Return, the
// last enumerator. A key added after it requires a new kKeys. The slot of Key::None is never set,
// so it reads false.
bool Input::KeyHeld(Key key) const { return keyHeld_[static_cast<int>(key)]; }
bool Input::KeyPressed(Key key) const { return keyPressed_[static_cast<int>(key)]; }
bool Input::KeyReleased(Key key) const { return keyReleased_[static_cast<int>(key)]; }
bool Input::MouseHeld(int button) const { return button >= 0 && button < kButtons && mouseHeld_[button]; }
bool Input::MousePressed(int button) const { return button >= 0 && button < kButtons && mousePressed_[button]; }
bool Input::MouseReleased(int button) const { return button >= 0 && button < kButtons && mouseReleased_[button]; }

// upper_bound places an event behind those with the same timestamp, so ties keep the order in
// which they were added. A tap with a hold of 0 therefore still delivers its down before its up.
void InputScript::Add(InputEvent event) {
  auto at = std::upper_bound(pending_.begin(), pending_.end(), event.timestamp,
                             [](double t, const InputEvent& e) { return t < e.timestamp; });
  pending_.insert(at, event);
}

void InputScript::Tap(std::int64_t finger, float x, float y, double at, double hold) {
  Add({.kind = InputKind::TouchDown, .finger = finger, .x = x, .y = y, .timestamp = at});
  Add({.kind = InputKind::TouchUp, .finger = finger, .x = x, .y = y, .timestamp = at + hold});
}

void InputScript::Deliver(Input& input, double realNow) {
  while (auto event = Next(realNow)) input.Apply(*event);
}

std::optional<InputEvent> InputScript::Next(double realNow) {
  // Add keeps the queue sorted, so looking at the front is enough: if it is not due, nothing
  // behind it is. An event stamped exactly realNow counts as due.
  if (pending_.empty() || pending_.front().timestamp > realNow) return std::nullopt;
  InputEvent event = pending_.front();
  pending_.pop_front();
  return event;
}

}  // namespace engine
