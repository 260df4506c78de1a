// The explore page: four shelves of recommended songs, the weekly goals entry and the crown
// compass. Candidates are computed anew at every build, so a medal earned in a run changes the
// shelves the next time the page opens.

#include <algorithm>
#include <array>
#include <map>

#include "base/Clock.h"
#include "base/Log.h"
#include "base/NumberFormat.h"
#include "core/catalog/ExploreRules.h"
#include "core/progression/WeeklyRules.h"
#include "core/session/ScoreChase.h"
#include "engine/assets/Resources.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/library/TikoDownloadButton.h"
#include "game/library/TikoPackages.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoArtistChallenge.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

constexpr int kGoldMedal = 3;
// The ranked list may be longer; ExploreScreen builds rows for its first entries only.
constexpr std::size_t kShelfRows = 8;
// The position is the shelf number kept in exploreShelf and cast to ExploreShelf. Names,
// explanations and the enum must therefore keep the same order.
constexpr std::array<const char*, 4> kShelfNames{"Für dich", "Neu für dich", "Gold holen", "Kurz"};
constexpr std::array<const char*, 4> kShelfExplanations{
    "Passend zu deinen Freigaben, Favoriten und Genres", "Freigespielte Songs, die du noch nicht gespielt hast",
    "Deine aktuellen Silber-Partituren · nächstes Ziel Gold", "Kurze Arcade-Auftritte · direkt losspielen"};

// The id is preferred and the genre text is the fallback. PreferredGenre and the candidates both
// go through here, so the ranking receives matching keys.
std::string GenreOf(const Song& song) { return song.genreId.empty() ? song.genre : song.genreId; }

// Fractions are cut off and negative lengths count as zero: 125.9 gives "2:05", -3 gives "0:00".
std::string MinutesSeconds(double seconds) {
  auto whole = static_cast<int>(std::max(0.0, seconds));
  std::string rest = std::to_string(whole % 60);
  return std::to_string(whole / 60) + ":" + (rest.size() < 2 ? "0" : "") + rest;
}

}  // namespace

// The revision part of a record key "song:difficulty:revision:score-5" (or ":encore:score-5").
std::string TikoGame::KeyRevision(const std::string& key) {
  // In "abc:2:r7:score-5" the colons sit at 3, 5 and 8, so two characters are taken from position
  // 6, giving "r7". A key with fewer than three colons yields an empty string.
  std::size_t first = key.find(':');
  std::size_t second = first == std::string::npos ? first : key.find(':', first + 1);
  std::size_t end = second == std::string::npos ? second : key.find(':', second + 1);
  if (end == std::string::npos) return "";
  return key.substr(second + 1, end - second - 1);
}

// The artist marks, read once; an unreadable resource leaves no marks and is logged once, so no
// page build ever throws for it.
const ArtistMark* TikoGame::ExploreMark(const std::string& song, int level, bool arcade) {
  static TikoArtistChallenge marks([] { return engine::Resources::LoadText("Tiko/artist-marks"); });
  // Once set, this lasts as long as the process, and later calls return before asking the marks
  // again.
  static bool unreadable = false;
  if (unreadable) return nullptr;
  try {
    return marks.Find(song, std::clamp(level, 0, 3), arcade);
  } catch (const std::exception& error) {
    unreadable = true;
    LogFailure("Künstler-Marken nicht lesbar", error);
    return nullptr;
  }
}

// Adds up points per genre: three for a favourite, one for a song with a chapter best. One
// favourite that was also played (4) beats three merely played songs (3). Scores only grow, so the
// running best is also the final one; on a tie the genre that reached the total first in catalog
// order wins. With no points at all the result is empty.
std::string TikoGame::PreferredGenre() const {
  std::map<std::string, int> scores;
  std::string preferred;
  int best = 0;
  for (const Song& song : catalog.songs) {
    std::string genre = GenreOf(song);
    if (genre.empty()) continue;
    int& score = scores[genre];
    if (profile->Favourite(song.id)) score += 3;
    if (profile->ChapterBest(song.id) > 0) score += 1;
    if (score > best) {
      best = score;
      preferred = genre;
    }
  }
  return preferred;
}

