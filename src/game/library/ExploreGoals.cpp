// The player's next goal for a song and its caption, the start of a goal from a result page, the
// home page's invitation to explore and the guided first practice with its two follow-ups.

#include <algorithm>

#include "base/NumberFormat.h"
#include "core/catalog/ExploreRules.h"
#include "core/progression/PlayerGoal.h"
#include "core/session/ScoreChase.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/shell/TikoGame.h"
#include "profile/ArtistMark.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// The medal whose score ScoreChase::Threshold is asked for in GoldCaption.
constexpr int kGoldMedal = 3;
// Looked up by id, so the practice song may sit anywhere in the catalog.
constexpr const char* kFirstPracticeSong = "ketra-lom";

}  // namespace

// Gathers what is unlocked and the record under the song's exact goal key, then leaves the choice
// to PlayerGoal::Choose. An active encore counts the full song, Normal and Hard as open whatever
// the profile says. Without a record, accuracy and medal are passed as 0, and the separate flag
// tells that apart from a real record of 0.
PlayerGoalKind TikoGame::GoalForSong(const Song& song) {
  const TikoRecord* record = profile->ExactBest(GoalRecordKey(song));
  bool full = encoreActive || profile->CanPlayFull(song.id);
  bool normal = encoreActive || profile->CanPlay(song.id, 1);
  bool hard = encoreActive || profile->CanPlay(song.id, 2);
  return PlayerGoal::Choose(full, normal, hard, record != nullptr, record != nullptr ? record->best_accuracy : 0,
                            record != nullptr ? record->medal : 0);
}

// A caption only reads the profile, but asking for a record key fills the key cache and an open
// test may record an unlock that already holds, so the caption goes through the game itself.
std::string TikoGame::FocusDetail(const Song& song) const { return const_cast<TikoGame*>(this)->GoalCaption(song); }

// The order of the checks sets the priority: a locked song shows its gate progress, an open one
// that is not ready asks for the download, and only then does the player's goal count. The Record
// goal leaves the switch and takes the closing line.
std::string TikoGame::GoalCaption(const Song& song) {
  if (!SongOpen(song)) return GateProgressText(song);
  if (!SongReady(song)) return "Einmal laden · danach auch offline spielen";
  switch (GoalForSong(song)) {
    case PlayerGoalKind::FullSong:
      return "Arcade mit 50 % schaffen · den ganzen Song öffnen";
    case PlayerGoalKind::Normal:
      return "75 % auf Leicht erreichen · Normal öffnen";
    case PlayerGoalKind::Hard:
      return "85 % auf Normal erreichen · Schwer öffnen";
    case PlayerGoalKind::FirstRun:
      return FirstRunCaption(song);
    case PlayerGoalKind::Gold:
      return GoldCaption(song);
    case PlayerGoalKind::Diamond:
      return "Ziel: Diamant · 99 % der Maximalpunkte · fehlerfrei";
    case PlayerGoalKind::Record:
      break;
  }
  return "Diamant geschafft · deine Bestmarke wartet";
}

// Used when the exact key has no record. If the song still has a best for this difficulty and
// mode, that best belongs to another key, so the caption speaks of the current chart and not of a
// first run.
std::string TikoGame::FirstRunCaption(const Song& song) {
  if (encoreActive) return "Encore-Master · deine erste Bestmarke";
  if (profile->ModeBest(song.id, difficulty, profile->arcadeMode)) return "Aktuelle Partitur · deine erste Bestmarke";
  // The clamp keeps the index within the four difficulty names.
  return "Dein erster Durchlauf · " + difficultyNames[static_cast<std::size_t>(std::clamp(difficulty, 0, 3))];
}

// Points to gold only against a mark of the record's own chart revision; a mark of another chart
// would promise a score the played chart cannot give.
std::string TikoGame::GoldCaption(const Song& song) {
  std::string key = GoalRecordKey(song);
  const TikoRecord* record = profile->ExactBest(key);
  const ArtistMark* mark = ExploreMark(song.id, difficulty, profile->arcadeMode);
  // The null tests come first because the later conditions read through the pointers.
  if (record == nullptr || mark == nullptr || mark->maximum <= 0 || mark->revision != KeyRevision(key))
    return "Ziel: Gold · 95 % der Maximalpunkte";
  // If the threshold is 950000 and the record 938500, the caption offers 11500 points. A record
  // already past the threshold gives 0 rather than a negative number.
  int points = std::max(0, ScoreChase::Threshold(mark->maximum, kGoldMedal) - record->score);
  return NumberFormat::German().Format(points, "#,0") + " Punkte bis Gold · aktuelle Partitur";
}

