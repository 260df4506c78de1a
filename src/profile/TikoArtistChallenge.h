#pragma once
// The artist's reference results, read once from the "Tiko/artist-marks" resource.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "profile/ArtistMark.h"

namespace tiko {

class TikoArtistChallenge {
 public:
  // Gives the resource's text, or none when it is missing.
  using Resource = std::function<std::optional<std::string>()>;

  explicit TikoArtistChallenge(Resource resource) : resource_(std::move(resource)) {}

  // The mark for a song at a difficulty 0..3 in the arcade cut or the full song, or none. The
  // resource is read on the first call and kept; a missing or unreadable resource raises
  // InvalidData, keeps nothing and is tried again on the next call. A level outside 0..3 raises
  // ArgumentOutOfRange.
  const ArtistMark* Find(std::string_view song, std::int32_t level, bool arcade);

 private:
  Resource resource_;
  std::optional<ArtistMarks> marks_;
};

}  // namespace tiko
