#pragma once
// Stand-in contact queue recording its calls: touches of the frame queued as contact events while
// accepting (held fingers tracked always), Escape raising PauseRequested, an overflow at 512
// queued events; the real queue
// replaces it under the same names.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "base/Event.h"
#include "engine/scene/Behaviour.h"

namespace tiko {

class TikoInput : public engine::Behaviour {
 public:
  enum class ContactPhase { Begin = 0, Move = 1, End = 2, Cancel = 3 };
  struct TapEvent {
    int Lane = -1;
    int Contact = 0;
    double Timestamp = 0;
    ContactPhase Phase = ContactPhase::Begin;
    float Horizontal = 0, Vertical = 0;
  };
  static constexpr std::size_t kLimit = 512;

  std::function<int(float, float)> ResolveLane;
  std::function<float()> LanePixels;
  tiko::Event<> PauseRequested;
  tiko::Event<> Overflow;

  void SetAccepting(bool value);
  bool Accepting() const { return accepting_; }
  // Hands every queued event to the handler, in order, and empties the queue.
  void Drain(const std::function<void(const TapEvent&)>& handler);
  std::size_t Queued() const { return queue_.size(); }
  // Queues one event as a touch would (tests and the frame's touches use this).
  void Enqueue(const TapEvent& event);
  // Fingers down now, whether or not events were accepted when they touched down.
  std::vector<int> AdoptHeldFingers() const;
  bool IsHeld(int contact) const { return origins_.count(contact) > 0; }
  int LaneOf(int contact) const;
  void Rebase(int contact, int lane);

 protected:
  void Update() override;

 private:
  struct Origin {
    int lane;
    float x, y, lanePixels;
    bool adopted;  // touched down while closed: only a carried press may use it
  };
  bool accepting_ = false;
  std::vector<TapEvent> queue_;
  std::map<std::int64_t, Origin> origins_;
};

}  // namespace tiko
