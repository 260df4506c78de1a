#pragma once
// A leaderboard entry: the body of the arena's record route. Queued whole in the profile until the
// server has booked it.

#include <cstdint>
#include <string>
#include <vector>

#include "core/online/ScorePoint.h"

namespace tiko {

struct CompetitionSubmission {
  std::string tx;   // transaction id, 32 lower-case hex digits
  std::string run;  // run id
  std::string alias;
  std::string song;
  std::string difficulty;
  std::string mode;
  std::string revision;
  std::string plan;  // the day's medley plan for daily records
  std::vector<std::string> sourceRevisions;
  std::int32_t score = 0;
  std::int32_t combo = 0;
  std::int32_t misses = 0;
  std::int32_t medleyVersion = 0;
  double accuracy = 0;
  std::vector<ScorePoint> trace;

  template <class F>
  void Fields(F& f) {
    f("tx", tx);
    f("run", run);
    f("alias", alias);
    f("song", song);
    f("difficulty", difficulty);
    f("mode", mode);
    f("revision", revision);
    f("plan", plan);
    f("sourceRevisions", sourceRevisions);
    f("score", score);
    f("combo", combo);
    f("misses", misses);
    f("medleyVersion", medleyVersion);
    f("accuracy", accuracy);
    f("trace", trace);
  }
  bool operator==(const CompetitionSubmission&) const = default;
};

}  // namespace tiko
