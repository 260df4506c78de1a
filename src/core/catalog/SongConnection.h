#pragma once
// The outside links of one song: its page on the game's web server, on the streaming service and
// on the video site.

#include <string>

namespace tiko {

struct SongConnection {
  std::string gameId;  // the song id in the app
  std::string webId;   // the song's 16-hex web id
  std::string website;
  std::string spotify;
  std::string spotifyLabel;
  std::string releaseNote;
  std::string youtube;
  std::string title;

  template <class F>
  void Fields(F& f) {
    f("gameId", gameId);
    f("webId", webId);
    f("website", website);
    f("spotify", spotify);
    f("spotifyLabel", spotifyLabel);
    f("releaseNote", releaseNote);
    f("youtube", youtube);
    f("title", title);
  }
};

}  // namespace tiko
