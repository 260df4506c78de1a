/*
 * Play and Remote record the wish in selected and desired, then either resume the voice that
 * already holds the clip or start a routine that loads it. LoadRoutine and RemoteRoutine compare
 * their ticket with request after waiting and hand the clip to VoiceChange, which starts it silent
 * on the other voice and makes that voice current. Update then moves the volumes step by step, so
 * the old voice sinks while the new one rises. Stop without immediate only withdraws the wish and
 * leaves the fade to Update.
 */
#include "game/library/TikoPreview.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/app/Workers.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioOutput.h"
#include "engine/web/WebClient.h"

namespace tiko {

namespace {

constexpr float kSpectrumInterval = 1.0f / 30;
constexpr float kEnvelopeRate = 3, kVoiceRate = 2;
constexpr double kLoopFadeIn = 0.45, kLoopFadeOut = 0.65, kSeekEndMargin = 0.08;
constexpr float kSilent = 0.001f;
constexpr float kRise = 0.72f, kFall = 0.28f;
constexpr const char* kUnavailable = "Hörprobe gerade nicht verfügbar.";
constexpr const char* kUnreachable = "Hörprobe gerade nicht erreichbar. Prüfe deine Verbindung.";

bool StillLoading(const std::shared_ptr<engine::AudioClip>& clip) {
  auto state = clip->LoadState();
  return state == engine::ClipLoadState::Loading || state == engine::ClipLoadState::NotLoaded;
}

}  // namespace

engine::AudioMixer& TikoPreview::Mixer() const { return engine::App::Current()->Audio().Mixer(); }

void TikoPreview::Awake() {
  for (engine::VoiceId& voice : voices) {
    voice = Mixer().CreateVoice();
    // A negative id marks a voice that was not created; the code that uses voices checks for it
    // first.
    if (voice < 0) continue;
    Mixer().SetLoop(voice, true);
    Mixer().SetVolume(voice, 0);
  }
}

std::shared_ptr<engine::AudioClip> TikoPreview::ClipOn(int voice) const {
  engine::VoiceId id = voices[static_cast<std::size_t>(voice)];
  return id < 0 ? nullptr : Mixer().Clip(id);
}

bool TikoPreview::CarriesWithClip(const std::string& path) const {
  return loadedPath == path && ClipOn(current) != nullptr;
}

void TikoPreview::Configure(bool on, float volume) {
  enabledPreview = on;
  gain = std::clamp(volume, 0.0f, 1.0f);
  if (!on) Stop(false);
}

void TikoPreview::Resume() {
  engine::VoiceId voice = voices[static_cast<std::size_t>(current)];
  if (voice >= 0 && !Mixer().IsPlaying(voice)) Mixer().Play(voice);
}

void TikoPreview::Play(const std::string& path) {
  // Repeating a wish whose clip is still loading ends here, so the running load keeps its valid
  // ticket.
  if (!enabledPreview || path.empty() || (selected == path && desired && loadedPath != path)) return;
  if (selected != path) {
    pendingSeek = -1;
    // Needed even when no load follows: if A sounds, B is loading and A is wished again, A merely
    // resumes, and this step keeps B from taking over later.
    ++request;
  }
  selected = path;
  selectedTitle.clear();
  desired = true;
  if (!CarriesWithClip(path)) {
    StartRoutine(LoadRoutine(path, ++request));
    return;
  }
  Resume();
}

void TikoPreview::Remote(const std::string& id, const std::string& title, bool toggle) {
  const std::string url = server + "/assets/previews/" + id + ".mp3";
  if (selected == url && desired && loadedPath != url) return;
  if (selected != url) {
    pendingSeek = -1;
    ++request;
  }
  selected = url;
  selectedTitle = title;
  if (CarriesWithClip(url)) {
    if (toggle && desired) {
      Stop(false);
      Message = "Hörprobe pausiert";
      return;
    }
    // A remote wish also switches previews back on after Configure turned them off.
    enabledPreview = desired = true;
    return Resume();
  }
  enabledPreview = desired = true;
  Message = "Hörprobe wird geladen …";
  StartRoutine(RemoteRoutine(url, ++request));
}

void TikoPreview::Warm(const std::string& path) {
  if (!enabledPreview || path.empty() || cache.contains(path) || loading.contains(path)) return;
  StartRoutine(CacheRoutine(path));
}

void TikoPreview::Seek(float fraction) {
  if (!std::isfinite(fraction)) return;
  fraction = std::clamp(fraction, 0.0f, 1.0f);
  // While the current voice still holds another preview, the fraction is kept for VoiceChange to
  // apply once the wished clip arrives.
  if (ClipOn(current) == nullptr || loadedPath != selected) {
    pendingSeek = fraction;
    return;
  }
  ApplySeek(fraction);
}

void TikoPreview::ApplySeek(float fraction) {
  engine::VoiceId voice = voices[static_cast<std::size_t>(current)];
  auto clip = ClipOn(current);
  double length = clip->Length();
  // Keeps a seek to the end just short of the loop point: fraction 1 in a 30 s clip gives 29.92 s.
  // Clips shorter than the margin start at 0.
  double at = std::min(fraction * length, std::max(0.0, length - kSeekEndMargin));
  bool wasPlaying = Mixer().IsPlaying(voice);
  // The cue applies to the next play: a playing voice is restarted there.
  Mixer().Stop(voice);
  Mixer().SetPosition(voice, static_cast<std::int64_t>(std::llround(at * clip->Rate())));
  if (wasPlaying || (desired && enabledPreview)) Mixer().Play(voice);
}

void TikoPreview::Stop(bool immediate) {
  Message.clear();
  desired = false;
  pendingSeek = -1;
  // Outdates the loads under way; otherwise one could finish after the stop and start to sound.
  ++request;
  if (!immediate) return;
  for (engine::VoiceId voice : voices) {
    if (voice < 0) continue;
    Mixer().Stop(voice);
    Mixer().SetVolume(voice, 0);
  }
}

float TikoPreview::Band(int index) const { return levels[static_cast<std::size_t>(std::clamp(index, 0, kBands - 1))]; }

bool TikoPreview::Audible() const {
  engine::VoiceId voice = voices[static_cast<std::size_t>(current)];
  // While a new preview loads, loadedPath differs from selected, so this is false although the old
  // one may still be heard, and the spectrum levels sink.
  return desired && enabledPreview && loadedPath == selected && voice >= 0 && Mixer().IsPlaying(voice);
}

double TikoPreview::Seconds() const {
  auto clip = ClipOn(current);
  if (clip == nullptr || clip->Rate() <= 0) return 0;
  return static_cast<double>(Mixer().Position(voices[static_cast<std::size_t>(current)])) / clip->Rate();
}

float TikoPreview::Position() const {
  auto clip = ClipOn(current);
  if (clip == nullptr || clip->Length() <= 0) return 0;
  return static_cast<float>(Seconds() / clip->Length());
}

engine::Routine TikoPreview::LoadRoutine(std::string path, int ticket) {
  if (!cache.contains(path)) {
    // If Warm is already loading this path, wait for that load instead of decoding the clip a
    // second time.
    if (!loading.contains(path)) {
      co_await CacheRoutine(path);
    } else {
      while (loading.contains(path)) co_await engine::NextFrame{};
    }
  }
  if (ticket != request || selected != path || !desired || !enabledPreview) co_return;
  auto found = cache.find(path);
  // A clip that did not decode is as missing as no clip: it would play silence as "läuft".
  if (found != cache.end() && found->second != nullptr && found->second->LoadState() == engine::ClipLoadState::Loaded) {
    // Not owned: the cache keeps this clip, so ReleaseVoice must not unload it.
    VoiceChange(found->second, path, false);
    co_return;
  }
  Message = kUnavailable;
  desired = false;
  LogWarning("Hörprobe fehlt: " + path);
}

engine::Routine TikoPreview::CacheRoutine(std::string path) {
  // Entered before the first wait, so that Warm and LoadRoutine see the load at once. Missing
  // bytes leave no cache entry, and a later wish tries again.
  loading.insert(path);
  auto bytes = engine::Resources::LoadAudioBytes(path);
  if (bytes) {
    auto clip = engine::AudioClip::FromBytes(path, std::move(bytes->bytes));
    clip->Load(engine::Workers::Shared());
    // At the earliest the next frame takes the decoded clip, however fast the worker was: a start
    // comes at the same frame on every machine.
    do {
      co_await engine::NextFrame{};
    } while (StillLoading(clip));
    cache[path] = clip;  // kept also when it failed: a later wish does not decode it again
  }
  loading.erase(path);
  Evict();
}

// Drops at most one clip, the first in path order rather than the oldest. Clips that are selected,
// loaded or still on a voice are passed over, so the cache can stay above its limit for a while.
// The return right after erase matters, because the iterator is no longer valid.
void TikoPreview::Evict() {
  if (cache.size() <= kCacheLimit) return;
  for (auto entry = cache.begin(); entry != cache.end(); ++entry) {
    const std::string& path = entry->first;
    if (path == selected || path == loadedPath || ClipOn(0) == entry->second || ClipOn(1) == entry->second) continue;
    if (entry->second) entry->second->Unload();
    cache.erase(entry);
    return;
  }
}

engine::Routine TikoPreview::RemoteRoutine(std::string url, int ticket) {
  engine::WebRequestOptions options;
  options.url = url;
  options.timeoutSeconds = remoteSeconds;
  options.maxBytes = kRemoteLimit;  // enforced while receiving; redirects are never followed
  auto web = engine::App::Current()->Web().Send(std::move(options));
  co_await engine::WaitFor{web};
  // Checked here and again after decoding, since the wish can change during either wait.
  if (ticket != request || selected != url || !desired) co_return;
  std::shared_ptr<engine::AudioClip> clip;
  if (web->Succeeded()) {
    const std::string& body = web->Body();
    // body refers into the web request, so its bytes are copied before the request is let go.
    clip = engine::AudioClip::FromBytes(url, std::vector<std::uint8_t>(body.begin(), body.end()));
    web.reset();
    clip->Load(engine::Workers::Shared());
    while (StillLoading(clip)) co_await engine::NextFrame{};
    if (ticket != request || selected != url || !desired) co_return;
  }
  if (clip == nullptr || clip->LoadState() != engine::ClipLoadState::Loaded) {
    // Stop clears Message, so the error text has to be set after it.
    Stop(false);
    Message = kUnreachable;
    co_return;
  }
  VoiceChange(clip, url, true);
}

// Unloads only owned clips, the remote ones, which no cache entry holds. The voice is stopped
// first and then loses the clip, so it never keeps an unloaded one.
void TikoPreview::ReleaseVoice(int voice) {
  engine::VoiceId id = voices[static_cast<std::size_t>(voice)];
  if (id < 0) return;
  Mixer().Stop(id);
  if (owned[static_cast<std::size_t>(voice)]) {
    if (auto clip = Mixer().Clip(id)) clip->Unload();
    Mixer().SetClip(id, nullptr);
  }
}

// The leaving voice is not stopped here; once it is no longer current, UpdateVoices lowers it by 2
// per second, so 0.65 takes about a third of a second. A change during that fade cuts off the
// voice that was still sinking, as it is the one reused.
void TikoPreview::VoiceChange(std::shared_ptr<engine::AudioClip> clip, const std::string& path, bool isOwned) {
  int other = 1 - current;
  engine::VoiceId voice = voices[static_cast<std::size_t>(other)];
  if (voice < 0) return;
  ReleaseVoice(other);
  Mixer().SetClip(voice, std::move(clip));
  owned[static_cast<std::size_t>(other)] = isOwned;
  Mixer().SetVolume(voice, 0);
  Mixer().SetPosition(voice, 0);
  Mixer().Play(voice);
  loadedPath = path;
  // Must come before ApplySeek, which works on the current voice.
  current = other;
  if (pendingSeek >= 0) ApplySeek(pendingSeek);
  pendingSeek = -1;
  Message = selectedTitle.empty() ? "Hörprobe läuft" : "Jetzt läuft: " + selectedTitle;
}

float TikoPreview::BandTarget(float peak) {
  // A peak of 0.1 gives about 0.4, and from about 0.63 upwards the result stays at 1.
  return std::clamp(std::sqrt(std::max(peak, 0.0f) / SpectrumGain) * 7, 0.0f, 1.0f);
}

void TikoPreview::UpdateSpectrum(float now) {
  if (now < spectrumAt) return;
  spectrumAt = now + kSpectrumInterval;
  bool audible = Audible();
  if (audible) spectrum = Mixer().Spectrum(voices[static_cast<std::size_t>(current)]);
  for (int i = 0; i < kBands; ++i) {
    float target = 0;
    if (audible) {
      // Bands widen geometrically over bins 1 to 219: band 0 reads only bin 1, band 35 reads bins
      // 189 to 219. The clamps give each band at least one bin, so the lowest bands share bin 1.
      double lower = std::pow(220.0, i / 36.0), upper = std::pow(220.0, (i + 1) / 36.0);
      int first = std::clamp(static_cast<int>(std::floor(lower)), 1, 254);
      int end = std::clamp(static_cast<int>(std::ceil(upper)), first + 1, 256);
      float peak = 0;
      for (int bin = first; bin < end; ++bin) peak = std::max(peak, spectrum[static_cast<std::size_t>(bin)]);
      target = BandTarget(peak);
    }
    float& level = levels[static_cast<std::size_t>(i)];
    // Rises fast and falls slowly: from 0 towards 1 the first step reaches 0.72, while from 1
    // towards 0 it takes off only 0.28.
    level += (target - level) * (target > level ? kRise : kFall);
  }
}

void TikoPreview::UpdateVoices(float dt) {
  float goal = desired && enabledPreview ? 1.0f : 0.0f;
  // At 3 per second the envelope needs a third of a second between silence and full.
  envelope += std::clamp(goal - envelope, -kEnvelopeRate * dt, kEnvelopeRate * dt);
  for (int v = 0; v < 2; ++v) {
    engine::VoiceId voice = voices[static_cast<std::size_t>(v)];
    if (voice < 0) continue;
    auto clip = Mixer().Clip(voice);
    double shape = 0;
    if (clip != nullptr && clip->Length() > 0 && clip->Rate() > 0) {
      double time = static_cast<double>(Mixer().Position(voice)) / clip->Rate();
      // Fades both ends of the loop so that its seam is silent: in a 30 s clip the shape is 0.5 at
      // 0.225 s and again at 29.675 s.
      shape = std::clamp(std::min(time / kLoopFadeIn, (clip->Length() - time) / kLoopFadeOut), 0.0, 1.0);
    }
    float target = v == current ? static_cast<float>(shape) * gain * envelope : 0.0f;
    float volume = Mixer().Volume(voice);
    volume += std::clamp(target - volume, -kVoiceRate * dt, kVoiceRate * dt);
    Mixer().SetVolume(voice, volume);
    // The current voice is spared while desired, because its volume also drops to almost nothing
    // at the start and at the loop seam, where a stop would end the preview.
    if (volume < kSilent && (!desired || v != current) && Mixer().IsPlaying(voice)) Mixer().Stop(voice);
  }
}

void TikoPreview::Update() {
  if (voices[0] < 0 && voices[1] < 0) return;
  UpdateSpectrum(engine::Time::UnscaledTime());
  UpdateVoices(engine::Time::UnscaledDelta());
}

// Stops at once, since a fade would need further calls of Update.
void TikoPreview::OnDisable() { Stop(true); }

void TikoPreview::OnApplicationPause(bool paused) {
  if (paused) Stop(true);
}

void TikoPreview::OnDestroy() {
  for (int v = 0; v < 2; ++v) {
    // Owned clips are unloaded here; the cached ones follow below, after both voices have let go
    // of them.
    ReleaseVoice(v);
    engine::VoiceId voice = voices[static_cast<std::size_t>(v)];
    if (voice < 0) continue;
    Mixer().SetClip(voice, nullptr);
    Mixer().DestroyVoice(voice);
    voices[static_cast<std::size_t>(v)] = -1;
  }
  for (auto& [path, clip] : cache)
    if (clip) clip->Unload();
  cache.clear();
}

}  // namespace tiko