// Looks through every playable level and mode for the record closest to gold and writes that
// choice into the candidate. GoldProgress doubles as the best value so far, so the caller must
// reset it before the call. If nothing qualifies, the candidate keeps its earlier level, mode and
// medal.
void TikoGame::ReachForGold(const Song& song, ExploreCandidate& candidate) {
  int levels = song.HasExtreme() ? 4 : 3;
  for (int level = 0; level < levels; ++level) {
    if (!profile->CanPlay(song.id, level)) continue;
    // Arcade is tried first, and equal progress does not replace an earlier find. A tie therefore
    // goes to the lower level, and within a level to arcade.
    for (bool arcade : {true, false}) {
      if (!arcade && !profile->CanPlayFull(song.id)) continue;
      std::string key = ScoreKey(song.id, level, arcade);
      const TikoRecord* record = profile->ExactBest(key);
      const ArtistMark* mark = ExploreMark(song.id, level, arcade);
      // A score only compares with the mark's maximum when both belong to the same revision. The
      // test for a positive maximum also protects the division below.
      if (record == nullptr || mark == nullptr || mark->revision != KeyRevision(key) || mark->maximum <= 0 ||
          record->medal >= kGoldMedal)
        continue;
      // Progress is a percentage of the maximum score, not of the gold threshold. With a maximum
      // of 200000, a score of 170000 gives exactly 85 and is kept, while 169000 gives 84.5 and is
      // dropped.
      double progress = static_cast<double>(record->score) * 100.0 / mark->maximum;
      if (progress < 85 || progress <= candidate.GoldProgress) continue;
      candidate.Level = level;
      candidate.Arcade = arcade;
      candidate.Medal = record->medal;
      // Medal and accuracy are overwritten together with level and mode, so the row describes the
      // record it asks the player to improve.
      candidate.Accuracy = record->best_accuracy;
      candidate.GoldProgress = progress;
      candidate.PointsToGold = ScoreChase::Threshold(mark->maximum, kGoldMedal) - record->score;
    }
  }
}

// Gathers what ExploreRules::Rank needs to know about one song. The record search for gold runs
// only on request, after the general values are filled in, because it replaces some of them.
ExploreCandidate TikoGame::ExploreCandidateFor(const Song& song, int index, bool gold) {
  ExploreCandidate candidate;
  bool normal = profile->CanPlay(song.id, 1);
  // Climbs one level at a time and stops at the first locked one, so level 2 is not considered
  // while level 1 is locked. Level 3 is not suggested here; only ReachForGold can choose it.
  candidate.Level = !normal ? 0 : !profile->CanPlay(song.id, 2) ? 1 : 2;
  candidate.Id = song.id;
  candidate.Index = index;
  candidate.Genre = GenreOf(song);
  candidate.Chapter = song.chapter;
  candidate.Open = SongOpen(song);
  candidate.Ready = SongReady(song);
  candidate.Favourite = profile->Favourite(song.id);
  const std::vector<std::string>& played = profile->playedSongs;
  candidate.Played =
      std::find(played.begin(), played.end(), song.id) != played.end() || profile->ChapterBest(song.id) > 0;
  candidate.Seconds = song.PlayDuration();
  // Uses the arcade record at the suggested level. Without one, accuracy and medal keep their
  // defaults.
  if (std::optional<TikoRecord> best = profile->ModeBest(song.id, candidate.Level, true)) {
    candidate.Accuracy = best->best_accuracy;
    candidate.Medal = best->medal;
  }
  if (gold) {
    // Zero is the starting value for the comparison in ReachForGold and remains when no record
    // qualifies.
    candidate.GoldProgress = 0;
    ReachForGold(song, candidate);
  }
  return candidate;
}

