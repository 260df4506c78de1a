/*
 * Re-lanes a chart in one greedy pass from the first note to the last. Refine sets the original
 * lanes and directions aside, marks the chord groups, then hands the notes to a Pass, which drops
 * the lanes that are not free, scores the rest and records its choice. Each decision reads the
 * state left by the earlier ones, so notes must be sorted by time and handled in order, with
 * Finish after either Place call. The audit then judges the result as a whole.
 */
#include "core/chart/ChartFlowRefiner.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/chart/ChartAudit.h"

namespace tiko {

namespace {

constexpr double kEps = 1e-6;
// Just under ChartAudit::CardSpacing, so that two cards exactly 0.48 s apart are not refused
// because of rounding.
constexpr double kLaneFree = 0.479999;  // a lane takes a new card this long after its last one

bool LaneFree(double time, double laneLast) noexcept { return time - laneLast >= kLaneFree; }

// Notes whose lanes or times would make the lane arrays unsafe to index, and null entries of the
// file (they read as notes without a kind); the session refuses such charts later with its own
// message.
bool Placeable(const NoteData& note) noexcept {
  return note.kind && note.lane >= 0 && note.lane <= 3 && std::isfinite(note.time) && std::isfinite(note.end_time);
}

// The direction a swipe or hold-swipe needs on its new lane.
void FitDirection(NoteData& note) noexcept {
  const std::string_view kind = TextOf(note.kind);
  if (kind == "swipe" && (note.direction == 1 || note.direction == -1)) {
    note.direction = note.lane % 2 == 0 ? 1 : -1;  // towards the other lane of its thumb
  } else if (kind == "hold_swipe" && note.direction != 2 && !(note.direction == 1 && note.lane == 0) &&
             !(note.direction == -1 && note.lane == 3)) {
    // A sideways finish survives only where it points inwards from an outer lane, right from lane
    // 0 or left from lane 3; any other becomes up.
    note.direction = 2;
  }
}

}  // namespace

// The working state of one pass over a chart.
class ChartFlowRefiner::Pass {
 public:
  Pass(std::vector<NoteData>& notes, double gap) : notes_(notes), gap_(gap) {}

  // Chooses the lane of the non-chord note i.
  void PlaceFree(std::size_t i, int fileLane) {
    NoteData& note = notes_[i];
    const double occupied = ChartAudit::OccupiedUntil(note, gap_);
    // Notes are sorted by time, so if the next one does not overlap, no later one does.
    const bool nextOverlaps = i + 1 < notes_.size() && notes_[i + 1].time < occupied - kEps;
    std::array<std::optional<bool>, 2> otherHandFits;  // per thumb, worked out when first needed
    int best = -1;
    double bestScore = 0;
    for (int lane = 0; lane < 4; ++lane) {
      const int thumb = lane / 2;
      if (!LaneFree(note.time, laneLast_[lane]) || note.time < thumbBusy_[thumb] - kEps) continue;
      if (nextOverlaps) {
        auto& fits = otherHandFits[thumb];
        // Both lanes of a thumb ask the same question, so the look-ahead runs at most once per
        // thumb.
        if (!fits) fits = OtherHandFits(i, occupied, 1 - thumb);
        if (!*fits) continue;
      }
      const double score = Score(i, lane, fileLane);
      // Strictly greater, so equal scores go to the leftmost lane.
      if (best < 0 || score > bestScore) {
        best = lane;
        bestScore = score;
      }
    }
    // When no lane qualifies, best is still -1 and the note keeps its lane from the file; the
    // audit at the end decides whether that is acceptable.
    if (best >= 0) note.lane = best;
    FitDirection(note);
    const int thumb = note.lane / 2;
    Record(note);
    // Counts repeats: the first note on a thumb gives 0, the second in a row 1.
    thumbRun_ = thumb == previousThumb_ ? thumbRun_ + 1 : 0;
    previousThumb_ = thumb;
  }

  // A chord note keeps its lane and breaks the thumb run.
  void PlaceChord(std::size_t i) {
    Record(notes_[i]);
    thumbRun_ = 0;
    previousThumb_ = -1;
  }

  // Bookkeeping that every note shares, after its lane is final.
  void Finish(std::size_t i) {
    const NoteData& note = notes_[i];
    // Note i - 4 already has its final lane here; a single mismatch resets the run.
    patternRun_ = i >= 4 && note.lane == notes_[i - 4].lane ? patternRun_ + 1 : 0;
    previousLane_ = note.lane;
    // A long hold can end after notes that start later, hence the maximum.
    latestEnd_ = std::max(latestEnd_, ChartAudit::NoteEnd(note));
  }

 private:
  void Record(const NoteData& note) {
    const int thumb = note.lane / 2;
    laneLast_[note.lane] = note.time;
    thumbLastLane_[thumb] = note.lane;
    thumbBusy_[thumb] = std::max(thumbBusy_[thumb], ChartAudit::OccupiedUntil(note, gap_));
  }

  bool OtherHandFits(std::size_t i, double occupied, int other) const {
    return CanPlaceRangeOnOtherHand(notes_, i + 1, occupied, other, laneLast_, thumbBusy_[other], gap_);
  }

