#pragma once
// One visit of the listening lounge: counts audible listening time, matches taps to beats, and
// says when the visit is complete, what it is worth and whether it has been paid.

#include <set>
#include <span>
#include <string>

namespace tiko {

enum class LoungeOrigin { Wallet = 0, Revive = 1 };

class LiveLoungeSession {
 public:
  static constexpr double PlayerSeconds = 60.0;
  static constexpr double BeatWindow = 0.18;
  static constexpr int GrooveTarget = 8;

  // Raises ArgumentError "Invalid lounge session" for a non-positive or non-finite length, an
  // unknown origin, or a revive visit without a revive context.
  LiveLoungeSession(LoungeOrigin origin, std::string context, double seconds);

  const std::string& Id() const noexcept { return id_; }
  const std::string& ReviveContext() const noexcept { return reviveContext_; }
  LoungeOrigin Origin() const noexcept { return origin_; }
  double Required() const noexcept { return required_; }
  double Elapsed() const noexcept { return elapsed_; }
  bool Eligible() const noexcept { return eligible_; }
  bool Cancelled() const noexcept { return cancelled_; }
  bool Claimed() const noexcept { return claimed_; }

  int Groove() const noexcept;
  bool Bonus() const noexcept { return Groove() >= GrooveTarget; }
  bool Complete() const noexcept;
  // V the visit is worth.
  int Credit() const noexcept;

  // Once per frame with the frame's unscaled step; audibleForeground only while the lounge audio
  // is heard in the foreground with focus and not paused.
  void Advance(double delta, bool audibleForeground);
  // True when the tap counted a new beat. sourceTime: position in the loop plus the timing offset;
  // beats: sorted beat times of one loop; loop: completed loops.
  bool Tap(double sourceTime, std::span<const double> beats, int loop);
  // Raises InvalidOperation "Session not ready" unless complete and not yet claimed.
  void MarkClaimed();
  void Cancel();

 private:
  bool ListenedEnough() const noexcept;

  std::string id_;
  std::string reviveContext_;
  LoungeOrigin origin_;
  double required_;
  std::set<int> tapped_;  // loop × beat count + beat index
  double elapsed_ = 0;
  bool eligible_ = false;
  bool cancelled_ = false;
  bool claimed_ = false;
};

}  // namespace tiko
