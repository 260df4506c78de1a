#include "game/input/TikoInput.h"

#include <algorithm>

#include "base/Log.h"
#include "engine/app/App.h"
#include "engine/input/Input.h"

namespace tiko {
namespace {

engine::Input* FrameInput() {
  engine::App* app = engine::App::Current();
  return app != nullptr ? &app->GetInput() : nullptr;
}

bool Down(const engine::Touch& touch) {
  return touch.phase != engine::TouchPhase::Ended && touch.phase != engine::TouchPhase::Canceled;
}

int LaneOfKey(engine::Key key) {
  switch (key) {
    case engine::Key::D:
      return 0;
    case engine::Key::F:
      return 1;
    case engine::Key::J:
      return 2;
    case engine::Key::K:
      return 3;
    default:
      return -1;
  }
}

bool Earlier(const TikoInput::TapEvent& a, const TikoInput::TapEvent& b) {
  return a.Timestamp != b.Timestamp ? a.Timestamp < b.Timestamp : a.Order < b.Order;
}

}  // namespace

TikoInput::TikoInput() {
  queue_.reserve(64);
  draining_.reserve(64);
  origins_.reserve(16);
}

// ---- Origins (a small list: contacts are few, and a steady frame allocates nothing) ----

TikoInput::Origin* TikoInput::FindOrigin(int id) {
  for (auto& [contact, origin] : origins_)
    if (contact == id) return &origin;
  return nullptr;
}

const TikoInput::Origin* TikoInput::FindOrigin(int id) const { return const_cast<TikoInput*>(this)->FindOrigin(id); }

void TikoInput::SetOrigin(int id, const Origin& origin) {
  if (Origin* known = FindOrigin(id))
    *known = origin;
  else
    origins_.emplace_back(id, origin);
}

void TikoInput::ForgetOrigin(int id) {
  std::erase_if(origins_, [id](const auto& entry) { return entry.first == id; });
}

void TikoInput::Forget() {
  queue_.clear();
  origins_.clear();
}

// ---- Opening, queueing, draining ----

void TikoInput::SetAccepting(bool value) {
  accepting_ = value;
  Forget();
}

void TikoInput::Enqueue(TapEvent event) {
  if (!accepting_) return;
  if (queue_.size() >= kLimit) {
    if (event.Phase == ContactPhase::Move && MergeMove(event)) return;
    SetAccepting(false);
    Overflow.Raise();
    return;
  }
  event.Order = order_++;
  queue_.push_back(event);
}

// A finger dragging across a slow frame makes many moves: the newest one stands for those before
// it, as long as nothing else of that contact (an End above all) came after them.
bool TikoInput::MergeMove(const TapEvent& event) {
  for (auto it = queue_.rbegin(); it != queue_.rend(); ++it) {
    if (it->Contact != event.Contact) continue;
    if (it->Phase != ContactPhase::Move) return false;
    std::int64_t order = it->Order;
    *it = event;
    it->Order = order;
    return true;
  }
  return false;
}

void TikoInput::Drain(const std::function<void(const TapEvent&)>& receiver) {
  std::swap(queue_, draining_);
  std::sort(draining_.begin(), draining_.end(), Earlier);
  for (const TapEvent& event : draining_) {
    if (!accepting_) break;
    try {
      receiver(event);
    } catch (const std::exception& error) {
      LogFailure("TikoInput", error);
    }
  }
  draining_.clear();
}

// ---- Fingers ----

float TikoInput::LaneWidth() const {
  if (LanePixels) return std::max(1.0f, LanePixels());
  engine::App* app = engine::App::Current();
  return std::max(1.0f, app != nullptr ? static_cast<float>(app->ScreenWidth()) / 4 : 1.0f);
}

std::vector<TikoInput::HeldFinger> TikoInput::AdoptHeldFingers() {
  std::vector<HeldFinger> adopted;
  engine::Input* input = FrameInput();
  if (!accepting_ || input == nullptr || !ResolveLane) return adopted;
  for (const engine::Touch& touch : input->Touches()) {
    if (!Down(touch) || IsHeld(touch.index)) continue;
    engine::Vector2 point{touch.x, touch.y};
    int lane = ResolveLane(point);
    if (lane < 0) continue;
    SetOrigin(touch.index, {point, lane, LaneWidth()});
    adopted.push_back({touch.index, lane});
  }
  return adopted;
}

int TikoInput::LaneOf(int id) const {
  engine::Input* input = FrameInput();
  if (input == nullptr || !ResolveLane) return -1;
  for (const engine::Touch& touch : input->Touches())
    if (touch.index == id && Down(touch)) return ResolveLane({touch.x, touch.y});
  return -1;
}

void TikoInput::Rebase(int id, int lane) {
  engine::Input* input = FrameInput();
  Origin* origin = FindOrigin(id);
  if (origin != nullptr && input != nullptr) {
    for (const engine::Touch& touch : input->Touches()) {
      if (touch.index != id || !Down(touch)) continue;
      origin->Point = {touch.x, touch.y};
      origin->Lane = lane;
    }
  }
  std::erase_if(queue_, [id](const TapEvent& e) { return e.Contact == id && e.Phase == ContactPhase::Move; });
}

// ---- The frame's events ----

void TikoInput::OnEnable() {
  if (engine::Input* input = FrameInput()) input->SetMultiTouch(true);
}

void TikoInput::OnDisable() {
  if (engine::Input* input = FrameInput()) input->SetMultiTouch(false);
  Forget();
}

void TikoInput::Contact(int id, ContactPhase phase, engine::Vector2 point, double timestamp) {
  if (!accepting_) return;
  if (phase == ContactPhase::Begin) {
    if (!ResolveLane) return;
    int lane = ResolveLane(point);
    if (lane < 0) return;
    SetOrigin(id, {point, lane, LaneWidth()});
  }
  const Origin* origin = FindOrigin(id);
  if (origin == nullptr) return;
  Enqueue({.Lane = origin->Lane,
           .Contact = id,
           .Timestamp = timestamp,
           .Phase = phase,
           .Horizontal = (point.x - origin->Point.x) / origin->Width,
           .Vertical = (point.y - origin->Point.y) / origin->Width});
  if (phase == ContactPhase::End || phase == ContactPhase::Cancel) ForgetOrigin(id);
}

void TikoInput::Touch(const engine::InputEvent& e) {
  using engine::InputKind;
  ContactPhase phase = e.kind == InputKind::TouchDown   ? ContactPhase::Begin
                       : e.kind == InputKind::TouchMove ? ContactPhase::Move
                       : e.kind == InputKind::TouchUp   ? ContactPhase::End
                                                        : ContactPhase::Cancel;
  Contact(e.index, phase, {e.x, e.y}, e.timestamp);
}

void TikoInput::Key(const engine::InputEvent& e) {
  if (e.kind == engine::InputKind::KeyDown && e.key == engine::Key::Escape) {
    PauseRequested.Raise();
    return;
  }
  int lane = LaneOfKey(e.key);
  if (lane < 0) return;
  bool down = e.kind == engine::InputKind::KeyDown;
  Enqueue({.Lane = lane,
           .Contact = KeyContact(lane),
           .Timestamp = e.timestamp,
           .Phase = down ? ContactPhase::Begin : ContactPhase::End});
}

void TikoInput::Mouse(const engine::InputEvent& e, int fingersDown) {
  using engine::InputKind;
  if (e.kind != InputKind::MouseMove && e.button != 0) return;
  if (e.kind == InputKind::MouseDown) {
    if (fingersDown == 0) Contact(MouseContact, ContactPhase::Begin, {e.x, e.y}, e.timestamp);
  } else if (e.kind == InputKind::MouseUp) {
    Contact(MouseContact, ContactPhase::End, {e.x, e.y}, e.timestamp);
  } else if (IsHeld(MouseContact)) {
    Contact(MouseContact, ContactPhase::Move, {e.x, e.y}, e.timestamp);
  }
}

// Touches() shows the frame's end; the fingers down when its first event came are those down now,
// less the ones that went down during the frame, plus the ones that lifted.
int TikoInput::FingersDownAtFrameStart() const {
  engine::Input* input = FrameInput();
  int down = static_cast<int>(std::count_if(input->Touches().begin(), input->Touches().end(), Down));
  for (const engine::InputEvent& e : input->FrameEvents()) {
    if (e.kind == engine::InputKind::TouchDown) --down;
    if (e.kind == engine::InputKind::TouchUp || e.kind == engine::InputKind::TouchCancel) ++down;
  }
  return down;
}

void TikoInput::Update() {
  engine::Input* input = FrameInput();
  if (input == nullptr) return;
  int fingersDown = FingersDownAtFrameStart();
  using engine::InputKind;
  for (const engine::InputEvent& e : input->FrameEvents()) {
    switch (e.kind) {
      case InputKind::TouchDown:
        ++fingersDown;
        Touch(e);
        break;
      case InputKind::TouchUp:
      case InputKind::TouchCancel:
        --fingersDown;
        Touch(e);
        break;
      case InputKind::TouchMove:
        Touch(e);
        break;
      case InputKind::KeyDown:
      case InputKind::KeyUp:
        Key(e);
        break;
      default:
        Mouse(e, fingersDown);
        break;
    }
  }
}

}  // namespace tiko
