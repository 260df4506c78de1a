// The artist challenge: the artist's mark for the selected song, level and mode (rebuilt once for
// an installed chart newer than the built-in marks), its caption and the artist leaderboard page.

#include <algorithm>

#include "base/Log.h"
#include "core/catalog/Song.h"
#include "core/session/ArtistChallenge.h"
#include "core/session/RhythmSession.h"
#include "engine/assets/Resources.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/results/ResultParts.h"
#include "game/results/ResultTexts.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::RectTransform;
using engine::TextAnchor;

constexpr const char* ArtistName = "OSTRABEL [Artist]";

// The level the challenge reads: extreme falls back to hard for a song without an extreme chart.
int ArtistLevel(const Song& song, int difficulty) {
  // A difficulty of 7 is clamped to 3, and 3 becomes 2 when the song has no extreme chart.
  int level = std::clamp(difficulty, 0, 3);
  return level > 2 && !song.HasExtreme() ? 2 : level;
}

}  // namespace

// Tries the built-in mark first, then a mark rebuilt earlier, and finally builds one from the
// installed chart. The pointer refers to an entry the game's own stores keep, so callers must not
// free it, and they must expect null.
const ArtistMark* TikoGame::ArtistMarkFor(const Song& song) {
  int level = ArtistLevel(song, difficulty);
  bool arcade = profile->arcadeMode;
  std::string findKey = song.id + ":" + std::to_string(level) + (arcade ? ":arcade" : ":full");
  if (!artistMarks)
    artistMarks =
        std::make_unique<TikoArtistChallenge>([] { return engine::Resources::LoadText("Tiko/artist-marks"); });
  // A missing or broken mark must not break the HUD or the song details: no mark, warned once.
  auto none = [this](const std::string& key, const std::exception& error) -> const ArtistMark* {
    // insert reports true just for a new key, which limits the log to one entry per key. The
    // lookups in missingArtistMarks then skip the work that failed.
    if (missingArtistMarks.insert(key).second) LogFailure("Künstlerziel fehlt für " + key, error);
    return nullptr;
  };
  if (missingArtistMarks.count(findKey) > 0) return nullptr;
  const ArtistMark* mark = nullptr;
  try {
    mark = artistMarks->Find(song.id, level, arcade);
  } catch (const std::exception& error) {
    return none(findKey, error);
  }
  // Without a ready song there is no chart to compare with, so the built-in mark is returned as it
  // is, even when null.
  if (!SongReady(song)) return mark;
  auto installed = installedSongs.find(song.id);
  // The installed copy takes precedence over the song passed in, so revision and chart come from
  // the same version.
  const Song& playable = installed != installedSongs.end() ? installed->second : song;
  std::string revision = playable.Revision(level, arcade).value_or("");
  if (mark != nullptr && mark->revision == revision) return mark;
  std::string key = song.id + ":" + std::to_string(level) + ":" + revision;
  if (auto found = updatedArtistMarks.find(key); found != updatedArtistMarks.end()) return &found->second;
  if (missingArtistMarks.count(key) > 0) return nullptr;
  try {
    ChartData chart = ReadChart(playable, level);
    RhythmSession session(chart, RhythmSession::DefaultLateGood, RhythmSession::EarlyGood);
    ArtistMark rebuilt;
    rebuilt.song = song.id;
    rebuilt.mode = arcade ? "arcade" : "full";
    rebuilt.difficulty = difficultyKeys[static_cast<std::size_t>(level)];
    rebuilt.revision = revision;
    rebuilt.maximum = session.MaxPossibleScore();
    rebuilt.target = ArtistChallenge::Target(rebuilt.maximum, level);
    rebuilt.accuracy = ArtistChallenge::Ratio(level) * 100;
    std::size_t notes = chart.notes ? chart.notes->size() : 0;
    // The cast cuts off the fraction: a ratio of 0.9 with 333 notes gives 299.7 and so a combo of
    // 299. A chart without notes gives 0.
    rebuilt.combo = static_cast<std::int32_t>(ArtistChallenge::Ratio(level) * static_cast<double>(notes));
    rebuilt.tempo = ArtistChallenge::Tempo(chart);
    // Stored only when complete; a throw from reading the chart or scoring it leaves no
    // half-filled entry, and the key is marked missing instead.
    return &updatedArtistMarks.emplace(key, std::move(rebuilt)).first->second;
  } catch (const std::exception& error) {
    return none(key, error);
  }
}

std::string TikoGame::ArtistCaption(const Song& song) {
  const ArtistMark* mark = ArtistMarkFor(song);
  if (mark == nullptr) return "Künstlerziel wird vorbereitet";
  // The best score is looked up at the level the mark uses. With extreme selected on a song that
  // lacks it, both therefore refer to hard.
  std::int32_t best = profile->ScoreBest(ScoreKey(song.id, ArtistLevel(song, difficulty)));
  // Reaching the target exactly does not count as beating it.
  if (best > mark->target) return "OSTRABEL GESCHLAGEN! · Rangliste  ›";
  return "Schlag OSTRABEL · " + results::Grouped(mark->target) + " Pkt.  ›";
}

