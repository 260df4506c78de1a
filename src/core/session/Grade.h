#pragma once

namespace tiko {

// The grade of one judgement. None: a press that judged nothing; Early and Late: a press near a
// note but outside its window (the note is not judged); Started: the accepted head of a note that
// must still be held, swiped or slid.
enum class Grade : int { None = 0, Early = 1, Late = 2, PerfectPlus = 3, Perfect = 4, Good = 5, Miss = 6, Started = 7 };

}  // namespace tiko
