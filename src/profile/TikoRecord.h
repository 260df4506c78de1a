#pragma once
// The best result of one record key.

#include <cstdint>
#include <string>

namespace tiko {

struct TikoRecord {
  // Song id, difficulty key and chart revision joined by colons, then ":encore" for an encore run,
  // then ":score-5"; records taken over from the earlier app hold only song id and difficulty key.
  std::string key;
  std::int32_t score = 0;
  std::int32_t combo = 0;
  std::int32_t attempts = 0;
  std::int32_t flawless = 0;
  double accuracy = 0;  // carried over from older data; new records keep 0
  double best_accuracy = 0;
  std::int32_t medal = 0;

  template <class F>
  void Fields(F& f) {
    f("key", key);
    f("score", score);
    f("combo", combo);
    f("attempts", attempts);
    f("flawless", flawless);
    f("accuracy", accuracy);
    f("best_accuracy", best_accuracy);
    f("medal", medal);
  }
  bool operator==(const TikoRecord&) const = default;
};

}  // namespace tiko
