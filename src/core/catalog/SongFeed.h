#pragma once
// The downloadable catalog feed: new songs and new revisions of songs, each delivered as a song
// package. The same record stores the saved feed and the installed songs.

#include <optional>
#include <string>
#include <vector>

#include "core/catalog/Song.h"

namespace tiko {

struct SongFeed {
  int schema = 0;
  int revision = 0;
  // The lowest app version code that may use the feed.
  int minVersionCode = 0;
  // Absent and empty differ: a feed without the list is incomplete, an empty list is valid.
  std::optional<std::vector<Song>> songs;
  // Hint of the newest app version and its download page: both empty, or both valid.
  std::string latestVersion;
  std::string updateUrl;

  template <class F>
  void Fields(F& f) {
    f("schema", schema);
    f("revision", revision);
    f("minVersionCode", minVersionCode);
    f("songs", songs);
    f("latestVersion", latestVersion);
    f("updateUrl", updateUrl);
  }
};

}  // namespace tiko
