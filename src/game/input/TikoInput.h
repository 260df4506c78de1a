#pragma once
// The contact input queue: every finger on the play surface, the mouse's left button and the
// lane keys D, F, J, K become timestamped contact events, kept until the run takes them once a
// frame and judges each at its input time. A touch gets its lane once, when it begins; its later
// movement is reported from where it began, in lane widths. Escape asks for a pause.
//
// Contacts: a finger's stable index (0 and up), the mouse −1, the key of lane L −10 − L.
// Everything runs on the main thread; the queue and the drain list are made once and swapped.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "base/Event.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"

namespace engine {
struct InputEvent;
}

namespace tiko {

class TikoInput : public engine::Behaviour {
 public:
  enum class ContactPhase { Begin = 0, Move = 1, End = 2, Cancel = 3 };
  struct TapEvent {
    int Lane = 0;
    int Contact = 0;
    std::int64_t Order = 0;
    double Timestamp = 0;
    ContactPhase Phase = ContactPhase::Begin;
    float Horizontal = 0;
    float Vertical = 0;
  };
  struct HeldFinger {
    int Id = 0;
    int Lane = 0;
  };
  struct Origin {
    engine::Vector2 Point;
    int Lane = 0;
    float Width = 1;
  };
  static constexpr std::size_t kLimit = 512;
  static constexpr int MouseContact = -1;
  static int KeyContact(int lane) { return -10 - lane; }

  std::function<int(engine::Vector2)> ResolveLane;
  std::function<float()> LanePixels;
  tiko::Event<> PauseRequested;
  tiko::Event<> Overflow;

  TikoInput();
  // Opens or closes input; both ways the queue empties and every origin is forgotten.
  void SetAccepting(bool value);
  bool Accepting() const { return accepting_; }
  // Hands the queued events to the receiver by timestamp, ties by arrival; stops when the
  // receiver closes input. A receiver's error is logged and the next event follows.
  void Drain(const std::function<void(const TapEvent&)>& receiver);
  std::vector<HeldFinger> AdoptHeldFingers();
  bool IsHeld(int id) const { return FindOrigin(id) != nullptr; }
  int LaneOf(int id) const;
  void Rebase(int id, int lane);
  std::size_t Queued() const { return queue_.size(); }
  // Adds an event (the arrival number is given here): dropped while closed; at the limit a Move
  // replaces its contact's last queued Move, and anything else overflows.
  void Enqueue(TapEvent event);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  Origin* FindOrigin(int id);
  const Origin* FindOrigin(int id) const;
  void SetOrigin(int id, const Origin& origin);
  void ForgetOrigin(int id);
  void Forget();
  bool MergeMove(const TapEvent& event);
  float LaneWidth() const;
  void Contact(int id, ContactPhase phase, engine::Vector2 point, double timestamp);
  void Touch(const engine::InputEvent& event);
  void Key(const engine::InputEvent& event);
  void Mouse(const engine::InputEvent& event, int fingersDown);
  int FingersDownAtFrameStart() const;

  std::vector<std::pair<int, Origin>> origins_;
  std::vector<TapEvent> queue_;
  std::vector<TapEvent> draining_;
  bool accepting_ = false;
  std::int64_t order_ = 0;
};

}  // namespace tiko
