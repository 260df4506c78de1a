/*
 * Computes song time from the audio clock by a line through the anchors set in Schedule, scaled by
 * the rate. Pause and Stop replace the line with a fixed time until Schedule is called again.
 */
#include "core/time/SongClock.h"

#include <algorithm>

#include "base/Errors.h"
#include "base/Numbers.h"

namespace tiko {

void SongClock::Schedule(double dspStart, double songStart, bool allowPreroll) {
  if (!IsFinite(dspStart) || !IsFinite(songStart)) throw ArgumentError("Clock anchors must be finite.");
  anchorDsp_ = dspStart;
  anchorSong_ = songStart;
  pausedSong_ = songStart;
  preroll_ = allowPreroll;
  running_ = true;
}

double SongClock::AudioTime(double dspNow) const {
  if (!running_) return pausedSong_;
  double t = anchorSong_ + (dspNow - anchorDsp_) * rate_;
  return preroll_ ? t : std::max(anchorSong_, t);
}

double SongClock::JudgementTime(double dspNow) const { return AudioTime(dspNow) + Offset(); }

bool SongClock::IsAdvancing(double dspNow) const { return running_ && (preroll_ || dspNow >= anchorDsp_); }

double SongClock::AtInput(double dspNow, double realtimeNow, double inputTimestamp) const {
  // A timestamp ahead of the real-time clock counts as age zero, so input is not judged in the
  // future.
  double age = std::max(0.0, realtimeNow - inputTimestamp);
  return AudioTime(dspNow - age) + Offset();
}

void SongClock::Pause(double dspNow) {
  // Must be read while still running; afterwards AudioTime would return the old paused value.
  pausedSong_ = AudioTime(dspNow);
  running_ = false;
}

void SongClock::Stop() {
  running_ = false;
  pausedSong_ = 0;
}

void SongClock::SetRate(double rate) noexcept { rate_ = IsFinite(rate) && rate > 0.1 && rate <= 2.0 ? rate : 1.0; }

}  // namespace tiko
