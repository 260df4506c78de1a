/*
 * Plays celebration cues on three shared voices, so a new cue cuts only what sounds on its own
 * voice. Load fills the clip table and creates the voices; Cue then looks up the name, checks the
 * cool-downs, picks the next take and restarts the voice. Pausing the app or losing its focus
 * silences all three.
 */
#include "game/audio/TikoCelebrationAudio.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "base/Errors.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioOutput.h"
#include "game/audio/ClipLoading.h"

namespace tiko {
namespace {

// These two are positions in Names, so reordering that table would move other cues onto the bed
// voice and its timing rules.
constexpr std::size_t kFinale = 0;
constexpr std::size_t kTraining = 1;

// NaN and both infinities give 0, so a broken gain or intensity is silent rather than loud.
float Clamp01(float x) { return std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f; }

// The take of a resource path, decoding started; null when there is no such resource.
TikoCelebrationAudio::Clip LoadClip(const std::string& path) {
  auto bytes = engine::Resources::LoadAudioBytes(path);
  if (!bytes) return nullptr;
  auto clip = engine::AudioClip::FromBytes(path, std::move(bytes->bytes));
  StartLoading(clip);
  return clip;
}

}  // namespace

std::string TikoCelebrationAudio::ClipPath(const char* name, int take) {
  std::string path = std::string("Tiko/Celebration/") + name;
  // Take 0 has no suffix and counting starts at 2: takes 0, 1 and 2 of "roll" end in "roll",
  // "roll-2" and "roll-3".
  if (take > 0) path += "-" + std::to_string(take + 1);
  return path;
}

engine::AudioMixer* TikoCelebrationAudio::Mixer() const {
  engine::App* app = engine::App::Current();
  return app != nullptr ? &app->Audio().Mixer() : nullptr;
}

void TikoCelebrationAudio::Load() {
  // The voices are created last, so a load that failed on a missing cue does not count as done and
  // can be tried again.
  if (accent_ >= 0) return;
  for (std::size_t cue = 0; cue < Count; ++cue) {
    clips_[cue] = LoadClip(ClipPath(Names[cue], 0));
    if (!clips_[cue]) throw InvalidOperation(std::string("Missing celebration cue: ") + Names[cue]);
  }
  for (std::size_t cue = 0; cue < Count; ++cue) {
    variants_[cue][0] = clips_[cue];
    for (int take = 1; take < 3; ++take) {
      Clip clip = LoadClip(ClipPath(Names[cue], take));
      // Extra takes are optional: an empty slot repeats the first take, so Cue can pick any of the
      // three without checking.
      variants_[cue][static_cast<std::size_t>(take)] = clip ? std::move(clip) : clips_[cue];
    }
  }
  engine::AudioMixer* mixer = Mixer();
  if (mixer == nullptr) throw InvalidOperation("The celebration sounds need a running app.");
  for (engine::VoiceId* voice : {&accent_, &bed_, &roll_}) {
    *voice = mixer->CreateVoice();
    if (*voice < 0) throw InvalidOperation("No free audio voice.");
    mixer->SetLoop(*voice, false);
  }
}

void TikoCelebrationAudio::Replace(const std::string& cue, const Clip& base, const Clip& second, const Clip& third) {
  int found = IndexOf(cue);
  if (found < 0 || !base) throw ArgumentError("Unknown celebration cue or missing clip: " + cue);
  auto index = static_cast<std::size_t>(found);
  clips_[index] = base;
  variants_[index] = {base, second ? second : base, third ? third : base};
}

void TikoCelebrationAudio::OnDestroy() {
  engine::AudioMixer* mixer = Mixer();
  for (engine::VoiceId* voice : {&accent_, &bed_, &roll_}) {
    // The app may already be gone, and with it the mixer; the ids are cleared either way.
    if (*voice >= 0 && mixer != nullptr) mixer->DestroyVoice(*voice);
    *voice = -1;
  }
}

void TikoCelebrationAudio::OnApplicationPause(bool paused) {
  if (paused) StopAll();
}

void TikoCelebrationAudio::OnApplicationFocus(bool focused) {
  if (!focused) StopAll();
}

int TikoCelebrationAudio::IndexOf(const std::string& name) {
  for (std::size_t cue = 0; cue < Count; ++cue)
    if (name == Names[cue]) return static_cast<int>(cue);
  return -1;
}

int TikoCelebrationAudio::CountOf(const std::array<int, Count>& counts, const std::string& name) {
  int cue = IndexOf(name);
  return cue < 0 ? 0 : counts[static_cast<std::size_t>(cue)];
}

int TikoCelebrationAudio::Played(const std::string& name) const { return CountOf(played_, name); }
int TikoCelebrationAudio::Requested(const std::string& name) const { return CountOf(requested_, name); }

TikoCelebrationAudio::Voice TikoCelebrationAudio::VoiceFor(std::size_t cue) {
  if (cue == kFinale || cue == kTraining) return Voice::Bed;
  std::string_view name = Names[cue];
  // Both names share one voice, so they cut each other and StopRoll silences either.
  return name == "roll" || name == "shimmer" ? Voice::Roll : Voice::Accent;
}

engine::VoiceId TikoCelebrationAudio::VoiceOf(Voice voice) const {
  switch (voice) {
    case Voice::Bed:
      return bed_;
    case Voice::Roll:
      return roll_;
    case Voice::Accent:
      break;
  }
  return accent_;
}

// The bed cues keep only their own cool-down; every other cue also keeps the shared accent gap.
bool TikoCelebrationAudio::PassCooldowns(std::size_t cue) {
  double now = engine::Time::RealTime();
  bool bed = cue == kFinale || cue == kTraining;
  // Both limits are tested before either is moved, so a refused cue does not lengthen any wait.
  if (now < nextCue_[cue] || (!bed && now < nextAccent_)) return false;
  nextCue_[cue] = now + (cue == kFinale ? FinaleCooldown : Cooldown);
  if (!bed) nextAccent_ = now + AccentGap;
  return true;
}

void TikoCelebrationAudio::Cue(const std::string& name, float intensity) {
  int found = IndexOf(name);
  if (found < 0 || !IsActiveAndEnabled()) return;
  auto cue = static_cast<std::size_t>(found);
  // Counted before the cool-downs, while played_ counts only cues that pass them; the difference
  // is the number held back.
  ++requested_[cue];
  if (!PassCooldowns(cue)) return;
  // Takes rotate 0, 1, 2, 0 and so on. The counter moves only for cues that pass the cool-downs,
  // so a held-back cue skips no take.
  const Clip& clip = variants_[cue][static_cast<std::size_t>(takes_[cue]++ % 3)];
  engine::VoiceId voice = VoiceOf(VoiceFor(cue));
  engine::AudioMixer* mixer = Mixer();
  if (voice >= 0 && mixer != nullptr) {
    float volume = Clamp01(Gain) * Clamp01(intensity);
    // One change set: the cut, the new take and its start land on the same output sample.
    engine::AudioMixer::Group group(*mixer);
    mixer->Stop(voice);
    mixer->SetPitch(voice, 1);
    mixer->SetVolume(voice, volume);
    // At volume 0 the old sound is still cut and the cue still counts as played, but nothing new
    // starts.
    if (volume > 0) {
      if (mixer->Clip(voice) != clip) mixer->SetClip(voice, clip);
      mixer->Play(voice);
    }
  }
  LastCue = name;
  LastIntensity = intensity;
  ++Events;
  ++played_[cue];
}

void TikoCelebrationAudio::StopRoll() {
  engine::AudioMixer* mixer = Mixer();
  if (roll_ >= 0 && mixer != nullptr) mixer->Stop(roll_);
}

void TikoCelebrationAudio::StopAll() {
  engine::AudioMixer* mixer = Mixer();
  if (mixer == nullptr) return;
  // Grouped so that the voices fall silent together.
  engine::AudioMixer::Group group(*mixer);
  for (engine::VoiceId voice : {accent_, bed_, roll_})
    if (voice >= 0) mixer->Stop(voice);
}

bool TikoCelebrationAudio::Audible() const {
  engine::AudioMixer* mixer = Mixer();
  if (mixer == nullptr) return false;
  std::array<engine::VoiceId, 3> voices{accent_, bed_, roll_};
  return std::any_of(voices.begin(), voices.end(),
                     [mixer](engine::VoiceId voice) { return voice >= 0 && mixer->IsPlaying(voice); });
}

bool TikoCelebrationAudio::Rolling() const {
  engine::AudioMixer* mixer = Mixer();
  return mixer != nullptr && roll_ >= 0 && mixer->IsPlaying(roll_);
}

double TikoCelebrationAudio::ClipRms(const std::string& cue) const {
  int found = IndexOf(cue);
  if (found < 0) return 0;
  const Clip& clip = clips_[static_cast<std::size_t>(found)];
  std::shared_ptr<const engine::PcmData> data = clip ? clip->Data() : nullptr;
  // A clip that is missing or has no decoded samples gives 0, which also avoids dividing by zero
  // below.
  if (!data || data->SampleCount() == 0) return 0;
  double sum = 0;
  // Widened to double before multiplying, so long clips lose little precision. Samples 0.6 and
  // -0.8 sum to 1.0, and the root of 1.0 / 2 is about 0.71.
  for (std::size_t i = 0; i < data->SampleCount(); ++i) sum += static_cast<double>(data->Sample(i)) * data->Sample(i);
  return std::sqrt(sum / static_cast<double>(data->SampleCount()));
}

}  // namespace tiko
