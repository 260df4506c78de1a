#pragma once
// How record keys are read: song id, difficulty key and chart revision joined by colons, then
// ":encore" for an encore run, then the score system (":score-5"). Full-song chart revisions begin
// with "full-"; daily-gig keys begin with "tages-gig:"; keys taken over from the earlier app hold
// only song id and difficulty key.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tiko {

struct RecordKey {
  static constexpr std::array<std::string_view, 4> DifficultyKeys = {"easy", "normal", "hard", "extreme"};
  static constexpr std::string_view DailyGigSong = "tages-gig";

  // The key of a difficulty 0..3.
  static std::string_view Difficulty(std::int32_t difficulty);
  // The colon-separated parts of a key.
  static std::vector<std::string_view> Split(std::string_view key);
  // The first two parts joined by a colon; the whole key when it has fewer than two parts.
  static std::string Base(std::string_view key);
  // Whether the key belongs to a song-and-difficulty prefix: equal to it, or it followed by a colon.
  static bool BelongsTo(std::string_view key, std::string_view prefix);
  static bool Encore(std::string_view key) { return key.find(":encore:") != std::string_view::npos; }
  static bool Full(std::string_view key) { return key.find(":full-") != std::string_view::npos; }
  static bool DailyGig(std::string_view key) { return key.starts_with("tages-gig:"); }
  // The key from its last ":score-" on; ":score-2" for keys of the first score system, which had none.
  static std::string_view ScoreSystem(std::string_view key);
};

}  // namespace tiko
