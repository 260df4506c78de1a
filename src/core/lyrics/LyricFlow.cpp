/*
 * Finds lyric lines whose vocal notes were all hit. The constructor assigns the session's vocal
 * notes to lines, after shifting them to the recording's clock, and works out when each line is
 * settled. Advance expects times on that same clock and considers each line once.
 */
#include "core/lyrics/LyricFlow.h"

#include <algorithm>

#include "core/session/RhythmSession.h"

namespace tiko {

namespace {
// Vocal notes this close outside a line still belong to it.
constexpr double kNoteReach = 0.045;
// Time after the last judgement before a line counts as settled.
constexpr double kSettleGrace = 0.11;
// A line settled longer ago than this is no longer worth celebrating.
constexpr double kStale = 0.75;
constexpr double kRangeMargin = 0.001;
}  // namespace

LyricFlow::LyricFlow(const LyricTimeline& timeline, const RhythmSession& session, double sourceShift, double from,
                     double to)
    : timeline_(timeline), session_(session), shift_(sourceShift), from_(sourceShift + from), to_(sourceShift + to) {
  const auto& phrases = timeline_.Phrases();
  lines_.resize(phrases.size());
  double lateWindow = session_.LateGood();
  for (std::size_t i = 0; i < phrases.size(); ++i) {
    const LyricPhrase& phrase = phrases[i];
    Line& line = lines_[i];
    double lastEnd = phrase.ende;
    for (int n = 0; n < session_.Count(); ++n) {
      if (TextOf(session_.VoiceAt(n)) != "vocal") continue;
      double time = session_.TimeAt(n) + shift_;
      if (!(time >= phrase.start - kNoteReach && time <= phrase.ende + kNoteReach)) continue;
      line.notes.push_back(n);
      lastEnd = std::max(lastEnd, session_.EndAt(n) + shift_);
    }
    // With a line or its last note ending at 12.3 and a late window of 0.15, the line settles at
    // 12.56.
    line.settle = lastEnd + lateWindow + kSettleGrace;
  }
}

int LyricFlow::Advance(double sourceTime) {
  const auto& phrases = timeline_.Phrases();
  int result = -1;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    Line& line = lines_[i];
    if (line.reported || !(line.settle <= sourceTime)) continue;
    // Set before the filters below, so a line that fails one of them is not looked at again.
    line.reported = true;
    const LyricPhrase& phrase = phrases[i];
    if (!phrase.anzeige || phrase.ist_adlib) continue;
    if (phrase.start < from_ - kRangeMargin || phrase.ende > to_ + kRangeMargin) continue;
    if (line.notes.empty() || !(sourceTime - line.settle < kStale)) continue;
    bool flawless =
        std::all_of(line.notes.begin(), line.notes.end(), [&](int n) { return session_.StateAt(n) == NoteState::Hit; });
    // When several lines settle in one call, the last flawless one is returned.
    if (flawless) result = static_cast<int>(i);
  }
  return result;
}

}  // namespace tiko
