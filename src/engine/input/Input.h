#pragma once
// Touches, mouse and keys of one frame. SDL events and scripted events go through the same path,
// so a headless run with a script sees exactly what a player's fingers would produce.
//
// Touches: stable per-finger indices (the lowest free index from 0 while a finger is down),
// positions in drawable pixels with the origin at the bottom left, timestamps on the real-time
// base. Mouse events that SDL makes up from touches are dropped (and SDL is told not to make up
// touches from the mouse), so nothing is seen twice.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

union SDL_Event;

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };
enum class Key { None, D, F, J, K, Escape, Backspace, Return };
enum class InputKind { TouchDown, TouchMove, TouchUp, TouchCancel, MouseDown, MouseUp, MouseMove, KeyDown, KeyUp };

// One platform event, the form both SDL and scripts produce.
struct InputEvent {
  InputKind kind = InputKind::TouchDown;
  std::int64_t finger = 0;  // the platform's finger id (touches)
  int index = -1;           // touches: the stable finger index Input gave it (-1 otherwise)
  int button = 0;           // 0 left, 1 right, 2 middle (mouse)
  Key key = Key::None;
  float x = 0, y = 0;    // drawable pixels, bottom-left origin
  double timestamp = 0;  // real-time seconds
};

struct Touch {
  int index = 0;  // stable while the finger is down
  std::int64_t finger = 0;
  TouchPhase phase = TouchPhase::Began;
  float x = 0, y = 0;
  float deltaX = 0, deltaY = 0;
  double timestamp = 0;
  bool canceled = false;
};

class Input {
 public:
  Input();

  // Starts a frame: ended touches go, the rest become stationary, per-frame flags clear.
  void BeginFrame();
  // Translates an SDL event; realNow is the real time now and drawable the output size.
  void HandleSdlEvent(const SDL_Event& event, double realNow, int drawableWidth, int drawableHeight);
  void Apply(const InputEvent& event);

  // Touches of this frame in index order, ended and cancelled ones included for this frame.
  const std::vector<Touch>& Touches() const noexcept { return touches_; }
  // Every event applied since the frame began, in order (the game's input queue reads these).
  const std::vector<InputEvent>& FrameEvents() const noexcept { return frameEvents_; }

  bool MultiTouch() const noexcept { return multiTouch_; }
  // Off: only the first finger down is tracked until it lifts.
  void SetMultiTouch(bool enabled) noexcept { multiTouch_ = enabled; }

  bool KeyHeld(Key key) const;
  bool KeyPressed(Key key) const;   // went down this frame
  bool KeyReleased(Key key) const;  // went up this frame
  bool MouseHeld(int button) const;
  bool MousePressed(int button) const;
  bool MouseReleased(int button) const;
  float MouseX() const noexcept { return mouseX_; }
  float MouseY() const noexcept { return mouseY_; }

 private:
  Touch* Find(std::int64_t finger);
  int FreeIndex() const;
  void ApplyTouch(const InputEvent& event);

  std::vector<Touch> touches_;
  std::vector<InputEvent> frameEvents_;
  bool multiTouch_ = true;
  static constexpr int kKeys = static_cast<int>(Key::Return) + 1;
  static constexpr int kButtons = 3;
  bool keyHeld_[kKeys] = {}, keyPressed_[kKeys] = {}, keyReleased_[kKeys] = {};
  bool mouseHeld_[kButtons] = {}, mousePressed_[kButtons] = {}, mouseReleased_[kButtons] = {};
  float mouseX_ = 0, mouseY_ = 0;
};

// Timed events for headless runs, handed to Input when their time has come.
//
// A script file (--input-script FILE) is a JSON array of event objects, for example
//   [{"at": 1.0, "kind": "tap", "x": 270, "y": 480},
//    {"at": 2.5, "kind": "keyDown", "key": "Escape"},
//    {"at": 2.6, "kind": "keyUp", "key": "Escape"}]
// "at": seconds on the run's real-time clock (required); "kind": "tap", "touchDown", "touchMove",
// "touchUp", "touchCancel", "mouseDown", "mouseUp", "mouseMove", "keyDown" or "keyUp" (required);
// "x", "y": drawable pixels from the bottom left (touches and mouse, required there); "finger"
// (default 0); "button" 0 left, 1 right, 2 middle (default 0); "key": "D", "F", "J", "K" or
// "Escape" (keys, required there); "hold": seconds between down and up of a tap (default 0.05).
// Any other key, a wrong type or a missing field is refused with the event's line and the field.
class InputScript {
 public:
  void Add(InputEvent event);
  // Adds every event of a script text; `source` names it in errors (ArgumentError).
  void AddJson(std::string_view text, const std::string& source);
  // Adds the events of a script file (at most 4 MiB); raises ArgumentError when it is unreadable.
  void AddFile(const std::string& path);
  // A tap (down, then up after `hold` seconds) of one finger at a point.
  void Tap(std::int64_t finger, float x, float y, double at, double hold = 0.05);
  // Applies every event whose timestamp is at or before realNow, in time order.
  void Deliver(Input& input, double realNow);
  // Takes the earliest event whose timestamp is at or before realNow; none when none is due.
  std::optional<InputEvent> Next(double realNow);
  bool Done() const noexcept { return pending_.empty(); }
  // Drops every event not delivered yet: a scripted player whose stamps a pause made stale.
  void Clear() noexcept { pending_.clear(); }

 private:
  std::deque<InputEvent> pending_;
};

}  // namespace engine
