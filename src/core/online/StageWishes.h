#pragma once
// The player's stage wishes sent to the arena server and the community counts it answers.

#include <cstdint>
#include <string>
#include <vector>

namespace tiko {

struct StageWishSyncPayload {
  std::vector<std::string> tracks;  // discovery track ids

  template <class F>
  void Fields(F& f) {
    f("tracks", tracks);
  }
  bool operator==(const StageWishSyncPayload&) const = default;
};

struct StageWishVote {
  std::string id;  // discovery track id
  std::int32_t votes = 0;

  template <class F>
  void Fields(F& f) {
    f("id", id);
    f("votes", votes);
  }
  bool operator==(const StageWishVote&) const = default;
};

struct StageWishResponse {
  bool ok = false;
  std::int32_t totalVotes = 0;
  std::vector<StageWishVote> tracks;

  template <class F>
  void Fields(F& f) {
    f("ok", ok);
    f("totalVotes", totalVotes);
    f("tracks", tracks);
  }
  bool operator==(const StageWishResponse&) const = default;
};

}  // namespace tiko
