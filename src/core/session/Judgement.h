#pragma once

#include "core/session/Grade.h"

namespace tiko {

// One judging result, copied by value.
struct Judgement {
  int NoteIndex = -1;  // -1 when no note is concerned
  int Lane = 0;
  tiko::Grade Grade = tiko::Grade::None;
  double Error = 0;  // press (or gesture) time minus note time, positive = late; 0 for misses

  bool IsHit() const noexcept {
    return Grade == tiko::Grade::PerfectPlus || Grade == tiko::Grade::Perfect || Grade == tiko::Grade::Good;
  }
  bool operator==(const Judgement&) const = default;
};

}  // namespace tiko