// Turns a goal from the result page into the run that works towards it. The difficulty comes from
// Prerequisite, which gets at most 2, so a result on level 3 enters as 2. Difficulty and mode are
// settled before RememberChoice and the start request.
void TikoGame::PlayResultFocus(std::int32_t goal) {
  auto kind = static_cast<PlayerGoalKind>(goal);
  difficulty = ExploreRules::Prerequisite(kind, std::clamp(difficulty, 0, 2));
  // The full song is opened by an arcade run, as its caption in GoalCaption says, so the mode is
  // switched for the player.
  if (kind == PlayerGoalKind::FullSong) profile->arcadeMode = true;
  RememberChoice();
  RequestSelectedStart(false, false);
}

// Builds one button with an empty caption and lays the glyph and two text lines on its face. Both
// lines are kept in members so that RefreshPlayInvitation can replace the neutral wording with the
// selected song's goal.
engine::RectTransform* TikoGame::BuildPlayInvitation(engine::RectTransform& body) {
  engine::Button* button = ActionButton(
      "", body, [this] { OpenExplore(); }, 0, 0, 1, 1, false);
  button->Owner().SetName("Home next performance");
  engine::RectTransform& face = *engine::RectTransform::Of(button->Owner());
  Glyph("play", face, gold, 0.025f, 0.22f, 0.09f, 0.56f);
  homeWish = Copy("Dein nächster Auftritt", face, 22, 0.15f, 0.49f, 0.82f, 0.43f, true, engine::TextAnchor::MiddleLeft);
  homeWish->SetColor(gold);
  homeWishHint = Copy("Empfehlungen & Wochenziele ansehen  ›", face, 19, 0.15f, 0.07f, 0.82f, 0.35f, false,
                      engine::TextAnchor::MiddleLeft);
  homeWishHint->SetColor(cream);
  return &face;
}

// Does nothing until the invitation exists and a song is selected. A locked song is pointed to the
// next chapter and no goal is worked out for it.
void TikoGame::RefreshPlayInvitation() {
  const Song* song = SelectedSong();
  if (homeWish == nullptr || song == nullptr) return;
  std::string goal = SongOpen(*song) ? PlayerGoal::Title(GoalForSong(*song)) : "nächstes Kapitel";
  homeWish->SetText("Dein Ziel · " + goal);
  homeWish->SetBestFit(true, 18, 22);
  if (homeWishHint == nullptr) return;
  homeWishHint->SetText(song->title + " · Empfehlungen entdecken  ›");
  homeWishHint->SetBestFit(true, 17, 19);
}

void TikoGame::StartFirstPractice() {
  // A negative index for a missing practice song becomes 0, so the practice then uses the first
  // song of the catalog.
  songIndex = std::max(0, CatalogIndexOf(kFirstPracticeSong));
  difficulty = 0;
  profile->arcadeMode = true;
  // Set and saved before the run is requested, so leaving the practice early does not undo it.
  profile->tutorialSeen = true;
  SaveSettings();
  introRequested = true;
  // Clears both ends of the practice range so that bounds from an earlier practice do not carry
  // over.
  practiceFrom = practiceUntil = -1;
  RequestSelectedStart(true, false);
}

// Offers the two ways on from the guided practice. Repeating raises introRequested again before
// the retry, so the guidance is asked for once more. The arcade run clears introRun and the
// practice range and passes false where StartFirstPractice passes true.
void TikoGame::BuildFirstPracticeNext(engine::RectTransform& body) {
  engine::Button* again = ActionButton(
      "Noch einmal üben", body,
      [this] {
        introRequested = true;
        RetryResult();
      },
      0, 0.065f, 0.31f, 0.06f, false);
  if (auto* caption = again->Owner().GetComponentInChildren<engine::Text>()) caption->SetFontSize(24);
  engine::Button* real = ActionButton(
      "Mein erster Arcade-Auftritt", body,
      [this] {
        introRun = false;
        practiceFrom = practiceUntil = -1;
        RequestSelectedStart(false, false);
      },
      0.34f, 0.065f, 0.66f, 0.06f, true);
  real->Owner().SetName("First real arcade run");
  if (auto* caption = real->Owner().GetComponentInChildren<engine::Text>()) caption->SetFontSize(25);
}

}  // namespace tiko
