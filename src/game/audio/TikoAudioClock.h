#pragma once
// The one component that plays a run's music and says what time it is in the song. The stems
// play on mixer voices cued to an exact sample and started at an exact output sample, and the
// song clock is anchored on that same sample, so what is heard and the clock's song time agree.
// It also plays the radio as one looping clip and the daily gig as three stem pairs, and carries
// the effects of the music itself: fades, the stem balance, the tape brake, the record's
// spin-down and the lead-in after a pause.
//
// Time words: audio time (`AudioNow`) is the song time heard now; judgement time (`Now`) adds the
// player's offset × rate; input time (`AtInput`) is judgement time at an event's real-time stamp;
// visual time (`VisualNow`) is the smoothed clock for drawing.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Event.h"
#include "core/chart/MedleyPlan.h"
#include "core/time/PresentationClock.h"
#include "core/time/SongClock.h"
#include "engine/audio/AudioMixer.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class AudioOutput;
class AudioClip;
}  // namespace engine

namespace tiko {

class TikoAudioClock : public engine::Behaviour {
 public:
  using Clip = std::shared_ptr<engine::AudioClip>;
  static constexpr double BrakeSeconds = 0.42;
  static constexpr float StemGain = 0.71f;
  static constexpr double ResumeLead = 1.5;

  SongClock Clock;
  float MasterGain = 1;
  tiko::Event<> OutputChanged;

  // Configuration: each call first stops everything as Stop does, clears a medley and sets rate 1
  // and balance 0.
  void Configure(const Clip& bed, const Clip& drums);
  // Refuses stems that, once both are decoded, differ in sample rate or length.
  void CheckStems() const;
  void SetWindow(double start, double duration);
  void ConfigureRadio(Clip clip, std::function<void(double)> seek);
  void ConfigureMedley(const std::vector<Clip>& beds, const std::vector<Clip>& drums,
                       std::shared_ptr<const MedleyPlan> plan);
  void ClearMedley();
  void ReleaseAudio(bool unload);
  float PlaybackRate() const { return playbackRate_; }
  void SetPlaybackRate(float rate);
  int MonitorMix() const { return monitorMix_; }
  // A test switch: while not empty, StartAt refuses to start with this message.
  std::string FailStartWith;
  void SetMonitorMix(int mix);

  // Play control.
  void StartAt(double songTime, double leadSeconds, bool allowPreroll);
  void Pause();
  void Resume();
  void ResumeAt(double time);
  void Stop();
  void BrakePause();
  void CancelBrake();
  bool Braking() const { return brakeUntil_ >= 0; }
  void SpinDown(double songTime, double seconds, float gain);
  void StopSpin();

  // Queries.
  double AudioNow() const;
  double Now() const;
  double VisualNow();
  double AtInput(double timestamp) const;
  double SourcePosition() const { return sourceStart_ + AudioNow(); }
  double ResumeRemaining() const;
  bool IsResuming() const { return ResumeRemaining() > 0; }
  bool IsRunning() const { return Clock.Running(); }
  bool AudioReady() const;
  bool IsMedley() const { return gigPlan_ != nullptr; }
  double MedleySourcePosition(int segment) const;
  bool MedleySourcePlaying(int segment) const;
  bool Spinning() const { return spinStarted_ >= 0; }

  // The voices, for the run's own checks and tests.
  engine::VoiceId BackingVoice() const { return backing_; }
  engine::VoiceId DrumVoice() const { return percussion_; }
  engine::VoiceId SpinVoice(int stem) const { return stem == 0 ? spinBed_ : spinDrums_; }
  double WindowDuration() const { return windowDuration_; }
  // Seconds of the configured backing stem; 0 without one.
  double BackingLength() const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  struct Gig {
    engine::VoiceId bed = -1, drums = -1;
  };
  engine::AudioMixer& Mixer() const;
  double DspNow() const;
  static double Unscaled();
  void ResetMode();
  void EnsureVoices();
  std::vector<engine::VoiceId> AllVoices() const;
  void StopVoices();
  void SetPitchAll(float pitch);
  float BackingFactor() const;
  float DrumFactor() const;
  void StartSong(double songTime, double leadSeconds, bool allowPreroll);
  void StartRadio(double songTime, double leadSeconds, bool allowPreroll);
  void StartMedley(double songTime, double leadSeconds, bool allowPreroll);
  double Anchor(double dspStart, double songStart, bool allowPreroll);
  void ResumeFrom(double songTime);
  void RateWhileRunning(float rate);
  void AdvanceBrake();
  void AdvanceSpin();
  void UpdateVolumes();
  void DestroyGig();
  engine::VoiceId MakeVoice(const std::string& name, bool loop);

  PresentationClock presentation_;
  engine::VoiceId backing_ = -1;
  engine::VoiceId percussion_ = -1;
  bool radio_ = false;
  std::function<void(double)> radioSeek_;
  std::array<Gig, 3> gig_{};
  std::shared_ptr<const MedleyPlan> gigPlan_;
  double sourceStart_ = 0;
  double windowDuration_ = 0;
  double resumeDeadline_ = -1;
  double resumeSong_ = 0;
  int monitorMix_ = 0;
  float playbackRate_ = 1;
  double brakeUntil_ = -1;
  engine::VoiceId spinBed_ = -1, spinDrums_ = -1;
  double spinStarted_ = -1;
  double spinSeconds_ = 1;
  float spinGain_ = 1;
  // The anchor of the current start, kept to re-anchor on a rate change while running.
  double anchorDsp_ = 0, anchorSong_ = 0;
  bool anchorPreroll_ = false;
  engine::AudioOutput* output_ = nullptr;
  tiko::Event<>::Token outputToken_ = 0;
  bool subscribed_ = false;
};

}  // namespace tiko
