#pragma once
// What the game's web server says the radio plays: the answer of "/api/status" (the song at the
// stream's live edge with its times) and of "/api/radio/now" (the title without the artist, the
// line sung now and the artist). One record for both answers and for every page that shows them.

#include <optional>
#include <string>

namespace tiko {

struct RadioStatus {
  std::string title;
  std::optional<std::string> lyrics;
  std::optional<std::string> cover;  // "assets/covers/" + web id + ".jpg"
  std::string remaining;             // "m:ss"
  double elapsed = 0;                // seconds into the song
  double duration = 0;
  bool audio_available = false;
  std::string artist;

  template <class F>
  void Fields(F& f) {
    f("title", title);
    f("lyrics", lyrics);
    f("cover", cover);
    f("remaining", remaining);
    f("elapsed", elapsed);
    f("duration", duration);
    f("audio_available", audio_available);
    f("artist", artist);
  }
};

}  // namespace tiko
