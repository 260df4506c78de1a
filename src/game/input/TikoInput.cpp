/*
 * Turns the frame's touch events into contact events that wait in a queue for Drain. A touch down
 * records its position, lane and lane width, and later events of that finger are measured against
 * this record until it lifts or is cancelled. Accepting gates only the queue, so tracking goes on
 * while it is closed.
 */
#include "game/input/TikoInput.h"

#include "engine/app/App.h"
#include "engine/input/Input.h"

namespace tiko {

void TikoInput::SetAccepting(bool value) {
  // Opening drops the queue just as closing does, so a new session starts with no events from
  // before.
  accepting_ = value;
  queue_.clear();
}

std::vector<int> TikoInput::AdoptHeldFingers() const {
  std::vector<int> held;
  for (const auto& [finger, origin] : origins_) held.push_back(static_cast<int>(finger));
  return held;
}

int TikoInput::LaneOf(int contact) const {
  auto found = origins_.find(contact);
  return found == origins_.end() ? -1 : found->second.lane;
}

void TikoInput::Rebase(int contact, int lane) {
  auto found = origins_.find(contact);
  if (found == origins_.end()) return;
  found->second.lane = lane;
  found->second.adopted = false;  // pressed for the session: its moves and lift count now
}

void TikoInput::Drain(const std::function<void(const TapEvent&)>& handler) {
  for (const TapEvent& event : queue_) handler(event);
  queue_.clear();
}

void TikoInput::Enqueue(const TapEvent& event) {
  if (!accepting_) return;
  if (queue_.size() >= kLimit) {
    // Closes before raising, so listeners find the gate shut; the 512 waiting events and this one
    // are lost.
    SetAccepting(false);
    Overflow.Raise();
    return;
  }
  queue_.push_back(event);
}

void TikoInput::Update() {
  engine::App* app = engine::App::Current();
  if (app == nullptr) return;
  for (const engine::InputEvent& e : app->GetInput().FrameEvents()) {
    if (e.kind == engine::InputKind::KeyDown && e.key == engine::Key::Escape) PauseRequested.Raise();
    bool touch = e.kind == engine::InputKind::TouchDown || e.kind == engine::InputKind::TouchMove ||
                 e.kind == engine::InputKind::TouchUp || e.kind == engine::InputKind::TouchCancel;
    if (!touch) continue;
    if (e.kind == engine::InputKind::TouchDown) {
      int lane = ResolveLane ? ResolveLane(e.x, e.y) : -1;
      origins_[e.finger] = {lane, e.x, e.y, LanePixels ? LanePixels() : 1.0f, !accepting_};
    }
    auto origin = origins_.find(e.finger);
    if (origin == origins_.end()) continue;
    const Origin& o = origin->second;
    float width = o.lanePixels > 0 ? o.lanePixels : 1.0f;
    auto phase = e.kind == engine::InputKind::TouchDown   ? ContactPhase::Begin
                 : e.kind == engine::InputKind::TouchMove ? ContactPhase::Move
                 : e.kind == engine::InputKind::TouchUp   ? ContactPhase::End
                                                          : ContactPhase::Cancel;
    bool ended = phase == ContactPhase::End || phase == ContactPhase::Cancel;
    // A finger adopted while closed stays silent until Rebase. Offsets count in lane widths: 45
    // pixels right on a 90-pixel lane gives 0.5.
    if (accepting_ && (phase == ContactPhase::Begin || !o.adopted))
      Enqueue({o.lane, static_cast<int>(e.finger), e.timestamp, phase, (e.x - o.x) / width, (e.y - o.y) / width});
    // Erased last because o refers to this entry.
    if (ended) origins_.erase(e.finger);
  }
}

}  // namespace tiko