  double Score(std::size_t i, int lane, int fileLane) const {
    const NoteData& note = notes_[i];
    const int thumb = lane / 2;
    double score = 0;
    // After a chord or at the start there is no previous thumb and no preference. Otherwise a
    // change of thumb earns 60, while staying costs 40 for the first repeat, 80 for the second and
    // so on.
    if (previousThumb_ != -1 && (note.time - latestEnd_ < 1.1 || thumbRun_ > 0))
      score += thumb != previousThumb_ ? 60.0 : -40.0 * (thumbRun_ + 1);
    if (thumbLastLane_[thumb] != -1 && thumbLastLane_[thumb] != lane)
      score += 22;
    else if (lane == previousLane_ && note.time - laneLast_[lane] < 1.2)
      score -= 25;
    // Rewards rest, capped at 1.2 s each, so at most 6 + 4.8 = 10.8 points; this cannot outweigh
    // the thumb change above.
    score += 5 * std::min(1.2, note.time - laneLast_[lane]) + 4 * std::min(1.2, note.time - thumbBusy_[thumb]);
    const std::string_view voice = note.voice ? std::string_view(*note.voice) : std::string_view("vocal");
    const bool outer = lane == 0 || lane == 3;
    if (voice == "kick" && outer) score += 4;
    if ((voice == "vocal" || voice == "percussion") && !outer) score += 3;
    if (lane == fileLane) score += 1;
    // Starts after eight matches in a row: the ninth costs 4 points, the tenth 8, until another
    // lane wins.
    if (i >= 4 && lane == notes_[i - 4].lane && patternRun_ > 7) score -= 4.0 * (patternRun_ - 7);
    return score;
  }

  std::vector<NoteData>& notes_;
  double gap_;
  // The -100 start values make lanes and thumbs read as long rested for the first notes.
  std::array<double, 4> laneLast_{-100, -100, -100, -100};
  std::array<double, 2> thumbBusy_{-100, -100};
  std::array<int, 2> thumbLastLane_{-1, -1};
  int previousLane_ = -1;
  double latestEnd_ = -100;
  int previousThumb_ = -1;
  int thumbRun_ = 0;
  int patternRun_ = 0;
};

ChartData& ChartFlowRefiner::Refine(ChartData& chart) {
  if (!chart.notes || chart.notes->size() <= 3 || ChartAudit::StemChart(chart)) return chart;
  std::vector<NoteData>& notes = *chart.notes;
  // Must come before the pass, which uses lanes as array indices without checking them.
  if (!std::all_of(notes.begin(), notes.end(), Placeable)) return chart;

  std::vector<std::pair<int, int>> saved;
  saved.reserve(notes.size());
  for (const NoteData& note : notes) saved.emplace_back(note.lane, note.direction);

  std::vector<bool> chord(notes.size(), false);
  for (std::size_t begin = 0; begin < notes.size();) {
    const std::size_t end = ChartAudit::ChordGroupEnd(notes, begin);
    if (end - begin >= 2) std::fill(chord.begin() + begin, chord.begin() + end, true);
    begin = end;
  }

  Pass pass(notes, ChartAudit::ThumbGap(TextOf(chart.difficulty)));
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (chord[i])
      pass.PlaceChord(i);
    else
      pass.PlaceFree(i, saved[i].first);
    pass.Finish(i);
  }

  if (!ChartAudit::Validate(chart).empty()) {
    // The pass changes nothing but lanes and directions, so putting these two back restores the
    // chart completely.
    for (std::size_t i = 0; i < notes.size(); ++i) {
      notes[i].lane = saved[i].first;
      notes[i].direction = saved[i].second;
    }
  }
  return chart;
}

bool ChartFlowRefiner::CanPlaceRangeOnOtherHand(const std::vector<NoteData>& notes, std::size_t startIdx,
                                                double holdEndOccupy, int otherHand,
                                                const std::array<double, 4>& lastLaneState, double freeOtherState,
                                                double gap) {
  // Hand 0 owns lanes 0 and 1, hand 1 lanes 2 and 3. The local copies let the trial run advance
  // without touching the pass.
  double first = lastLaneState[2 * otherHand];
  double second = lastLaneState[2 * otherHand + 1];
  double free = freeOtherState;
  for (std::size_t k = startIdx; k < notes.size() && notes[k].time < holdEndOccupy - kEps; ++k) {
    const double t = notes[k].time;
    if (t < free - kEps) return false;  // the other thumb is still busy
    const bool firstFree = LaneFree(t, first);
    const bool secondFree = LaneFree(t, second);
    if (!firstFree && !secondFree) return false;
    // Takes the free lane that has rested longer. With last cards at 1.0 and 1.3, a note at 1.5
    // goes to the first lane; a note at 1.7 would then find rests of only 0.2 and 0.4 s and fail.
    if (firstFree && (first <= second || !secondFree))
      first = t;
    else
      second = t;
    free = std::max(free, ChartAudit::OccupiedUntil(notes[k], gap));
  }
  return true;
}

}  // namespace tiko
