// Installed songs and playable variants: per song id the newest record whose package was ready
// when it was entered, saved as a feed-shaped file, so a new package revision of a downloaded song
// leaves the old one playable until the new one is complete; and the record a page shows and a
// start plays, with the stems of an installed package loaded for the audio clock.

#include <chrono>
#include <cmath>
#include <exception>

#include "base/Files.h"
#include "base/Json.h"
#include "base/Log.h"
#include "core/catalog/CatalogRules.h"
#include "engine/app/App.h"
#include "engine/app/Workers.h"
#include "engine/audio/AudioClip.h"
#include "engine/scene/Routine.h"
#include "game/audio/TikoAudioClock.h"
#include "game/library/SavedCatalog.h"
#include "game/library/TikoPackages.h"
#include "game/shell/TikoGame.h"

namespace tiko {
namespace {

constexpr const char* kNotSaved = "Offline-Songstand konnte nicht gesichert werden";
constexpr const char* kNotOpened = "Der heruntergeladene Song konnte nicht geöffnet werden.";
constexpr const char* kStemsDiffer = "Die Musikspuren passen nicht zusammen.";
constexpr double kStemLimitSeconds = 15;
constexpr double kDurationTolerance = 0.15;
constexpr double kStemTolerance = 0.02;
// Tolerances compare lengths computed from whole sample frames: a hair of slack keeps an exact
// 0.15 s from failing on rounding.
constexpr double kSlack = 1e-9;

const PackageFile* Entry(const Song& song, const std::string& name) {
  if (!song.packageFiles) return nullptr;
  for (const PackageFile& entry : *song.packageFiles)
    if (entry.name == name) return &entry;
  return nullptr;
}

bool SameStem(const Song& a, const Song& b, const std::string& name) {
  const PackageFile* left = Entry(a, name);
  const PackageFile* right = Entry(b, name);
  return left != nullptr && right != nullptr && left->sha256 == right->sha256 && left->bytes == right->bytes;
}

// The clip of one stem file, decoded on the shared workers; none when it fails or takes longer
// than the limit of wall-clock time (fixed-step frames pass faster than the decode).
engine::Routine LoadStemFile(const std::string& path, std::shared_ptr<engine::AudioClip>& clip) {
  clip = engine::AudioClip::FromFile(path, path);
  clip->Load(engine::Workers::Shared());
  const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(kStemLimitSeconds);
  co_await engine::WaitUntil{[&clip, limit] {
    const engine::ClipLoadState state = clip->LoadState();
    return state == engine::ClipLoadState::Loaded || state == engine::ClipLoadState::Failed ||
           std::chrono::steady_clock::now() >= limit;
  }};
  if (clip->LoadState() != engine::ClipLoadState::Loaded) clip.reset();
}

}  // namespace

std::string TikoGame::InstalledPath() const { return tiko::InstalledPath(engine::App::Current()->DataPath()); }

void TikoGame::LoadInstalledSongs() {
  installedSongs.clear();
  const auto feed = LoadInstalledFeed(engine::App::Current()->DataPath(), embeddedCatalog, ConfiguredServer());
  if (!feed || packages == nullptr) return;
  for (const Song& song : *feed->songs)
    if (packages->Ready(song)) installedSongs[song.id] = song;
}

void TikoGame::RememberPlayableSongs() {
  if (packages == nullptr) return;
  bool entered = false;
  for (const Song& song : catalog.songs) {
    if (song.packageRevision.empty() || !packages->Ready(song)) continue;
    auto known = installedSongs.find(song.id);
    if (known != installedSongs.end() && known->second.packageRevision == song.packageRevision) continue;
    installedSongs[song.id] = song;
    entered = true;
  }
  if (entered) SaveInstalledSongs();
}

void TikoGame::SaveInstalledSongs() {
  try {
    AtomicCatalogWrite(InstalledPath(), JsonWrite(InstalledFeed(installedSongs, feedRevision)));
  } catch (const std::exception& error) {
    LogFailure(kNotSaved, error);
  }
}

void TikoGame::InstalledSong(Song song) {
  const std::string id = song.id;
  installedSongs[id] = std::move(song);
  SaveInstalledSongs();
  ClearScoreKeys();
}

Song TikoGame::PlayableSong(const Song& song) const {
  if (packages == nullptr || packages->Ready(song)) return song;
  if (auto installed = installedSongs.find(song.id); installed != installedSongs.end()) {
    const Song& earlier = installed->second;
    if (earlier.recordingId == song.recordingId && earlier.webId == song.webId && packages->Ready(earlier))
      return earlier;
  }
  for (const Song& builtIn : embeddedCatalog.songs) {
    if (builtIn.id != song.id) continue;
    if (builtIn.recordingId == song.recordingId && packages->Ready(builtIn)) return builtIn;
    break;
  }
  return song;
}

bool TikoGame::SongReady(const Song& song) const {
  return packages == nullptr ? song.packageRevision.empty() : packages->Ready(PlayableSong(song));
}

bool TikoGame::SameAudio(const std::optional<Song>& a, const std::optional<Song>& b) {
  if (!a || !b || a->chartsOnly != b->chartsOnly) return false;
  if (a->chartsOnly) return a->backing == b->backing && a->drums == b->drums;
  return SameStem(*a, *b, "backing.ogg") && SameStem(*a, *b, "drums.ogg");
}

Song TikoGame::AudioSong(const Song& song) const {
  Song playable = PlayableSong(song);
  if (!playable.chartsOnly) return playable;
  for (const Song& builtIn : embeddedCatalog.songs)
    if (builtIn.id == song.id) return builtIn;
  return playable;
}

void TikoGame::ClearDownloadedAudio() {
  downloadedBacking.reset();
  downloadedDrums.reset();
  downloadedId.reset();
  downloadedRevision.reset();
}

engine::Routine TikoGame::LoadDownloadedAudio(Song song, bool failurePage) {
  if (downloadedId == song.id && downloadedRevision == song.packageRevision) {
    audioClock->Configure(downloadedBacking, downloadedDrums);
    co_return;
  }
  ClearDownloadedAudio();
  const std::string folder = packages->Folder(song);
  for (const std::string& name : {song.backing, song.drums}) {
    std::shared_ptr<engine::AudioClip> clip;
    co_await LoadStemFile(JoinPath(folder, name), clip);
    if (clip == nullptr) {
      StemsFailed(kNotOpened, failurePage);
      co_return;
    }
    (name == song.backing ? downloadedBacking : downloadedDrums) = std::move(clip);
  }
  if (downloadedBacking == nullptr || downloadedDrums == nullptr ||
      std::abs(downloadedBacking->Length() - song.duration) > kDurationTolerance + kSlack ||
      std::abs(downloadedBacking->Length() - downloadedDrums->Length()) > kStemTolerance + kSlack ||
      downloadedBacking->Rate() != downloadedDrums->Rate()) {
    StemsFailed(kStemsDiffer, failurePage);
    co_return;
  }
  downloadedId = song.id;
  downloadedRevision = song.packageRevision;
  audioClock->Configure(downloadedBacking, downloadedDrums);
}

}  // namespace tiko
