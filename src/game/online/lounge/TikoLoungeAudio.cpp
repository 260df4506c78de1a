/*
 * Plays two stems in step by scheduling both voices for one moment on the audio clock and working
 * out the song position from that clock. Load must leave both stems ready before Begin does
 * anything; Pause and Cue store the position that the next Resume starts from. Update applies the
 * gain to both voices each frame, then counts loops and meters the bed while it is audible. Stop
 * drops the stems, so playing again needs a new load.
 */
#include "game/online/lounge/TikoLoungeAudio.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioOutput.h"
#include "game/audio/ClipLoading.h"

namespace tiko {
namespace {

bool Loaded(const std::shared_ptr<engine::AudioClip>& clip) {
  return clip != nullptr && clip->LoadState() == engine::ClipLoadState::Loaded;
}

// Returns null when a resource is not found, which Load takes as the end of the attempt.
std::shared_ptr<engine::AudioClip> OpenStem(const std::string& path, bool local) {
  if (local) return engine::AudioClip::FromFile(path, path);
  auto bytes = engine::Resources::LoadAudioBytes(path);
  return bytes ? engine::AudioClip::FromBytes(path, std::move(bytes->bytes)) : nullptr;
}

}  // namespace

engine::AudioMixer& TikoLoungeAudio::Mixer() const { return engine::App::Current()->Audio().Mixer(); }
double TikoLoungeAudio::DspNow() const { return engine::App::Current()->Audio().DspNow(); }

void TikoLoungeAudio::Awake() {
  for (engine::VoiceId& voice : voices) {
    voice = Mixer().CreateVoice();
    if (voice >= 0) Mixer().SetLoop(voice, true);
  }
}

bool TikoLoungeAudio::Ready() const {
  // The length test matters because positions are wrapped by dividing by the bed's length.
  return voices[0] >= 0 && voices[1] >= 0 && Loaded(clips[0]) && Loaded(clips[1]) && clips[0]->Length() > 0;
}

bool TikoLoungeAudio::Audible() const {
  return playing && Ready() && DspNow() >= starts && Mixer().IsPlaying(voices[0]) && Gain > kSilentGain;
}

double TikoLoungeAudio::BedLength() const { return clips[0] ? clips[0]->Length() : 0; }

double TikoLoungeAudio::Wrapped(double source) const {
  double length = BedLength();
  if (length <= 0 || !std::isfinite(source)) return 0;
  // Subtracts whole loops, also for negative input: with a 60 s bed, 130 gives 10 and -5 gives 55.
  return std::clamp(source - std::floor(source / length) * length, 0.0, length);
}

double TikoLoungeAudio::SourceTime() const {
  if (!playing) return saved;
  // During the lead before the scheduled start the difference is negative, so the position holds
  // at the cue point.
  return Wrapped(cue + std::max(0.0, DspNow() - starts));
}

engine::Routine TikoLoungeAudio::Load(std::string bed, std::string drums, bool local) {
  const std::string paths[2] = {std::move(bed), std::move(drums)};
  for (std::size_t i = 0; i < 2; ++i) {
    std::shared_ptr<engine::AudioClip> clip = OpenStem(paths[i], local);
    if (clip == nullptr) co_return;
    StartLoading(clip);
    // The time limit is set anew for each stem, so two slow stems can take up to twice
    // kLoadSeconds.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(kLoadSeconds);
    co_await engine::WaitUntil{[&clip, limit] {
      auto state = clip->LoadState();
      return state == engine::ClipLoadState::Loaded || state == engine::ClipLoadState::Failed ||
             std::chrono::steady_clock::now() >= limit;
    }};
    if (!Loaded(clip)) co_return;
    SetStem(static_cast<int>(i), std::move(clip), local);
  }
}

void TikoLoungeAudio::SetStem(int index, std::shared_ptr<engine::AudioClip> clip, bool isOwned) {
  auto i = static_cast<std::size_t>(std::clamp(index, 0, 1));
  if (voices[i] < 0) return;
  owned[i] = isOwned;
  clips[i] = clip;
  Mixer().SetClip(voices[i], std::move(clip));
}

void TikoLoungeAudio::Begin(double source, float gain) {
  if (!Ready()) return;
  Gain = gain;
  starts = DspNow() + kLead;
  double at = Wrapped(source);
  // Setting previous as well keeps a jump to an earlier second from being counted as a loop.
  cue = saved = previous = at;
  double length = BedLength();
  for (std::size_t i = 0; i < 2; ++i) {
    engine::VoiceId voice = voices[i];
    const engine::AudioClip& clip = *clips[i];
    Mixer().Stop(voice);
    // Unequal stems wrap together at the bed's length; the shorter is silent past its end.
    Mixer().SetLoopFrames(voice, i == 0 ? 0 : std::llround(length * clip.Rate()));
    double frame = std::nearbyint(at * clip.Rate());  // ties to even
    Mixer().SetPosition(voice, std::clamp<std::int64_t>(static_cast<std::int64_t>(frame), 0, clip.Frames() - 1));
    Mixer().SetVolume(voice, Gain * kVoiceShare);
    Mixer().PlayAt(voice, starts);
  }
  playing = true;
}

void TikoLoungeAudio::Cue(double source) {
  if (playing) Pause();
  saved = previous = Wrapped(source);
}

void TikoLoungeAudio::Pause() {
  if (!playing) return;
  // The position must be read before playing is cleared, since SourceTime returns the old saved
  // value once it is false.
  saved = SourceTime();
  playing = false;
  for (engine::VoiceId voice : voices)
    if (voice >= 0) Mixer().Pause(voice);
}

void TikoLoungeAudio::Stop() {
  playing = false;
  for (std::size_t i = 0; i < 2; ++i) {
    if (voices[i] >= 0) {
      Mixer().Stop(voices[i]);
      Mixer().SetClip(voices[i], nullptr);
    }
    // Only stems made from a file are unloaded; for shared resources just the reference is
    // dropped.
    if (owned[i] && clips[i]) clips[i]->Unload();
    clips[i].reset();
    owned[i] = false;
  }
}

void TikoLoungeAudio::Update() {
  for (engine::VoiceId voice : voices)
    if (voice >= 0) Mixer().SetVolume(voice, Gain * kVoiceShare);
  if (!Audible()) return;
  double t = SourceTime();
  // A fall of more than one second marks a wrap, such as 59.9 to 0.1, while a tiny step back does
  // not.
  if (t < previous - 1) ++loop;  // the bed wrapped around
  previous = t;
  Meter();
}

void TikoLoungeAudio::Meter() {
  float now = engine::Time::UnscaledTime();
  if (now < nextMeter) return;
  nextMeter = now + kMeterInterval;
  samples = Mixer().OutputTap(voices[0]);
  double sum = 0;
  for (float sample : samples) sum += static_cast<double>(sample) * sample;
  // The level is four times the root mean square, capped at 1: an RMS of 0.1 gives 0.4, and 0.25
  // or more gives full level.
  Level = std::clamp(4 * static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size()))), 0.0f, 1.0f);
}

void TikoLoungeAudio::OnDestroy() {
  Stop();
  for (engine::VoiceId& voice : voices) {
    // At shutdown the app may already be gone, and the mixer is reached through it.
    if (voice >= 0 && engine::App::Current() != nullptr) Mixer().DestroyVoice(voice);
    voice = -1;
  }
}

}  // namespace tiko
