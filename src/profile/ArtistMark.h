#pragma once
// The artist's reference result on one chart: the score to top and the artist's score over time.

#include <cstdint>
#include <string>
#include <vector>

#include "core/session/ArtistTempo.h"

namespace tiko {

struct ArtistMark {
  std::string song;
  std::string mode;        // "full" or "arcade"
  std::string difficulty;  // "easy", "normal", "hard" or "extreme"
  std::string revision;    // the chart revision the mark was made for
  std::int32_t maximum = 0;
  std::int32_t target = 0;  // the artist's score
  std::int32_t combo = 0;
  double accuracy = 0;
  ArtistTempo tempo;

  template <class F>
  void Fields(F& f) {
    f("song", song);
    f("mode", mode);
    f("difficulty", difficulty);
    f("revision", revision);
    f("maximum", maximum);
    f("target", target);
    f("combo", combo);
    f("accuracy", accuracy);
    f("tempo", tempo);
  }
};

// The root of the artist-marks resource.
struct ArtistMarks {
  std::vector<ArtistMark> charts;

  template <class F>
  void Fields(F& f) {
    f("charts", charts);
  }
};

}  // namespace tiko
