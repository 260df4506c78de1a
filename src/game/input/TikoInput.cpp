#include "game/input/TikoInput.h"

#include "engine/app/App.h"
#include "engine/input/Input.h"

namespace tiko {

void TikoInput::SetAccepting(bool value) {
  accepting_ = value;
  queue_.clear();
  origins_.clear();
}

void TikoInput::Drain(const std::function<void(const TapEvent&)>& handler) {
  for (const TapEvent& event : queue_) handler(event);
  queue_.clear();
}

void TikoInput::Enqueue(const TapEvent& event) {
  if (!accepting_) return;
  if (queue_.size() >= kLimit) {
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
    if (!touch || !accepting_) continue;
    if (e.kind == engine::InputKind::TouchDown) {
      int lane = ResolveLane ? ResolveLane(e.x, e.y) : -1;
      origins_[e.finger] = {lane, e.x, e.y, LanePixels ? LanePixels() : 1.0f};
    }
    auto origin = origins_.find(e.finger);
    if (origin == origins_.end()) continue;
    const Origin& o = origin->second;
    float width = o.lanePixels > 0 ? o.lanePixels : 1.0f;
    auto phase = e.kind == engine::InputKind::TouchDown   ? ContactPhase::Begin
                 : e.kind == engine::InputKind::TouchMove ? ContactPhase::Move
                 : e.kind == engine::InputKind::TouchUp   ? ContactPhase::End
                                                          : ContactPhase::Cancel;
    Enqueue({o.lane, static_cast<int>(e.finger), e.timestamp, phase, (e.x - o.x) / width, (e.y - o.y) / width});
    if (phase == ContactPhase::End || phase == ContactPhase::Cancel) origins_.erase(e.finger);
  }
}

}  // namespace tiko