std::vector<ExploreCandidate> TikoGame::ExploreCandidates(std::int32_t shelf) {
  auto kind = static_cast<ExploreShelf>(std::clamp(shelf, 0, 3));
  std::vector<ExploreCandidate> candidates;
  candidates.reserve(catalog.songs.size());
  // Each candidate carries its catalog position, which ExploreRow and StartExplore use to find the
  // song again. Only the gold shelf pays for the record search, which can take up to eight lookups
  // per song: four levels in two modes.
  for (std::size_t i = 0; i < catalog.songs.size(); ++i)
    candidates.push_back(ExploreCandidateFor(catalog.songs[i], static_cast<int>(i), kind == ExploreShelf::Gold));
  return ExploreRules::Rank(candidates, kind, PreferredGenre());
}

std::string TikoGame::ExploreReason(const ExploreCandidate& candidate) const {
  const std::string& level = difficultyNames[static_cast<std::size_t>(std::clamp(candidate.Level, 0, 3))];
  auto shelf = static_cast<ExploreShelf>(exploreShelf);
  // A missing package comes before any shelf text, since the player has to download first. The
  // lines after the shelf checks serve the remaining shelf, with a favourite named before a played
  // song.
  if (!candidate.Ready) return "Einmal herunterladen · danach auch offline";
  if (shelf == ExploreShelf::NewToYou) return "Noch kein Auftritt · entdecke diesen Song";
  if (shelf == ExploreShelf::Short) return "Arcade · " + MinutesSeconds(candidate.Seconds) + " Minuten für deinen Flow";
  if (shelf == ExploreShelf::Gold)
    return NumberFormat::German().Format(candidate.PointsToGold, "#,0") + " Punkte bis Gold · aktuelle Partitur";
  if (candidate.Favourite) return "Dein Favorit · " + level + " ist freigespielt";
  if (candidate.Played) return "Dein nächster Schritt · " + level + " ist offen";
  return "Ein neuer Song für dich · " + level;
}

void TikoGame::StartExplore(const ExploreCandidate& candidate) {
  // The row kept its candidate from the time the page was built. If the catalog has changed since,
  // the index may be out of range or point at another song, so the id is compared too, and a
  // mismatch rebuilds the page instead of starting the wrong song.
  bool inside = candidate.Index >= 0 && candidate.Index < static_cast<int>(catalog.songs.size());
  const Song* song = inside ? &catalog.songs[static_cast<std::size_t>(candidate.Index)] : nullptr;
  if (song == nullptr || song->id != candidate.Id || !SongOpen(*song)) return ExploreScreen();
  // The choice is written before the start because DownloadAndStart compares the current
  // selection, level and mode with those of its request. Changing them during the download means
  // the song is installed but not started.
  difficulty = candidate.Level;
  profile->arcadeMode = candidate.Arcade;
  songOrigin = "explore";
  songIndex = candidate.Index;
  RememberChoice();
  StartCatalogSong(candidate.Index);
}

void TikoGame::OpenExplore() {
  // The collection's filter page is part of the collection: back returns there.
  exploreOrigin = shellPage == "collection" || shellPage == "collection-filters" ? "collection" : "home";
  ExploreScreen();
}

// Any origin other than the two named leads to the main menu.
void TikoGame::CloseExplore() {
  if (exploreOrigin == "collection") return Collection();
  if (exploreOrigin == "progress") return ProgressScreen();
  MainMenu();
}

