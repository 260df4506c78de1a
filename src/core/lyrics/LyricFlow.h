#pragma once
// Tells the stage when a sung line was played flawlessly: every vocal note under the line hit.
// Lives for one run and reads the run's judging session; each line is reported at most once.

#include <vector>

#include "core/lyrics/LyricTimeline.h"

namespace tiko {

class RhythmSession;

class LyricFlow {
 public:
  // Links every phrase to the session's vocal notes. sourceShift converts song time to source
  // time; from and to are the song times of the playable range. The timeline and the session must
  // outlive the flow.
  LyricFlow(const LyricTimeline& timeline, const RhythmSession& session, double sourceShift, double from, double to);

  // Once per frame with the current source time: the phrase just completed flawlessly, or -1.
  int Advance(double sourceTime);

 private:
  struct Line {
    std::vector<int> notes;  // session note indices, in session order
    double settle = 0;       // source time from which the line's notes are all judged
    bool reported = false;
  };

  const LyricTimeline& timeline_;
  const RhythmSession& session_;
  double shift_;
  double from_;
  double to_;
  std::vector<Line> lines_;
};

}  // namespace tiko
