// Record keys: song id, difficulty key, the revision of the chart played in the current mode and
// "score-5". Reading a chart to learn its revision is costly, so each key is computed once per
// song, difficulty and mode.

#include <algorithm>
#include <stdexcept>

#include "base/Log.h"
#include "core/chart/ChartData.h"
#include "game/library/TikoPackages.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

const Song* FindSong(const Catalog& catalog, const std::string& id) {
  auto found = std::find_if(catalog.songs.begin(), catalog.songs.end(), [&](const Song& s) { return s.id == id; });
  return found == catalog.songs.end() ? nullptr : &*found;
}

}  // namespace

std::string TikoGame::ScoreKey(const std::string& songId, int level) {
  return ScoreKey(songId, level, profile == nullptr || profile->arcadeMode);
}

std::string TikoGame::ScoreKey(const std::string& songId, int level, bool arcade) {
  const Song* song = FindSong(catalog, songId);
  if (level > 2 && (song == nullptr || !song->HasExtreme())) level = 2;
  level = std::clamp(level, 0, 3);
  const std::string& difficultyKey = difficultyKeys[static_cast<std::size_t>(level)];
  std::string cacheKey = songId + ":" + difficultyKey + (arcade ? ":arcade" : ":full");
  if (auto cached = scoreKeys.find(cacheKey); cached != scoreKeys.end()) return cached->second;
  std::optional<std::string> revision;
  bool unreadable = false;
  // A song plays the chart it has here, which may be an installed package older than the
  // catalog's record: its key must follow that chart.
  const bool installed =
      song != nullptr && SongReady(*song) && (level < 3 || packages == nullptr || packages->Ready(*song));
  if (installed) {
    // One unreadable chart must not break every medal list that asks for keys: this key falls
    // back to the catalog's revision and is asked again next time.
    try {
      const ChartData chart = ReadChart(*song, level, !arcade);
      if (TextOf(chart.chart_revision).empty()) throw std::runtime_error("Notenblatt ohne Revision");
      revision = std::string(TextOf(chart.chart_revision));
    } catch (const std::exception& error) {
      unreadable = true;
      if (unreadableKeyCharts.insert(cacheKey).second)
        LogWarning("Rekordschlüssel aus dem Katalog für " + cacheKey + ": " + error.what());
    }
  }
  if (!revision && song != nullptr) revision = song->Revision(level, arcade);
  std::string recordKey = songId + ":" + difficultyKey + ":" + revision.value_or("") + ":score-5";
  if (!unreadable) scoreKeys[cacheKey] = recordKey;
  return recordKey;
}

// Called whenever the chart a song plays may have changed: by the song library after a package
// install, an offline removal or an accepted catalog refresh, and after a restored save replaced
// the profile.
void TikoGame::ClearScoreKeys() { scoreKeys.clear(); }

}  // namespace tiko
