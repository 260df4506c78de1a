/*
 * Holds plain data for a ranking and its rows. Each struct hands its members, with their key
 * names, to a caller-supplied functor through Fields, so one listing can serve whichever direction
 * the functor works in, since members are passed by mutable reference.
 */
#pragma once
// One leaderboard as the arena server answers it, best first.

#include <cstdint>
#include <string>
#include <vector>

namespace tiko {

struct CompetitionEntry {
  std::string alias;
  std::int32_t rank = 0;
  std::int32_t score = 0;
  std::int32_t combo = 0;
  std::int32_t misses = 0;
  double accuracy = 0;  // percent

  template <class F>
  void Fields(F& f) {
    f("alias", alias);
    f("rank", rank);
    f("score", score);
    f("combo", combo);
    f("misses", misses);
    f("accuracy", accuracy);
  }
  bool operator==(const CompetitionEntry&) const = default;
};

struct CompetitionBoard {
  bool ok = false;
  std::string revision;
  std::string source;
  std::vector<CompetitionEntry> entries;

  template <class F>
  void Fields(F& f) {
    f("ok", ok);
    f("revision", revision);
    f("source", source);
    // The functor must also accept a vector of CompetitionEntry, not just scalars and strings.
    f("entries", entries);
  }
  bool operator==(const CompetitionBoard&) const = default;
};

}  // namespace tiko
