#pragma once
// Chooses the next goal for one song and names it.

#include <string>

#include "core/progression/PlayerGoalKind.h"

namespace tiko {

struct PlayerGoal {
  // The first goal not yet reached; the accuracy does not decide it.
  static PlayerGoalKind Choose(bool full, bool normal, bool hard, bool hasRecord, double accuracy, int medal);
  static std::string Title(PlayerGoalKind kind);
  // Whether replaying the same song serves the goal.
  static bool SameSong(PlayerGoalKind kind);
};

}  // namespace tiko
