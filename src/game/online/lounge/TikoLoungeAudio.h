#pragma once
// The listening lounge's own music player: one song's bed (backing) and drums looping endlessly on
// two mixer voices, apart from the run's audio clock. Both voices start together on the audio
// sample clock, pause and resume at the same song second, loop together at the bed's length, count
// the bed's wraps (so the lounge can tell a beat from the same beat one loop later) and meter the
// bed's output for the stage light. Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/AudioMixer.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Routine.h"

namespace engine {
class AudioClip;
}

namespace tiko {

class TikoLoungeAudio : public engine::Behaviour {
 public:
  // Every start is scheduled this far ahead, so both voices land on one output sample.
  static constexpr double kLead = 0.12;
  static constexpr float kVoiceShare = 0.71f;
  static constexpr double kLoadSeconds = 15;
  static constexpr float kMeterInterval = 1.0f / 30;
  static constexpr float kSilentGain = 0.0001f;

  std::array<engine::VoiceId, 2> voices{-1, -1};  // 0 = bed, 1 = drums
  std::array<std::shared_ptr<engine::AudioClip>, 2> clips;
  std::array<bool, 2> owned{};  // made from a file: unloaded with the player
  std::array<float, engine::AudioMixer::kTapSize> samples{};
  double starts = 0;  // DSP seconds the scheduled start sounds at
  double cue = 0;     // the bed position the last start began at
  double saved = 0;   // the bed position to resume from
  double previous = 0;
  float nextMeter = 0;
  bool playing = false;
  float Gain = 1;
  float Level = 0;

  int Loop() const { return loop; }
  bool Ready() const;
  bool Audible() const;
  // The bed's second: exact at any frame step while playing (the mixer's position moves per block).
  double SourceTime() const;

  // Loads the bed, then the drums: resource paths, or file paths when local. Ends with the player
  // Ready or not; a stem that is missing, no audio or not loaded within 15 s leaves it not Ready.
  engine::Routine Load(std::string bed, std::string drums, bool local);
  // Hands a loaded stem (0 bed, 1 drums) to its voice; an owned one is unloaded with the player.
  void SetStem(int index, std::shared_ptr<engine::AudioClip> clip, bool isOwned);
  void Begin(double source, float gain);
  // Keeps a start position without sounding: the next Resume plays from there.
  void Cue(double source);
  void Pause();
  void Resume(float gain) { Begin(saved, gain); }
  void Stop();

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  int loop = 0;

  engine::AudioMixer& Mixer() const;
  double DspNow() const;
  double BedLength() const;
  double Wrapped(double source) const;
  void Meter();
};

}  // namespace tiko
