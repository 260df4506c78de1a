// The judged part of a finished run's record, shared by a song's run and the daily gig's medley.

#include "game/run/RunCounts.h"

#include <cmath>

#include "core/session/RhythmSession.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoRecord.h"

namespace tiko {

void CountRun(const TikoGame& game, TikoRun& run, const TikoRecord* best) {
  run.score = game.RunScore();
  run.maxScore = game.RunMaximum();
  run.accuracy = game.session->Accuracy();
  run.combo = game.session->BestCombo();
  run.peakMultiplier = game.session->PeakMultiplier();
  run.previousCombo = best != nullptr ? best->combo : 0;
  run.previousScore = best != nullptr ? best->score : 0;
  run.perfectPlus = game.plusCount;
  run.perfect = game.perfectCount;
  run.good = game.goodCount;
  run.misses = game.session->Misses();
  run.early = game.earlyCount;
  run.late = game.lateCount;
  // The profile refuses to save a non-finite number.
  double mean = game.errorSamples > 0 ? game.sumError / game.errorSamples : 0;
  run.meanError = std::isfinite(mean) ? mean : 0;
  if (!std::isfinite(run.accuracy)) run.accuracy = 0;
}

}  // namespace tiko
