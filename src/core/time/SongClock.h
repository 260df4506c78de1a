#pragma once
// Song time from the audio output's DSP clock. Audio time is what is heard now, judgement time
// adds the player's timing offset (scaled by the playback rate), and input time is judgement time
// at the moment a touch happened. The caller passes every clock reading; nothing here reads one.

namespace tiko {

class SongClock {
 public:
  // Anchors the clock so that songStart is heard at DSP time dspStart. With allowPreroll, song time
  // runs on before the anchor (negative distances); without it the clock holds songStart there.
  void Schedule(double dspStart, double songStart, bool allowPreroll);

  double AudioTime(double dspNow) const;
  double JudgementTime(double dspNow) const;
  bool IsAdvancing(double dspNow) const;
  // Input time of an event stamped on the real-time clock; a stamp in the future counts as now.
  double AtInput(double dspNow, double realtimeNow, double inputTimestamp) const;

  void Pause(double dspNow);
  void Stop();

  bool Running() const noexcept { return running_; }
  double Rate() const noexcept { return rate_; }
  // Accepts a finite rate above 0.1 and at most 2; anything else becomes 1. The anchors stay, so a
  // running clock applies the new rate to the whole interval since its anchor.
  void SetRate(double rate) noexcept;

  // The player's timing offset in seconds.
  double OffsetSeconds = 0;

 private:
  double Offset() const noexcept { return OffsetSeconds * rate_; }

  double anchorDsp_ = 0;
  double anchorSong_ = 0;
  double pausedSong_ = 0;
  double rate_ = 1;
  bool preroll_ = false;
  bool running_ = false;
};

}  // namespace tiko
