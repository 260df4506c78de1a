#pragma once
// The radio's track list and the day's shared setlist, as the arena server answers them.

#include <string>
#include <vector>

namespace tiko {

struct ArenaTrack {
  std::string id;  // radio track id
  std::string title;
  std::string genre;
  std::string cover;
  std::string gameId;  // the catalog song id when the game can play the track, else empty

  template <class F>
  void Fields(F& f) {
    f("id", id);
    f("title", title);
    f("genre", genre);
    f("cover", cover);
    f("gameId", gameId);
  }
  bool operator==(const ArenaTrack&) const = default;
};

struct ArenaRadioCatalog {
  bool ok = false;
  std::vector<ArenaTrack> tracks;

  template <class F>
  void Fields(F& f) {
    f("ok", ok);
    f("tracks", tracks);
  }
  bool operator==(const ArenaRadioCatalog&) const = default;
};

struct DailySetlist {
  bool ok = false;
  std::string day;   // UTC date "yyyy-MM-dd"
  std::string plan;  // 24 characters naming the day's medley
  std::vector<std::string> songs;

  template <class F>
  void Fields(F& f) {
    f("ok", ok);
    f("day", day);
    f("plan", plan);
    f("songs", songs);
  }
  bool operator==(const DailySetlist&) const = default;
};

}  // namespace tiko
