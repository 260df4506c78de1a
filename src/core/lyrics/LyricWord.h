#pragma once
// One sung word of a lyrics file; times are source time (seconds into the song's recording).

#include <string>

namespace tiko {

struct LyricWord {
  std::string wort;
  double start = 0;
  double ende = 0;
  bool ist_adlib = false;  // background or ad-lib vocal

  template <class F>
  void Fields(F& f) {
    f("wort", wort);
    f("start", start);
    f("ende", ende);
    f("ist_adlib", ist_adlib);
  }
};

}  // namespace tiko
