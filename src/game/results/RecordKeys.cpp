// Record keys: song id, difficulty key, the revision of the chart played in the current mode and
// "score-5". Reading a chart to learn its revision is costly, so each key is computed once per
// song, difficulty and mode.

#include <algorithm>
#include <stdexcept>

#include "base/Json.h"
#include "base/Log.h"
#include "engine/assets/Resources.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

struct RevisionOnly {
  std::optional<std::string> chart_revision;
  template <class F>
  void Fields(F& f) {
    f("chart_revision", chart_revision);
  }
};

const Song* FindSong(const Catalog& catalog, const std::string& id) {
  auto found = std::find_if(catalog.songs.begin(), catalog.songs.end(), [&](const Song& s) { return s.id == id; });
  return found == catalog.songs.end() ? nullptr : &*found;
}

// A built-in song plays from the app's own charts; a packaged one needs its package, which the
// store does not hold yet, so its key comes from the catalog.
bool ChartsInstalled(const Song& song) { return song.packageRevision.empty(); }

std::string ReadChartRevision(const Song& song, int level, bool arcade) {
  const std::vector<std::string>* charts = arcade ? &song.charts : song.fullCharts ? &*song.fullCharts : nullptr;
  if (charts == nullptr || level >= static_cast<int>(charts->size()))
    throw std::runtime_error("Dieses Notenblatt benötigt ein Song-Update.");
  const std::string& path = (*charts)[static_cast<std::size_t>(level)];
  std::optional<std::string> text = engine::Resources::LoadText(path);
  if (!text) throw std::runtime_error("Notenblatt fehlt: " + path);
  RevisionOnly chart = JsonRead<RevisionOnly>(*text);
  if (!chart.chart_revision || chart.chart_revision->empty())
    throw std::runtime_error("Notenblatt ohne Revision: " + path);
  return *chart.chart_revision;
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
  if (song != nullptr && ChartsInstalled(*song)) {
    // One unreadable chart must not break every medal list that asks for keys: this key falls
    // back to the catalog's revision and is asked again next time.
    try {
      revision = ReadChartRevision(*song, level, arcade);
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
