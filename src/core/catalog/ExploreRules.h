#pragma once
// Which songs each explore shelf shows, and in which order.

#include <string_view>
#include <vector>

#include "core/catalog/ExploreCandidate.h"
#include "core/catalog/ExploreShelf.h"
#include "core/progression/PlayerGoalKind.h"

namespace tiko {

struct ExploreRules {
  // The shelf's songs, best first; an empty preferred genre means none.
  static std::vector<ExploreCandidate> Rank(const std::vector<ExploreCandidate>& candidates, ExploreShelf shelf,
                                            std::string_view preferredGenre);
  static double Priority(const ExploreCandidate& c, ExploreShelf shelf, std::string_view genre);
  // Difficulty to play for a goal.
  static int Prerequisite(PlayerGoalKind goal, int current);
};

}  // namespace tiko
