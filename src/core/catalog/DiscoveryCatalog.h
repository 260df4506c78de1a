#pragma once
// The artist's whole music catalogue as the game ships it ("Tiko/discovery"): more tracks than the
// playable catalog; a playable track's id is its song's web id.

#include <string>
#include <vector>

namespace tiko {

struct DiscoveryTrack {
  std::string id;  // web id: names the preview and the stage wish
  std::string title;
  std::string genre;
  std::string cover;  // server path below "assets/covers/"

  template <class F>
  void Fields(F& f) {
    f("id", id);
    f("title", title);
    f("genre", genre);
    f("cover", cover);
  }
  bool operator==(const DiscoveryTrack&) const = default;
};

struct DiscoveryCatalog {
  std::vector<DiscoveryTrack> tracks;
  std::string data_revision;

  template <class F>
  void Fields(F& f) {
    f("tracks", tracks);
    f("data_revision", data_revision);
  }
  bool operator==(const DiscoveryCatalog&) const = default;
};

}  // namespace tiko
