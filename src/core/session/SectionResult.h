#pragma once
// How one section of the song went in a run.

#include <string>

namespace tiko {

struct SectionResult {
  std::string title;
  double start = 0;
  double end = 0;
  double errorSum = 0;   // sum of the hits' timing errors, seconds
  double precision = 0;  // sum of the hits' precisions
  int total = 0;         // notes in the section
  int settled = 0;
  int hits = 0;
  int misses = 0;
  int early = 0;
  int late = 0;
  int holds = 0;
  int swipes = 0;

  // Percent of the settled notes' best precision; 0 while nothing is settled.
  double Accuracy() const noexcept { return settled > 0 ? 100.0 * precision / settled : 0.0; }
  // Mean timing error of the hits in seconds, positive = late; 0 without hits.
  double MeanError() const noexcept { return hits > 0 ? errorSum / hits : 0.0; }

  template <class F>
  void Fields(F& f) {
    f("title", title);
    f("start", start);
    f("end", end);
    f("errorSum", errorSum);
    f("precision", precision);
    f("total", total);
    f("settled", settled);
    f("hits", hits);
    f("misses", misses);
    f("early", early);
    f("late", late);
    f("holds", holds);
    f("swipes", swipes);
  }
};

}  // namespace tiko
