#pragma once
// The body of the arena's wish, bounty and shout routes. The profile keeps it as JSON text in the
// pending action until the server's receipt settles it.

#include <cstdint>
#include <string>

namespace tiko {

struct ArenaSubmission {
  std::string tx;  // transaction id, 32 lower-case hex digits
  std::string run;
  std::string alias;
  std::string song;
  std::string difficulty;
  std::string mode;
  std::int32_t score = 0;
  std::int32_t combo = 0;
  std::int32_t misses = 0;
  std::int32_t hits = 0;
  std::int32_t tracks = 0;
  double accuracy = 0;
  double seconds = 0;
  double activeSeconds = 0;
  bool publishChat = false;

  template <class F>
  void Fields(F& f) {
    f("tx", tx);
    f("run", run);
    f("alias", alias);
    f("song", song);
    f("difficulty", difficulty);
    f("mode", mode);
    f("score", score);
    f("combo", combo);
    f("misses", misses);
    f("hits", hits);
    f("tracks", tracks);
    f("accuracy", accuracy);
    f("seconds", seconds);
    f("activeSeconds", activeSeconds);
    f("publishChat", publishChat);
  }
  bool operator==(const ArenaSubmission&) const = default;
};

}  // namespace tiko
