#pragma once
// The run director's fixture with what the audio tests add: real times of song times for
// hand-made scripts, and the finished run's record in a form steps can be compared by.

#include <string>

#include "base/Json.h"
#include "game/run/RunTestApp.h"

namespace tiko::test {

class RunFixture : public RunDirectorTest {
 protected:
  // The real time at which the clock hears song time s: the clock's mapping, read now.
  double RealAt(double s) const { return Player().RealAt(s); }

  std::string RunJson() {
    TikoRun run = game->lastRun.value();
    run.id.clear();
    run.date.clear();
    run.meanError = 0;  // compared within 1e-9 s on its own: steps round differently
    return JsonWrite(run);
  }
};

}  // namespace tiko::test