// Builds the whole page anew. The tabs and a stale recommendation also come through here, so each
// of them gets a freshly ranked list.
void TikoGame::ExploreScreen() {
  StopGameplay();
  engine::RectTransform* page = Shell("Entdecken & Meistern", "explore", true);
  if (engine::RectTransform* heading = NamedRect(*page, "Shell page title"))
    if (auto* title = heading->Owner().GetComponent<engine::Text>()) title->SetFontSize(39);
  ExploreWeeklyEntry(*page);
  ExploreTabs(*page);
  // Kept as a member so that UpdateExploreStatus can return to it when no download message is
  // left.
  exploreExplanation = kShelfExplanations[static_cast<std::size_t>(std::clamp(exploreShelf, 0, 3))];
  exploreStatus = Copy(exploreExplanation, *page, 21, 0, 0.686f, 1, 0.039f, false, engine::TextAnchor::MiddleCenter);
  exploreStatus->SetColor(muted);
  engine::RectTransform* list = Scroller(*page, 0.1f, 0.676f);
  std::vector<ExploreCandidate> candidates = ExploreCandidates(exploreShelf);
  // An empty shelf still gets the compass, where it applies, and the collection link below.
  if (candidates.empty()) ExploreEmptyRow(*list);
  for (std::size_t i = 0; i < std::min(kShelfRows, candidates.size()); ++i) ExploreRow(*list, candidates[i]);
  if (exploreShelf == 0 || exploreShelf == 2) BuildExploreCrownCompass(*list);
  engine::RectTransform* link = Row(*list, "Explore collection link", 100);
  engine::Button* all = ActionButton(
      "Alle " + std::to_string(catalog.songs.size()) + " Spiel-Songs in der Sammlung  ›", *link,
      [this] { Collection(); }, 0.025f, 0.15f, 0.95f, 0.7f, false);
  if (auto* caption = all->Owner().GetComponentInChildren<engine::Text>()) caption->SetFontSize(24);
  // Runs last, once all rows have bound their buttons, so they show their state at once instead of
  // at the next timed refresh.
  UpdateAccessButtons();
}

int TikoGame::WeeklyGoalsReached() {
  // EnsureWeekly gets the current UTC time before the progress is read, so the counts below are
  // taken from the record it leaves behind.
  profile->EnsureWeekly(profile->TimeSource().UtcNow());
  const TikoWeeklyProgress& week = profile->weekly;
  // The order must match WeeklyRules::Targets, as both are read with the same index. The flawless
  // flag becomes 1 or 0 so it can be compared like a count.
  std::array<int, WeeklyRules::GoalCount> counts{static_cast<int>(week.songs.size()),
                                                 static_cast<int>(week.genres.size()), week.flawless ? 1 : 0};
  int reached = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) reached += counts[i] >= WeeklyRules::Targets[i];
  return reached;
}

// The status line tells of a running download first, then of a pending start, else explains the
// shelf.
void TikoGame::UpdateExploreStatus() {
  // The page name is checked first because the status text belongs to the explore page.
  if (shellPage != "explore" || exploreStatus == nullptr) return;
  // Any non-empty downloadMessage wins, even while a start is pending; the package message
  // follows, then the shelf text.
  const std::string& text = !downloadMessage.empty()               ? downloadMessage
                            : launchPending && packages != nullptr ? packages->Message
                                                                   : exploreExplanation;
  if (exploreStatus->GetText() != text) exploreStatus->SetText(text);
}

void TikoGame::ExploreWeeklyEntry(engine::RectTransform& page) {
  engine::Button* weekly = ActionButton(
      "Deine Wochenziele  ›", page, [this] { OpenWeekly(); }, 0, 0.802f, 1, 0.073f, false);
  weekly->Owner().SetName("Explore weekly goals");
  if (auto* caption = weekly->Owner().GetComponentInChildren<engine::Text>()) {
    caption->SetFontSize(28);
    // The caption moves into the upper part of the button, leaving room for the progress line
    // beneath it.
    Anchor(*engine::RectTransform::Of(caption->Owner()), 0.05f, 0.42f, 0.95f, 0.95f);
  }
  engine::RectTransform& face = *engine::RectTransform::Of(weekly->Owner());
  // The "3" is fixed text and has to agree with the number of goals counted in WeeklyGoalsReached.
  Copy(std::to_string(WeeklyGoalsReached()) + " / 3 erreicht · freiwillig · bis zu 60 V & 300 XP", face, 21, 0.05f,
       0.08f, 0.9f, 0.3f, false, engine::TextAnchor::MiddleLeft)
      ->SetColor(gold);
}

void TikoGame::ExploreTabs(engine::RectTransform& page) {
  // Four tabs of width 0.241 at steps of 0.253 leave gaps of 0.012 and fill the page exactly: the
  // last runs from 0.759 to 1.
  for (int i = 0; i < 4; ++i) {
    engine::Button* tab = ActionButton(
        kShelfNames[static_cast<std::size_t>(i)], page,
        [this, i] {
          // The shelf number is captured by value, as the loop variable is gone by the time of the
          // tap. The rebuild also moves the highlight to the new tab.
          exploreShelf = i;
          ExploreScreen();
        },
        0.253f * static_cast<float>(i), 0.735f, 0.241f, 0.052f, i == exploreShelf);
    tab->Owner().SetName(std::string("Explore shelf ") + kShelfNames[static_cast<std::size_t>(i)]);
    if (auto* caption = tab->Owner().GetComponentInChildren<engine::Text>()) caption->SetFontSize(23);
  }
}

