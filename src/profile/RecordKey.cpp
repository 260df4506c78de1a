/*
 * Takes record keys apart by searching for colons and markers, without checking that a key is well
 * formed. Split and ScoreSystem return views into the caller's key, which must outlive them; Base
 * returns a copy.
 */
#include "profile/RecordKey.h"

#include "base/Errors.h"

namespace tiko {

std::string_view RecordKey::Difficulty(std::int32_t difficulty) {
  if (difficulty < 0 || difficulty > 3) throw ArgumentOutOfRange("difficulty", "Difficulty must be between 0 and 3.");
  return DifficultyKeys[static_cast<std::size_t>(difficulty)];
}

std::vector<std::string_view> RecordKey::Split(std::string_view key) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t colon = key.find(':', start);
    // Empty parts are kept: "a::b" gives "a", "" and "b", and an empty key gives one empty part.
    parts.push_back(key.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
    if (colon == std::string_view::npos) return parts;
    start = colon + 1;
  }
}

std::string RecordKey::Base(std::string_view key) {
  std::size_t first = key.find(':');
  if (first == std::string_view::npos) return std::string(key);
  std::size_t second = key.find(':', first + 1);
  return std::string(key.substr(0, second));
}

bool RecordKey::BelongsTo(std::string_view key, std::string_view prefix) {
  // The colon test keeps "song:hard" from claiming "song:harder".
  return key.starts_with(prefix) && (key.size() == prefix.size() || key[prefix.size()] == ':');
}

std::string_view RecordKey::ScoreSystem(std::string_view key) {
  std::size_t at = key.rfind(":score-");
  return at == std::string_view::npos ? std::string_view(":score-2") : key.substr(at);
}

}  // namespace tiko
