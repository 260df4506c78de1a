#pragma once
// The arena tests' client, token, clock and the actions and records they post.

#include <cstdint>
#include <string>

#include "core/online/ArenaSubmission.h"
#include "core/online/CompetitionSubmission.h"

namespace tiko::server {

inline const std::string kClient(32, 'c');
inline const std::string kToken(64, 'e');
constexpr std::int64_t kNoon = 1798372800;  // 2026-12-27 12:00 UTC, slot 9990960 of the programme

inline ArenaSubmission Wish(char id) {
  ArenaSubmission wish;
  wish.tx = std::string(32, id);
  wish.run = std::string(32, id);
  wish.alias = "Flow-Artist";
  wish.song = "radio-weite";
  wish.mode = "radio";
  return wish;
}

inline CompetitionSubmission Record(char id, int score = 900) {
  CompetitionSubmission record;
  record.tx = record.run = std::string(32, id);
  record.alias = "Gold-Echo";
  record.song = "ketra-lom";
  record.difficulty = "normal";
  record.mode = "full";
  record.revision = "r1";
  record.score = score;
  record.trace = {{0, 0}, {1.5, 200}, {3, score}};
  return record;
}

}  // namespace tiko::server
