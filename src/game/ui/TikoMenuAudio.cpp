/*
 * Loads nine clips up front, three takes for each of three names, and plays them through a single
 * mixer voice. Awake fills the clip table before it asks for the voice, so a valid voice also
 * means that every clip is there; Play relies on this and checks only the voice. OnDestroy hands
 * the voice back and marks it gone.
 */
#include "game/ui/TikoMenuAudio.h"

#include <algorithm>
#include <stdexcept>

#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioOutput.h"

namespace tiko {

// Take 1 has no suffix: "tap" gives tap, tap-2 and tap-3 for takes 1 to 3.
std::string TikoMenuAudio::ClipPath(const char* name, int take) {
  std::string path = std::string("Tiko/MenuSounds/") + name;
  if (take > 1) path += "-" + std::to_string(take);
  return path;
}

void TikoMenuAudio::Awake() {
  if (HasVoice()) return;
  for (std::size_t sound = 0; sound < Names.size(); ++sound) {
    for (int take = 1; take <= 3; ++take) {
      std::string path = ClipPath(Names[sound], take);
      auto bytes = engine::Resources::LoadAudioBytes(path);
      // The message names the take, so a lost "tap-2" is found at once.
      if (!bytes) throw std::runtime_error("Missing menu sound: " + path.substr(path.rfind('/') + 1));
      auto clip = engine::AudioClip::FromBytes(path, std::move(bytes->bytes));
      clip->LoadNow();
      clips_[sound][static_cast<std::size_t>(take - 1)] = std::move(clip);
    }
  }
  // Without a current app the voice stays -1, and Play then returns early.
  if (engine::App* app = engine::App::Current()) voice_ = app->Audio().Mixer().CreateVoice();
}

void TikoMenuAudio::OnDestroy() {
  engine::App* app = engine::App::Current();
  if (app != nullptr && HasVoice()) app->Audio().Mixer().DestroyVoice(voice_);
  voice_ = -1;
}

void TikoMenuAudio::Play(const std::string& name) {
  auto found = std::find(Names.begin(), Names.end(), name);
  if (found == Names.end() || Gain <= 0 || !IsActiveAndEnabled() || !HasVoice()) return;
  double now = engine::Time::RealTime();
  if (now < next_) return;
  next_ = now + 0.045;
  auto sound = static_cast<std::size_t>(found - Names.begin());
  int take = takes_[sound]++ % 3;
  engine::App::Current()->Audio().Mixer().PlayOneShot(voice_, clips_[sound][static_cast<std::size_t>(take)],
                                                      std::clamp(Gain, 0.0f, 1.0f));
  Last = name;
  LastTake = take + 1;
  ++Plays;
}

}  // namespace tiko
