#pragma once
// The one song-preview player: two looping mixer voices that crossfade whenever the wanted
// preview changes, a small cache of built-in preview clips, MP3 previews fetched from the game's
// server into memory, and 36 smoothed spectrum levels of what is heard for the menu visualisers.
// Every load carries a ticket; only the newest wish may change the voices.

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/audio/AudioMixer.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Routine.h"

namespace tiko {

class TikoPreview : public engine::Behaviour {
 public:
  static constexpr int kBands = 36;
  static constexpr std::size_t kCacheLimit = 4;
  // Our spectrum reads about 1 in the bin of a full-scale sine; the band rule's √peak × 7 was
  // tuned for magnitudes this much smaller, so the bins are divided by it first. Chosen so the
  // demo previews' loudest band peaks near 0.9 (their loudest bins read 0.46 to 0.55 at the default
  // volume 0.65).
  static constexpr float SpectrumGain = 31;
  static constexpr std::int64_t kRemoteLimit = 8 << 20;

  std::array<engine::VoiceId, 2> voices{-1, -1};
  std::map<std::string, std::shared_ptr<engine::AudioClip>> cache;
  std::set<std::string> loading;
  std::array<float, engine::AudioMixer::kSpectrumBins> spectrum{};
  std::array<float, kBands> levels{};
  float spectrumAt = 0;
  std::array<bool, 2> owned{};
  int current = 0;
  int request = 0;
  float gain = 0.65f;
  float envelope = 0;
  float pendingSeek = -1;
  bool enabledPreview = true;
  bool desired = false;
  std::string selected;
  std::string loadedPath;
  std::string selectedTitle;
  std::string Message;
  // "https://host:port" of the game's server; set by the shell.
  std::string server;
  // The remote preview's time-out; tests lower it.
  double remoteSeconds = 18;

  void Configure(bool on, float volume);
  void Play(const std::string& path);
  void Remote(const std::string& id, const std::string& title, bool toggle);
  void Warm(const std::string& path);
  void Seek(float fraction);
  void Stop(bool immediate);
  float Band(int index) const;
  bool Requested() const { return desired && enabledPreview; }
  bool Audible() const;
  double Seconds() const;
  float Position() const;
  const std::string& CurrentPath() const { return loadedPath; }
  int CachedCount() const { return static_cast<int>(cache.size()); }
  // The band target of a peak bin magnitude: √(peak / SpectrumGain) × 7, within 0..1.
  static float BandTarget(float peak);

 protected:
  void Awake() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

 private:
  engine::AudioMixer& Mixer() const;
  std::shared_ptr<engine::AudioClip> ClipOn(int voice) const;
  bool CarriesWithClip(const std::string& path) const;
  void Resume();
  engine::Routine LoadRoutine(std::string path, int ticket);
  engine::Routine CacheRoutine(std::string path);
  engine::Routine RemoteRoutine(std::string url, int ticket);
  void Evict();
  void VoiceChange(std::shared_ptr<engine::AudioClip> clip, const std::string& path, bool isOwned);
  void ApplySeek(float fraction);
  void ReleaseVoice(int voice);
  void UpdateSpectrum(float now);
  void UpdateVoices(float dt);
};

}  // namespace tiko
