/*
 * Filters the candidates down to one shelf and sorts them by a number that Priority computes,
 * larger first. Rank drops closed songs, empty ids and repeated ids, scores each remaining song
 * once and returns copies in the final order.
 */
#include "core/catalog/ExploreRules.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace tiko {

namespace {

bool OnShelf(const ExploreCandidate& c, ExploreShelf shelf) {
  switch (shelf) {
    case ExploreShelf::Short:
      return c.Arcade;
    case ExploreShelf::Gold:
      return c.Played && c.Medal <= 2 && c.GoldProgress >= 85 && c.PointsToGold > 0;
    case ExploreShelf::NewToYou:
      return !c.Played;
    default:
      return true;
  }
}

// Descending order that puts a not-a-number priority last, so bad data can never break the sort.
bool Before(double a, double b) {
  if (std::isnan(b)) return !std::isnan(a);
  return a > b;
}

}  // namespace

std::vector<ExploreCandidate> ExploreRules::Rank(const std::vector<ExploreCandidate>& candidates, ExploreShelf shelf,
                                                 std::string_view preferredGenre) {
  struct Ranked {
    double priority;
    const ExploreCandidate* candidate;
  };
  std::vector<Ranked> taken;
  std::unordered_set<std::string_view> seen;
  for (const ExploreCandidate& c : candidates) {
    if (!c.Open || c.Id.empty() || !OnShelf(c, shelf)) continue;
    // The id is recorded only after the filters, so a closed or unsuitable entry does not block a
    // later one with the same id.
    if (!seen.insert(c.Id).second) continue;
    taken.push_back({Priority(c, shelf, preferredGenre), &c});
  }
  std::sort(taken.begin(), taken.end(), [](const Ranked& a, const Ranked& b) {
    if (Before(a.priority, b.priority)) return true;
    if (Before(b.priority, a.priority)) return false;
    return a.candidate->Id < b.candidate->Id;
  });
  std::vector<ExploreCandidate> ranked;
  ranked.reserve(taken.size());
  for (const Ranked& r : taken) ranked.push_back(*r.candidate);
  return ranked;
}

double ExploreRules::Priority(const ExploreCandidate& c, ExploreShelf shelf, std::string_view genre) {
  // The large bonus puts songs that start without a download first. On the default shelf a played
  // favourite of the preferred genre gets 150 + 300 + 100 = 550, or 10550 when ready.
  double base = c.Ready ? 10000 : 0;
  switch (shelf) {
    case ExploreShelf::Short:
      // Ready songs of 125 and 130 seconds score 9875 and 9870, so the shorter one leads.
      return base - c.Seconds;
    case ExploreShelf::Gold:
      return base + 10 * c.GoldProgress;
    case ExploreShelf::NewToYou:
      return base + 100.0 * c.Chapter;
    default:
      break;
  }
  double value = base + (c.Played ? 150 : 350);
  if (c.Favourite) value += 300;
  if (!genre.empty() && c.Genre == genre) value += 100;
  if (c.Medal <= 2 && c.Accuracy >= 80) value += 200;
  return value;
}

int ExploreRules::Prerequisite(PlayerGoalKind goal, int current) {
  if (goal == PlayerGoalKind::Normal) return 0;
  if (goal == PlayerGoalKind::Hard) return 1;
  // Other goals keep the current difficulty, with extreme (3) lowered to 2.
  return std::clamp(current, 0, 2);
}

}  // namespace tiko
