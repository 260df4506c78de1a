#pragma once
// The three menu click sounds ("tap", "primary", "back"), three takes each played in rotation on
// one mixer voice, at most one click per 45 ms of live real time; a click asked for sooner is
// dropped, not delayed.

#include <array>
#include <memory>
#include <string>

#include "engine/audio/AudioMixer.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class AudioClip;
}

namespace tiko {

class TikoMenuAudio : public engine::Behaviour {
 public:
  static constexpr std::array<const char*, 3> Names = {"tap", "primary", "back"};
  // The resource path of a sound's take 1..3 ("Tiko/MenuSounds/tap-2").
  static std::string ClipPath(const char* name, int take);

  float Gain = 1;
  int Plays = 0;
  std::string Last;
  // Which take (1..3) the last click played.
  int LastTake = 0;

  void Play(const std::string& name);
  bool HasVoice() const { return voice_ >= 0; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  std::array<std::array<std::shared_ptr<engine::AudioClip>, 3>, 3> clips_{};
  std::array<int, 3> takes_{};
  engine::VoiceId voice_ = -1;
  double next_ = 0;
};

}  // namespace tiko
