// The result page's neighbours as far as it needs them now: the failed-run result, the
// leaderboard queue and pages it opens, the practice and season lines, and what the next-step and
// waveform sections call (practice spans, starts, goals, calibration, the gig titles). Their
// features replace them under the same names.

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

std::string TikoGame::GigSongsSubtitle() const {
  if (gigSongs.size() != 3) return "";
  return gigSongs[0].title + " · " + gigSongs[1].title + " · " + gigSongs[2].title;
}

}  // namespace tiko
