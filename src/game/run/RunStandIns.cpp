// The run's neighbours as far as the run needs them before they land: the result save, the
// medal badge, competitions, song access, start requests, notices and the
// knock-out. Each is replaced under the same name by the feature that owns it.

#include "base/Log.h"
#include "core/session/RhythmSession.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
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

void TikoGame::ResetCompetitionTrace() {
  runTrace.clear();
  finaleEntered = false;
  finaleBroken = false;
}

bool TikoGame::SongOpen(const Song& song) const { return profile->SongOpen(song.id); }
bool TikoGame::SongReady(const Song& song) const { return song.packageRevision.empty(); }

void TikoGame::RequestSelectedStart(bool training, bool calibration) {
  if (resultSavePending) {
    ResultSaveScreen(false);
    return;
  }
  StartRoutine(Begin(training, calibration));
}

void TikoGame::ShowNotice(const std::string& text, float seconds) {
  (void)seconds;
  if (feedbackText != nullptr) feedbackText->SetText(text);
}

void TikoGame::KnockOut() {
  session->Suspend(audioClock->Now());
  audioClock->Pause();
  paused = true;
  abortedRun = true;
  StartRoutine(KnockOutFinish(prepareToken));
}

engine::Routine TikoGame::KnockOutFinish(std::int32_t token) {
  co_await engine::NextFrame{};
  if (token == prepareToken) Finish();
}

void TikoGame::CancelFailurePresentation() {}

void TikoGame::ResetRevive() {
  revivesUsed = 0;
  abortedRun = false;
  reviveBusy = false;
}

void TikoGame::ShowRevive(bool fromLounge) { (void)fromLounge; }

}  // namespace tiko