std::vector<TikoGame::ArtistRow> TikoGame::ArtistRows(const ArtistMark& mark, std::int32_t best) {
  // The shares are cut to whole points: a maximum of 1,000,000 gives 980,000, 800,000 and 650,000.
  auto studio = [&](double share) { return static_cast<std::int32_t>(mark.maximum * share); };
  std::vector<ArtistRow> rows{{ArtistName, mark.target, true},
                              {"Studio · Meister-Referenz", studio(0.98), false},
                              {"Studio · Sicherer Flow", studio(0.8), false},
                              {"Studio · Einstieg", studio(0.65), false},
                              {"DU · Dein Rekord", best, false}};
  // The stable sort keeps the order above for equal scores, so a player level with the artist
  // stays below. This agrees with the strict comparison in ArtistCaption.
  std::stable_sort(rows.begin(), rows.end(), [](const ArtistRow& a, const ArtistRow& b) { return a.score > b.score; });
  return rows;
}

// Builds the page from top to bottom. Without a selected song the cover and the ranking are left
// out, without a mark just the ranking; the button to the players and the way back are there in
// either case. fromResult is handed on to the player page and picks the target of the back button.
void TikoGame::ArtistLeaderboard(bool fromResult) {
  RectTransform* body = Shell("Schlag OSTRABEL", "artist", false);
  if (body == nullptr) return;
  engine::Button* players = ActionButton(
      "Spieler · Top 10  ›", *body, [this, fromResult] { PlayerLeaderboard(fromResult, false); }, 0, 0.865f, 1, 0.038f,
      false);
  results::TextOf(*players)->SetFontSize(24);
  const Song* song = SelectedSong();
  int level = std::clamp(difficulty, 0, 3);
  if (song != nullptr) {
    CoverArt(*body, *song, 0.32f, 0.68f, 0.36f, 0.19f);
    Copy(song->title, *body, 37, 0, 0.612f, 1, 0.055f, true, TextAnchor::MiddleCenter);
    std::string modeLine =
        difficultyNames[static_cast<std::size_t>(level)] + " · " + (profile->arcadeMode ? "Arcade" : "Voller Song");
    Copy(modeLine, *body, 25, 0, 0.57f, 1, 0.035f, false, TextAnchor::MiddleCenter)->SetColor(muted);
  }
  const ArtistMark* mark = song != nullptr ? ArtistMarkFor(*song) : nullptr;
  if (mark != nullptr) {
    std::int32_t best = profile->ScoreBest(ScoreKey(song->id, ArtistLevel(*song, difficulty)));
    std::vector<ArtistRow> rows = ArtistRows(*mark, best);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const ArtistRow& row = rows[i];
      // The five rows sit at 0.464, 0.385, 0.306, 0.227 and 0.148. With a height of 0.066 that
      // leaves gaps of 0.013, and the last row ends just above the footnote, whose top is at
      // 0.142. A sixth row would overlap it.
      float y = 0.464f - 0.079f * static_cast<float>(i);
      RectTransform* panel =
          FixedPanel("Artist rank " + std::to_string(i), *body,
                     row.artist ? engine::Color{0.23f, 0.17f, 0.085f, 0.98f} : panelColor, 0, y, 1, 0.066f);
      FinishPanel(*panel, row.artist);
      engine::Color tone = row.artist ? gold : cream;
      // Ranks count from 1 while the rows count from 0. Equal scores still get different ranks,
      // since the number is just the place after sorting.
      Copy(results::TwoDigits(static_cast<int>(i) + 1), *panel, 25, 0.025f, 0.12f, 0.065f, 0.76f, true,
           TextAnchor::MiddleLeft)
          ->SetColor(gold);
      Copy(row.name, *panel, 27, 0.11f, 0.12f, 0.58f, 0.76f, true, TextAnchor::MiddleLeft)->SetColor(tone);
      Copy(results::Grouped(row.score), *panel, 29, 0.69f, 0.12f, 0.28f, 0.76f, true, TextAnchor::MiddleRight)
          ->SetColor(tone);
    }
    Copy("Offizielle Zielmarke · " + results::OneDecimal(mark->accuracy) + " % · Zielkombo " +
             std::to_string(mark->combo) + "\nStudio-Werte sind Richtwerte, keine Online-Spieler.",
         *body, 22, 0, 0.077f, 1, 0.065f, false, TextAnchor::MiddleCenter)
        ->SetColor(muted);
  }
  if (fromResult)
    ActionButton(
        "Zurück zum Ergebnis", *body, [this] { ResultScreen(); }, 0, 0.006f, 1, 0.06f, true);
  else
    ActionButton(
        "Zurück zum Song", *body, [this] { MainMenu(); }, 0, 0.006f, 1, 0.06f, true);
}

}  // namespace tiko
