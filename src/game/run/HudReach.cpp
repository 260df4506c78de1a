// The reach: how far into a chart the player has ever come. Read at the run start, announced once
// when a run passes it, and stored at a knock-out and at the end of an ordinary run.

#include <algorithm>
#include <exception>

#include "base/Log.h"
#include "base/NumberFormat.h"
#include "core/session/RhythmSession.h"
#include "game/run/TikoHudLines.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Compares the run's position, as a fraction of chart length, with the best stored one. BeginReach
// fixes the old value for the whole run, and UpdateReach and ReachIsNewBest measure against it
// even after RecordReach has stored a new one.
std::string Fraction(double value) { return NumberFormat::Invariant().Format(value, "0.000"); }

}  // namespace

std::string TikoGame::ReachKey() const {
  if (!chart) return "";
  // The chart revision is part of the key, so a revised chart starts its own reach, and an encore
  // keeps a separate one.
  return std::string(TextOf(chart->song_id)) + ":" + std::string(TextOf(chart->difficulty)) + ":" +
         std::string(TextOf(chart->chart_revision)) + (encoreActive ? ":encore" : "") + ":reach";
}

bool TikoGame::ReachCounts() const {
  return chart && chart->duration > 0 && !practice && !radioActive && !gigActive && !calibrationRun;
}

void TikoGame::BeginReach() {
  reachAnnounced = false;
  sectionMissesAtStart = 0;
  // Zero for runs that do not count, which silences both the notice and the new-best answer.
  runReachBefore = ReachCounts() ? profile->Reach(ReachKey()) : 0;
}

void TikoGame::UpdateReach(double now) {
  if (reachAnnounced || !ReachCounts() || !session || session->KnockedOut()) return;
  // A reach below 2 % is not worth announcing, and one of practically the whole chart cannot be
  // passed. With 0.4 stored and 200 s of chart, the notice comes after 80 s.
  if (runReachBefore < 0.02 || runReachBefore >= 0.999) return;
  if (now / std::max(0.1, chart->duration) <= runReachBefore) return;
  reachAnnounced = true;
  ShowHudNotice(TikoHudLines::ReachPassedNotice(runReachBefore), 1.9f);
  PlayLiveStageCue("shimmer", 0.5f);
  LogInfo("TIKO_REACH_PASSED before=" + Fraction(runReachBefore));
}

void TikoGame::RecordReach(double time) {
  if (!ReachCounts()) return;
  double fraction = time / std::max(0.1, chart->duration);
  if (profile->RememberReach(ReachKey(), fraction)) {
    try {
      profile->Save();
    } catch (const std::exception& e) {
      LogWarning(std::string("TIKO_REACH_SAVE_FAILED ") + e.what());
    }
  }
  LogInfo("TIKO_REACH_RECORDED fraction=" + Fraction(fraction) + " before=" + Fraction(runReachBefore));
}

std::int32_t TikoGame::ReachPercent(double time) const {
  double duration = chart ? chart->duration : 0;
  return TikoHudLines::ReachPercent(time / std::max(0.1, duration));
}

bool TikoGame::ReachIsNewBest(double time) const {
  if (runReachBefore <= 0) return false;
  double duration = chart ? chart->duration : 0;
  // Asks for half a percent more: from 0.4 in a 200 s chart, the run must get beyond 81 s.
  return time / std::max(0.1, duration) > runReachBefore + 0.005;
}

}  // namespace tiko
