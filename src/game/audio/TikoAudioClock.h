#pragma once
// Stand-in audio clock recording its calls: the song and presentation clocks on the mixer's DSP
// time, without stems; the real clock replaces it under the same names.

#include <memory>
#include <string>
#include <vector>

#include "base/Event.h"
#include "core/time/PresentationClock.h"
#include "core/time/SongClock.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class AudioClip;
}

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
  // Stems and window, without playing them: the stems' sample data is loaded at once.
  void Configure(std::shared_ptr<engine::AudioClip> bed, std::shared_ptr<engine::AudioClip> drums);
  void SetWindow(double start, double duration);
  void ReleaseAudio(bool unload);
  bool AudioReady() const;
  float MonitorMix = 0;
  // Resume from the frozen audio time behind the 1.5 s lead-in of song time.
  void Resume();
  double ResumeRemaining() const;
  bool IsResuming() const { return ResumeRemaining() > 0; }
  bool IsRunning() const { return Clock.Running(); }
  // A test switch: the next StartAt throws this message (empty: none).
  std::string FailStartWith;
  std::shared_ptr<engine::AudioClip> bed_, drums_;
  double windowStart = 0, windowDuration = 0;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  static double Dsp();
  float rate_ = 1;
  double resumeDeadline_ = 0;
  tiko::Event<>::Token outputToken_ = 0;
  bool subscribed_ = false;
};

}  // namespace tiko
