// The run's neighbours as far as the run needs them before they land: the result save, the
// medal badge, competitions, play statistics, song access and start requests. Each is replaced
// under the same name by the feature that owns it.

#include "base/Log.h"
#include "core/session/RhythmSession.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/library/TikoPackages.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoMenuDesign.h"
#include "profile/TikoProfile.h"

namespace tiko {

void TikoGame::TickCompetition() {
  // The clock reads 0 in the completion moment: nothing to sample then.
  if (!playing || paused || practice || radioActive || encoreActive || completionUntil > 0) return;
  TickGoldFinale(audioClock->AudioNow());
}

void TikoGame::UpdateArena() {}
void TikoGame::UpdateLiveLounge() {}

void TikoGame::SendPlayStats(const std::string& reason) {
  if (!sentPlayStats.insert(runId).second) return;
  sentPlayStatReasons.push_back(reason);
}

void TikoGame::ResetPlayStats(const std::string& run) {
  statsRun = run;
  statHits = {};
  statMisses = {};
  statsLast = -1;
  statsFirstMiss = -1;
}

void TikoGame::ResetCompetitionTrace() {
  runTrace.clear();
  finaleEntered = false;
  finaleBroken = false;
}

// The installed songs' answers as far as a start needs them: the catalog record plays when its
// package is ready, else an installed earlier record, else the built-in twin of the same recording.
bool TikoGame::SongReady(const Song& song) const {
  return packages == nullptr || song.packageRevision.empty() || packages->Ready(PlayableSong(song));
}

Song TikoGame::PlayableSong(const Song& song) const {
  if (packages == nullptr || song.packageRevision.empty() || packages->Ready(song)) return song;
  auto installed = installedSongs.find(song.id);
  if (installed != installedSongs.end() && installed->second.recordingId == song.recordingId &&
      installed->second.webId == song.webId && packages->Ready(installed->second))
    return installed->second;
  for (const Song& twin : embeddedCatalog.songs)
    if (twin.id == song.id && twin.recordingId == song.recordingId && twin.packageRevision.empty()) return twin;
  return song;
}

bool TikoGame::SameAudio(const Song& a, const Song& b) {
  if (a.chartsOnly != b.chartsOnly) return false;
  if (a.chartsOnly) return a.backing == b.backing && a.drums == b.drums;
  if (!a.packageFiles || !b.packageFiles) return false;
  auto entry = [](const Song& song, const char* name) -> const PackageFile* {
    for (const PackageFile& file : *song.packageFiles)
      if (file.name == name) return &file;
    return nullptr;
  };
  for (const char* name : {"backing.ogg", "drums.ogg"}) {
    const PackageFile* x = entry(a, name);
    const PackageFile* y = entry(b, name);
    if (x == nullptr || y == nullptr || x->sha256 != y->sha256 || x->bytes != y->bytes) return false;
  }
  return true;
}

}  // namespace tiko
