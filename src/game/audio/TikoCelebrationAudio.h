#pragma once
// The short celebration sounds (finale, medal, rewind, level-up ...) on three mixer voices: the
// bed voice for "finale" and "training", the roll voice for "roll" and "shimmer", the accent voice
// for the rest. Cool-downs on real time keep them from piling up (they run on during pauses):
// each cue waits 0.35 s before it plays again ("finale" 3.5 s), and the accent cues share a gap
// of 0.26 s. Each cue has three takes (its "-2" and "-3" recordings, or the base one where they
// are missing) played in turn. A cue restarts its voice; nothing is mixed on top of it.
//
// Everything runs on the main thread; a cue only sends changes to the mixer and allocates
// nothing.

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "engine/audio/AudioMixer.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class AudioClip;
}

namespace tiko {

class TikoCelebrationAudio : public engine::Behaviour {
 public:
  using Clip = std::shared_ptr<engine::AudioClip>;
  static constexpr std::size_t Count = 12;
  static constexpr std::array<const char*, Count> Names = {"finale",  "training", "medal",   "roll",
                                                           "confirm", "row",      "shimmer", "fanfare",
                                                           "crack",   "rewind",   "credit",  "levelup"};
  static constexpr double FinaleCooldown = 3.5;
  static constexpr double Cooldown = 0.35;
  static constexpr double AccentGap = 0.26;
  enum class Voice { Accent, Bed, Roll };

  // Base volume; callers set it before each cue (the profile's volume, or cue volume × volume).
  float Gain = 1;
  // Cues that passed the cool-downs (also the silent ones), the last one's name and intensity.
  int Events = 0;
  std::string LastCue;
  float LastIntensity = 0;

  // How many cues of a name passed the cool-downs; 0 for names outside Names.
  int Played(const std::string& name) const;
  // How many cues of a name were asked for while enabled, also those a cool-down dropped (what a
  // caller meant to sound, in its order); 0 for names outside Names.
  int Requested(const std::string& name) const;

  // Plays a cue at Gain × intensity (both clamped to 0..1); names outside Names are ignored.
  void Cue(const std::string& name, float intensity);
  // The result page's form: the rank does not change the sound.
  void Cue(const std::string& name, int rank, float intensity) {
    (void)rank;
    Cue(name, intensity);
  }
  void StopRoll();
  void StopAll();
  bool Audible() const;
  bool Rolling() const;
  // The root mean square of every sample (all channels) of the cue's base clip, summed in double;
  // 0 for an unknown name or a clip whose samples cannot be read.
  double ClipRms(const std::string& cue) const;

  // Loads the cues and makes the voices once (a second call does nothing once the voices exist);
  // a missing base cue raises InvalidOperation "Missing celebration cue: <name>". The boot calls
  // it after adding the component, so a failed load stops the boot.
  void Load();
  static std::string ClipPath(const char* name, int take);
  // Gives a cue other recordings (tests, tools): the base take and the optional second and third,
  // which fall back to the base as missing files do.
  void Replace(const std::string& cue, const Clip& base, const Clip& second = nullptr, const Clip& third = nullptr);
  engine::VoiceId VoiceOf(Voice voice) const;
  // The clip a cue's take (0..2) plays, for tests.
  const Clip& Take(std::size_t cue, std::size_t take) const { return variants_[cue][take]; }

 protected:
  void Awake() override { Load(); }
  void OnDisable() override { StopAll(); }
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;

 private:
  static int IndexOf(const std::string& name);
  static int CountOf(const std::array<int, Count>& counts, const std::string& name);
  static Voice VoiceFor(std::size_t cue);
  bool PassCooldowns(std::size_t cue);
  engine::AudioMixer* Mixer() const;

  std::array<Clip, Count> clips_{};
  std::array<std::array<Clip, 3>, Count> variants_{};
  std::array<int, Count> takes_{};
  std::array<int, Count> played_{};
  std::array<int, Count> requested_{};
  engine::VoiceId accent_ = -1, bed_ = -1, roll_ = -1;
  double nextAccent_ = 0;
  std::array<double, Count> nextCue_{};
};

}  // namespace tiko
