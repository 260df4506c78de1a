#pragma once
// One line of a lyrics file; times are source time.

#include <string>
#include <vector>

namespace tiko {

struct LyricPhrase {
  std::string text;
  double start = 0;
  double ende = 0;
  bool ist_adlib = false;  // background or ad-lib line
  bool anzeige = true;     // whether the line is shown
  // Indices into the lyrics' word list, in display order; missing or null means no words.
  std::vector<int> woerter;

  template <class F>
  void Fields(F& f) {
    f("text", text);
    f("start", start);
    f("ende", ende);
    f("ist_adlib", ist_adlib);
    f("anzeige", anzeige);
    f("woerter", woerter);
  }
};

}  // namespace tiko
