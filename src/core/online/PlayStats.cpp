/*
 * Turns the figures of one run into a single line of JSON, appended piece by piece to one string.
 * Json first derives the played span and progress, then writes the members in a fixed order. The
 * helpers share no state except that string: Key reads its last character to decide whether a
 * comma is due, so the order of calls is the order of the output.
 */
#include "core/online/PlayStats.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/practice/ApproachPolicy.h"

namespace tiko {
namespace {

constexpr std::size_t kCapacity = 640;

void Quoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    // Quotes, backslashes and control characters are escaped; other bytes, including those of
    // UTF-8 text, pass through unchanged. The unsigned casts keep bytes from 0x80 up from looking
    // negative and being taken for control characters.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof(escape), "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
}

void Key(std::string& out, std::string_view key) {
  // A comma is needed unless this is the first member after an opening bracket. The string must
  // not be empty here, since back() requires a character.
  if (out.back() != '{' && out.back() != '[') out += ',';
  Quoted(out, key);
  out += ':';
}

void Text(std::string& out, std::string_view key, std::string_view value) {
  Key(out, key);
  Quoted(out, value);
}

void Whole(std::string& out, std::string_view key, std::int64_t value) {
  Key(out, key);
  out += std::to_string(value);
}

void Flag(std::string& out, std::string_view key, bool value) {
  Key(out, key);
  out += value ? "true" : "false";
}

// A float rounded to a whole number, halves to even, then clamped.
std::int64_t RoundedFloat(float value, std::int64_t low, std::int64_t high) {
  // Converting NaN or infinity to an integer is undefined, so both become the low bound.
  if (!std::isfinite(value)) return low;
  return std::clamp(static_cast<std::int64_t>(std::nearbyint(value)), low, high);
}

const char* Approach(float seconds) {
  // Normalize returns one of its three constants unchanged, which makes the exact float
  // comparisons below valid.
  float normal = ApproachPolicy::Normalize(seconds);
  if (normal == ApproachPolicy::Fast) return "fast";
  if (normal == ApproachPolicy::Calm) return "calm";
  return "default";
}

void Notes(std::string& out, const PlayStatsRun& run) {
  Key(out, "notes");
  out += '{';
  for (std::size_t k = 0; k < run.kinds.size(); ++k) {
    // Kinds without a judged note or without a name are left out; 12 hits and 1 miss give [12,1].
    if (run.hits[k] + run.misses[k] <= 0 || run.kinds[k] == nullptr) continue;
    Key(out, run.kinds[k]);
    out += '[' + std::to_string(run.hits[k]) + ',' + std::to_string(run.misses[k]) + ']';
  }
  out += '}';
}

void Settings(std::string& out, const PlayStatsRun& run) {
  Key(out, "settings");
  out += '{';
  Text(out, "approach", Approach(run.approachSeconds));
  Flag(out, "reduced", run.reduced);
  Flag(out, "calibrated", std::fabs(run.offset) > 0.0005f);
  Flag(out, "freeRun", run.freeRun);
  // Outside practice the tempo is written as 100 whatever practiceTempo holds; in practice 0.75
  // becomes 75.
  Whole(out, "tempo", run.practice ? RoundedFloat(run.practiceTempo * 100.0f, 50, 100) : 100);
  out += '}';
}

}  // namespace

const char* PlayStats::Level(std::int32_t difficulty) {
  static const char* const kLevels[] = {"easy", "normal", "hard", "extreme"};
  return kLevels[std::clamp(difficulty, 0, 3)];
}

double PlayStats::Round(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  // Halves go to even under the default rounding mode: 0.125 to two decimals scales to 12.5 and
  // gives 0.12.
  return std::nearbyint(value * scale) / scale;
}

std::string PlayStats::Number(double value) {
  if (value == 0) value = 0;  // no "-0"
  char text[32];
  auto result = std::to_chars(text, text + sizeof(text), value);
  return std::string(text, result.ptr);
}

std::string PlayStats::Json(const PlayStatsRun& run) {
  // An unfinished run ends at the later of audio position and last judged note, never below 0.
  // With audioNow 30, lastJudged 31.2, runStart 1.2 and endTime 121.2, played is 30 and progress
  // 0.25.
  const double end = run.end == "complete" ? run.endTime : std::max(std::max(0.0, run.audioNow), run.lastJudged);
  const double played = end - run.runStart;
  // The floor of 0.1 keeps the divisor positive when start and end coincide.
  const double progress = std::clamp(played / std::max(0.1, run.endTime - run.runStart), 0.0, 1.0);
  std::string out;
  out.reserve(kCapacity);
  out += '{';
  Whole(out, "v", 1);
  Text(out, "app", run.app);
  Text(out, "song", run.song);
  Text(out, "mode", run.mode);
  Text(out, "level", run.level);
  Text(out, "end", run.end);
  Key(out, "progress");
  out += Number(Round(progress, 3));
  Whole(out, "seconds", RoundedFloat(static_cast<float>(played), 0, 3600));
  Notes(out, run);
  Key(out, "grades");
  out += '[' + std::to_string(run.plus) + ',' + std::to_string(run.perfect) + ',' + std::to_string(run.good) + ',' +
         std::to_string(std::min(10000, run.sessionMisses)) + ']';
  Whole(out, "early", run.early);
  Whole(out, "late", run.late);
  // Without samples the mean is 0 rather than a division by zero; 0.36 s over 20 samples gives 18
  // ms.
  const float meanMs = run.errorSamples > 0 ? static_cast<float>(run.sumError / run.errorSamples * 1000.0) : 0.0f;
  Whole(out, "meanErrorMs", RoundedFloat(meanMs, -500, 500));
  Whole(out, "revives", std::clamp(run.revives, 0, 20));
  Key(out, "firstMissSecond");
  out += run.firstMiss < 0 ? std::string("-1") : Number(Round(std::min(3600.0, run.firstMiss), 2));
  Settings(out, run);
  out += '}';
  return out;
}

}  // namespace tiko
