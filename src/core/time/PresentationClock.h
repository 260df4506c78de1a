#pragma once
// Visual time for drawing: advances smoothly with real time and follows the audio by small
// corrections, so cards neither jitter nor step backwards while the song plays.

namespace tiko {

class PresentationClock {
 public:
  // The next advancing sample starts afresh from the audio time.
  void Reset() noexcept { initialized_ = false; }
  // audio: current judgement time; realtime: the real-time clock; advancing: whether the song
  // clock is advancing now.
  double Sample(double audio, double realtime, bool advancing);

  // The playback rate, kept equal to the song clock's.
  double Rate = 1;

 private:
  double value_ = 0;
  double lastReal_ = 0;
  bool initialized_ = false;
};

}  // namespace tiko
