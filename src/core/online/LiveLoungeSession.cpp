/*
 * Tracks one lounge visit from construction to claim or cancellation. Advance runs per frame, adds
 * capped listening time and sets the eligibility that Tap then depends on; Tap collects distinct
 * beats that feed Groove and the bonus in Credit. Once enough time is heard, MarkClaimed can close
 * the visit a single time. Claimed and cancelled exclude each other, because each transition
 * refuses to follow the other.
 */
#include "core/online/LiveLoungeSession.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/Errors.h"
#include "base/Random.h"

namespace tiko {

namespace {
constexpr double kTolerance = 1e-8;
// A long frame or a stall adds at most this much listening time.
constexpr double kMaxStep = 0.25;
}  // namespace

LiveLoungeSession::LiveLoungeSession(LoungeOrigin origin, std::string context, double seconds)
    : reviveContext_(std::move(context)), origin_(origin), required_(seconds) {
  bool knownOrigin = origin == LoungeOrigin::Wallet || origin == LoungeOrigin::Revive;
  // The check reads the member reviveContext_ because the parameter has already been moved from.
  if (!std::isfinite(seconds) || seconds <= 0 || !knownOrigin ||
      (origin == LoungeOrigin::Revive && reviveContext_.empty()))
    throw ArgumentError("Invalid lounge session");
  id_ = NewGuid();
}

int LiveLoungeSession::Groove() const noexcept {
  return static_cast<int>(std::min<std::size_t>(GrooveTarget, tapped_.size()));
}

bool LiveLoungeSession::ListenedEnough() const noexcept { return elapsed_ >= required_ - kTolerance; }

bool LiveLoungeSession::Complete() const noexcept { return !cancelled_ && ListenedEnough(); }

int LiveLoungeSession::Credit() const noexcept {
  return (origin_ == LoungeOrigin::Wallet ? 25 : 0) + (Bonus() ? 5 : 0);
}

void LiveLoungeSession::Advance(double delta, bool audibleForeground) {
  if (!audibleForeground || cancelled_ || claimed_) {
    eligible_ = false;
    return;
  }
  // Eligibility is decided before the step is added, so the frame that reaches the required time
  // still leaves it set; Tap refuses then through Complete.
  bool listening = !ListenedEnough();
  eligible_ = listening;
  if (listening && std::isfinite(delta) && delta > 0)
    elapsed_ = std::min(required_, elapsed_ + std::min(kMaxStep, delta));
}

bool LiveLoungeSession::Tap(double sourceTime, std::span<const double> beats, int loop) {
  if (loop < 0 || !std::isfinite(sourceTime) || !eligible_ || Complete()) return false;
  if (Groove() >= GrooveTarget || beats.empty()) return false;
  std::size_t index =
      static_cast<std::size_t>(std::lower_bound(beats.begin(), beats.end(), sourceTime) - beats.begin());
  // Past the last beat there is no later neighbour, so the last one is the candidate; a tap is not
  // matched to the first beat of the next loop.
  if (index == beats.size()) {
    index = beats.size() - 1;
  } else if (index > 0 && beats[index] != sourceTime) {
    // Between two beats: the nearer one, the later one on an exact tie.
    if (sourceTime - beats[index - 1] < beats[index] - sourceTime) --index;
  }
  if (std::abs(beats[index] - sourceTime) > BeatWindow + kTolerance) return false;
  // A key beyond the counter's range cannot be told apart from others: refuse the tap instead of
  // failing inside the touch handler.
  const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
  const std::uint64_t count = beats.size();
  const std::uint64_t loops = static_cast<std::uint64_t>(loop);
  // Division keeps the test itself from overflowing. With beats 0.5, 1.0, 1.5, a tap at 0.6 in
  // loop 2 picks index 0 and gets key 2 * 3 + 0 = 6; repeating that beat in the same loop inserts
  // nothing and returns false.
  if (index > limit || (loops > 0 && count > (limit - index) / loops)) return false;
  return tapped_.insert(static_cast<int>(loops * count + index)).second;
}

void LiveLoungeSession::MarkClaimed() {
  if (cancelled_ || !ListenedEnough() || claimed_) throw InvalidOperation("Session not ready");
  eligible_ = false;
  claimed_ = true;
}

void LiveLoungeSession::Cancel() {
  // A claimed visit stays claimed; cancelling it merely ends eligibility.
  if (!claimed_) cancelled_ = true;
  eligible_ = false;
}

}  // namespace tiko
