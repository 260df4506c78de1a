/*
 * Finds reference results by scanning marks that are parsed on first use from text the supplied
 * function returns.
 */
#include "profile/TikoArtistChallenge.h"

#include "base/Errors.h"
#include "base/Json.h"
#include "profile/RecordKey.h"

namespace tiko {

const ArtistMark* TikoArtistChallenge::Find(std::string_view song, std::int32_t level, bool arcade) {
  // Resolved before the resource is read, so a level outside 0..3 raises even when the text is
  // missing.
  std::string_view difficulty = RecordKey::Difficulty(level);
  if (!marks_) {
    std::optional<std::string> text = resource_ ? resource_() : std::nullopt;
    if (!text) throw InvalidData("Artist marks are missing");
    marks_ = JsonRead<ArtistMarks>(*text);
  }
  std::string_view mode = arcade ? "arcade" : "full";
  for (const ArtistMark& mark : marks_->charts)
    if (mark.song == song && mark.difficulty == difficulty && mark.mode == mode) return &mark;
  return nullptr;
}

}  // namespace tiko
