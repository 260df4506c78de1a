// The result page's neighbours as far as it needs them now: the failed-run result, the
// leaderboard queue and pages it opens, the practice and season lines, and what the next-step and
// waveform sections call (practice spans, starts, goals, calibration, the gig titles). Their
// features replace them under the same names.

#include "core/progression/Progression.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/shell/TikoGame.h"

namespace tiko {

void TikoGame::FailedResultScreen() { PlainPage("result", "Auftritt beendet"); }
void TikoGame::QueueCompetition() {}
void TikoGame::CoachDetail() { PlainPage("detail", "Dein Flow im Song"); }
void TikoGame::PlayerLeaderboard(bool fromResult, bool daily) {
  (void)fromResult;
  (void)daily;
  PlainPage("leaderboard", "Spieler · Top 10");
}
void TikoGame::OpenWeekly() { PlainPage("weekly", "Deine Wochenziele"); }
std::string TikoGame::SeasonResultLine() const { return ""; }
std::string TikoGame::PracticeInsight() const { return ""; }
std::string TikoGame::PracticeReceipt() const { return ""; }
std::string TikoGame::CalibrationAdvice() const { return ""; }
std::string TikoGame::FocusDetail(const Song& song) const {
  (void)song;
  return "";
}

// ---- Neighbours of the result sections ----

void TikoGame::SelectPractice(double start, double end) {
  practiceFrom = start;
  practiceUntil = end;
}

void TikoGame::StartSelected(bool training, bool calibration) { RequestSelectedStart(training, calibration); }
void TikoGame::PracticeScreen() { PlainPage("practice", "Passage üben"); }

std::int32_t TikoGame::NextPlayableSongIndex() const {
  auto count = static_cast<std::int32_t>(catalog.songs.size());
  for (std::int32_t step = 1; step < count; ++step) {
    std::int32_t index = (songIndex + step) % count;
    if (SongOpen(catalog.songs[static_cast<std::size_t>(index)])) return index;
  }
  return -1;
}

PlayerGoalKind TikoGame::GoalForSong(const Song& song) const {
  (void)song;
  return PlayerGoalKind::Record;
}

std::string TikoGame::ReplayFocusLabel(PlayerGoalKind goal) const {
  (void)goal;
  return "Noch einmal";
}

void TikoGame::PlayResultFocus(PlayerGoalKind goal) {
  (void)goal;
  RetryResult();
}

void TikoGame::BuildFirstPracticeNext(engine::RectTransform& body) { (void)body; }
void TikoGame::BuildPracticeNext(engine::RectTransform& body) { (void)body; }
bool TikoGame::CanApplyCalibration() const { return false; }
std::string TikoGame::CalibrationActionLabel() const { return "Messung übernehmen"; }
void TikoGame::ApplyCalibration() {}

void TikoGame::StartCatalogSong(std::int32_t index) {
  songIndex = index;
  RequestSelectedStart(false, false);
}

void TikoGame::RememberChoice() {}

// Stand-in poster: the song, the medal and a way back, without the drawn poster.
void TikoGame::BuildConcertPoster(const Song* song, const TikoRun& run) {
  engine::RectTransform* overlay = FixedPanel("Concert poster", *engine::RectTransform::Of(canvas->Owner()),
                                              {0.02f, 0.015f, 0.01f, 0.98f}, 0, 0, 1, 1);
  concertPosterOverlay = overlay;
  Copy(song != nullptr ? song->title : run.title, *overlay, 40, 0.05f, 0.6f, 0.9f, 0.1f, true,
       engine::TextAnchor::MiddleCenter);
  Copy(practice ? "TRAINING" : Progression::MedalName(run.medal), *overlay, 28, 0.05f, 0.5f, 0.9f, 0.06f, false,
       engine::TextAnchor::MiddleCenter);
  ActionButton(
      "Zurück zum Ergebnis", *overlay, [this] { CloseConcertPoster(); }, 0.04f, 0.028f, 0.92f, 0.06f, false)
      ->Owner()
      .SetName("Close concert poster");
}

std::string TikoGame::GigSongsSubtitle() const {
  if (gigSongs.size() != 3) return "";
  return gigSongs[0].title + " · " + gigSongs[1].title + " · " + gigSongs[2].title;
}

}  // namespace tiko
