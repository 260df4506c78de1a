#pragma once
// Stand-in audio clock recording its calls: the song and presentation clocks on the mixer's DSP
// time, without stems; the real clock replaces it under the same names.

#include <string>
#include <vector>

#include "base/Event.h"
#include "core/time/PresentationClock.h"
#include "core/time/SongClock.h"
#include "engine/scene/Behaviour.h"

namespace tiko {

class TikoAudioClock : public engine::Behaviour {
 public:
  SongClock Clock;
  PresentationClock Presentation;
  float MasterGain = 1;
  tiko::Event<> OutputChanged;
  std::vector<std::string> Calls;

  double AudioNow() const;
  double Now() const;
  double VisualNow();
  double AtInput(double timestamp) const;
  void StartAt(double songTime, double leadSeconds, bool allowPreroll);
  void Pause();
  void BrakePause();
  void Stop();
  float PlaybackRate() const { return rate_; }
  void SetPlaybackRate(float rate);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  static double Dsp();
  float rate_ = 1;
  tiko::Event<>::Token outputToken_ = 0;
  bool subscribed_ = false;
};

}  // namespace tiko
