#pragma once
// The built-in list of outside song links, its lookups, and the check that decides which outside
// addresses may be opened or accepted as a song's web page.

#include <string>
#include <string_view>
#include <vector>

#include "core/catalog/GameServer.h"
#include "core/catalog/SongConnection.h"

namespace tiko {

// Hosts of the outside services whose links are trusted, compared with the lower-cased host of an
// address. The game's own server comes separately as a GameServer.
struct LinkHosts {
  std::string streaming = "open.spotify.com";
  std::string video = "www.youtube.com";
};

struct SongConnections {
  std::string spotifyArtist;  // the artist's pages, opened when a song has no link of its own
  std::string youtubeArtist;
  std::string checkedAt;  // when the links were last looked at; nothing reads it
  std::vector<SongConnection> songs;

  // The first entry of that song id / web id, or null.
  const SongConnection* Find(std::string_view id) const;
  const SongConnection* FindByWeb(std::string_view id) const;

  // True for an https address on the default port (the game server's configured port) without user
  // information, backslash or dot segment, that is: the game server's home page or a song page
  // below "/song/"; a track or artist page of the streaming service; the artist's channel, a short
  // or a watch page of one video on the video site. Everything else is refused.
  static bool SafeUrl(std::string_view value, const GameServer& server, const LinkHosts& hosts = {});
  // Exactly 11 ASCII letters, digits, "_" or "-".
  static bool VideoId(std::string_view value) noexcept;

  template <class F>
  void Fields(F& f) {
    f("spotifyArtist", spotifyArtist);
    f("youtubeArtist", youtubeArtist);
    f("checkedAt", checkedAt);
    f("songs", songs);
  }
};

}  // namespace tiko
