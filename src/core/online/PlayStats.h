#pragma once
// The anonymous play-statistics record sent after a run with the player's consent: one compact
// line of JSON, keys in a fixed order, no name, device number or arena identity.

#include <array>
#include <cstdint>
#include <string>

namespace tiko {

// What a finished (or quit) run reports; the note-kind counters are in the order tap, hold, swipe,
// hold_swipe, slide.
struct PlayStatsRun {
  std::string app;    // the app's version string
  std::string song;   // catalog id, "tages-gig" or "eigene-setlist"
  std::string mode;   // "daily", "setlist", "encore", "practice", "arcade" or "full"
  std::string level;  // difficulty key
  std::string end;    // "complete", "failed" or "quit"
  std::array<const char*, 5> kinds{};
  std::array<std::int32_t, 5> hits{};
  std::array<std::int32_t, 5> misses{};
  double runStart = 0;
  double endTime = 0;
  double audioNow = 0;
  double lastJudged = -1;  // song time of the latest judged note
  double firstMiss = -1;   // seconds from the start to the first counted miss; -1: none
  std::int32_t plus = 0, perfect = 0, good = 0, sessionMisses = 0;
  std::int32_t early = 0, late = 0, errorSamples = 0, revives = 0;
  double sumError = 0;  // seconds
  float approachSeconds = 1.75f;
  bool reduced = false;
  float offset = 0;  // seconds
  bool freeRun = false;
  bool practice = false;
  float practiceTempo = 1;
};

class PlayStats {
 public:
  // The record's text; every string is JSON-escaped.
  static std::string Json(const PlayStatsRun& run);
  // The difficulty key of an index, clamped to 0..3.
  static const char* Level(std::int32_t difficulty);
  // A number in its shortest round-trip form: 1, 0.5, 0.347, -1.
  static std::string Number(double value);
  // Rounded to that many decimals, halves to even.
  static double Round(double value, int decimals);
};

}  // namespace tiko