void TikoGame::ExploreEmptyRow(engine::RectTransform& list) {
  // The gold shelf has its own text because it depends on earlier records, not just on open songs.
  bool gold = exploreShelf == 2;
  engine::RectTransform* row = Row(list, "Explore empty", 220);
  Copy(gold ? "Dein nächstes Gold wartet noch" : "Hier bist du schon auf dem Laufenden", *row, 30, 0.05f, 0.58f, 0.9f,
       0.32f, true, engine::TextAnchor::MiddleLeft);
  Copy(gold
           ? "Erreiche zuerst Silber auf einer aktuellen Partitur.\nUnter Für dich findest du deinen nächsten Auftritt."
           : "Wechsle zu Für dich oder stöbere in deiner Sammlung.",
       *row, 23, 0.05f, 0.12f, 0.9f, 0.4f, false, engine::TextAnchor::UpperLeft)
      ->SetColor(muted);
}

void TikoGame::ExploreRow(engine::RectTransform& list, const ExploreCandidate& candidate) {
  // The index is used unchecked, so the candidate must come from the current catalog.
  // ExploreScreen ensures this by ranking and building the rows in one call.
  const Song& song = catalog.songs[static_cast<std::size_t>(candidate.Index)];
  engine::RectTransform* row = Row(list, "Explore " + candidate.Id, 215);
  CoverArt(*row, song, 0.025f, 0.17f, 0.2f, 0.66f);
  engine::Text* title = Copy(song.title, *row, 31, 0.255f, 0.72f, 0.55f, 0.22f, true, engine::TextAnchor::MiddleLeft);
  title->SetBestFit(true, 23, 31);
  std::string mode = candidate.Arcade ? "Arcade" : "Voller Song";
  Copy(mode + " · " + difficultyNames[static_cast<std::size_t>(std::clamp(candidate.Level, 0, 3))], *row, 21, 0.255f,
       0.54f, 0.55f, 0.16f, false, engine::TextAnchor::MiddleLeft)
      ->SetColor(gold);
  // The strip marks the arcade excerpt only when one is defined: a start of 30 and a duration of
  // 60 mark 30 to 90. Otherwise both ends are -1.
  bool cut = candidate.Arcade && song.arcadeDuration > 0;
  SongWaveStrip(*row, "Explore waveform " + candidate.Id, &song, 0.255f, 0.33f, 0.54f, 0.18f,
                cut ? song.arcadeStart : -1, cut ? song.arcadeStart + song.arcadeDuration : -1);
  std::string reason = ExploreReason(candidate);
  engine::Text* reasonLine = Copy(reason, *row, 21, 0.255f, 0.07f, 0.7f, 0.23f, false, engine::TextAnchor::MiddleLeft);
  reasonLine->SetColor(muted);
  reasonLine->SetBestFit(true, 18, 21);
  // The candidate is copied into the handler because the list it comes from ends with
  // ExploreScreen, long before a tap.
  auto start = [this, candidate] { StartExplore(candidate); };
  engine::Button* play =
      IconButton("Empfehlung spielen · " + song.title, "play", *row, start, 0.83f, 0.5f, 0.135f, 0.38f);
  // The refresh writes ReadyCaption into the reason line once the song is ready. A row built
  // before the download holds the download hint as its reason, so it needs a different caption for
  // afterwards.
  if (TikoDownloadButton* bound = BindDownloadButton(*play, song, false)) {
    bound->Availability = reasonLine;
    bound->ReadyCaption = candidate.Ready ? reason : "Bereit für deinen Auftritt";
  }
  // A tap anywhere on the row does the same as the play button.
  MakeRowTap(*row, start);
}

}  // namespace tiko
