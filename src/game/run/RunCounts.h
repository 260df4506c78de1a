#pragma once
// The judged part of a finished run's record: score, accuracy, judgement counts, timing, and the
// combo and score of the record it may beat (none: 0).

#include "profile/TikoRun.h"

namespace tiko {

class TikoGame;
struct TikoRecord;

void CountRun(const TikoGame& game, TikoRun& run, const TikoRecord* best);

}  // namespace tiko
