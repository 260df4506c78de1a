#pragma once
// The score curve of a flawless play: the score reached at each event time. Stored with an artist
// mark, so the chase against the artist can show where the artist stood at any moment.

#include <vector>

namespace tiko {

struct ArtistTempo {
  std::vector<double> times;  // event times, ascending, seconds
  std::vector<int> scores;    // score at each time; same length

  template <class F>
  void Fields(F& f) {
    f("times", times);
    f("scores", scores);
  }
};

}  // namespace tiko
