#pragma once
// The stand-in radio's programme as the content generator writes it ("radio/programme.json") and
// the server plays it: one Ogg Vorbis link per song, looping in this order. Times are seconds of
// the song's own recording; `start` is where the song begins in the programme.

#include <string>
#include <vector>

namespace tiko {

struct RadioProgrammeLine {
  double at = 0;
  double end = 0;
  std::string text;

  template <class F>
  void Fields(F& f) {
    f("at", at);
    f("end", end);
    f("text", text);
  }
};

// Where the song's sounds begin: what a listener taps along to.
struct RadioProgrammeOnsets {
  std::vector<double> kicks;
  std::vector<double> snares;
  std::vector<double> attacks;
  std::vector<double> words;

  template <class F>
  void Fields(F& f) {
    f("kicks", kicks);
    f("snares", snares);
    f("attacks", attacks);
    f("words", words);
  }
};

struct RadioProgrammeSong {
  std::string title;   // "OSTRABEL - " + the song's title
  std::string songId;  // the game's song id, "" for a radio-only song
  std::string webId;
  std::string cover;  // "assets/covers/" + web id + ".jpg"
  double duration = 0;
  double start = 0;
  std::vector<RadioProgrammeLine> lines;
  RadioProgrammeOnsets onsets;
  std::string link;  // the Ogg file below "radio/"

  template <class F>
  void Fields(F& f) {
    f("title", title);
    f("songId", songId);
    f("webId", webId);
    f("cover", cover);
    f("duration", duration);
    f("start", start);
    f("lines", lines);
    f("onsets", onsets);
    f("link", link);
  }
};

struct RadioProgrammeList {
  std::vector<RadioProgrammeSong> songs;

  template <class F>
  void Fields(F& f) {
    f("songs", songs);
  }
};

}  // namespace tiko
