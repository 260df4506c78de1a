/*
 * Walks a fixed order of goals and stops at the first one still open, so the order of the tests is
 * the order of suggestion. The resulting kind then selects the German title and tells whether the
 * same song still serves.
 */
#include "core/progression/PlayerGoal.h"

namespace tiko {

PlayerGoalKind PlayerGoal::Choose(bool full, bool normal, bool hard, bool hasRecord, double /*accuracy*/, int medal) {
  if (!full) return PlayerGoalKind::FullSong;
  if (!normal) return PlayerGoalKind::Normal;
  if (!hard) return PlayerGoalKind::Hard;
  if (!hasRecord) return PlayerGoalKind::FirstRun;
  // Medals 0 to 2 all aim at gold; only a medal above 3 leads on to the record goal.
  if (medal < 3) return PlayerGoalKind::Gold;
  if (medal == 3) return PlayerGoalKind::Diamond;
  return PlayerGoalKind::Record;
}

std::string PlayerGoal::Title(PlayerGoalKind kind) {
  switch (kind) {
    case PlayerGoalKind::FullSong:
      return "Voller Song";
    case PlayerGoalKind::Normal:
      return "Stufe Normal";
    case PlayerGoalKind::Hard:
      return "Stufe Schwer";
    case PlayerGoalKind::FirstRun:
      return "Deine erste Bestmarke";
    case PlayerGoalKind::Gold:
      return "Dein nächstes Gold";
    case PlayerGoalKind::Diamond:
      return "Dein nächster Diamant";
    default:
      return "Dein nächster Rekord";
  }
}

bool PlayerGoal::SameSong(PlayerGoalKind kind) { return kind != PlayerGoalKind::Record; }

}  // namespace tiko
