// Construction, windows, time advance, settling, scoring, sections and the reference replay.
#include "core/session/RhythmSession.h"

#include "core/session/ScoreChase.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "base/Errors.h"
#include "base/NumberFormat.h"
#include "base/Numbers.h"
#include "core/session/IndexSnapshot.h"

namespace tiko {

namespace {

constexpr double kEps = RhythmSession::Epsilon;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Times in messages are written invariantly, never in the device's culture.
std::string FormatTime(double value) { return NumberFormat::Invariant().Format(value); }

std::int64_t ComboBonus(std::int64_t combo) noexcept { return std::min<std::int64_t>(combo, 50) * 10; }

std::int64_t Points(double precision, double full) noexcept {
  return static_cast<std::int64_t>(RoundHalfEven(precision * full));
}

}  // namespace

// --- Construction -------------------------------------------------------------------------------

RhythmSession::RhythmSession(const ChartData& chart, double lateGood, double earlyGood)
    : RhythmSession(chart, lateGood, earlyGood, true) {}

RhythmSession::RhythmSession(const ChartData& chart, double lateGood, double earlyGood, bool reference) {
  if (!chart.notes || !std::isfinite(chart.duration) || chart.duration <= 0)
    throw ArgumentError("Invalid chart duration or notes.");
  Build(CheckedNotes(*chart.notes, chart.duration), chart.duration, chart.sections ? &*chart.sections : nullptr,
        lateGood, earlyGood);
  if (reference) maxPossibleScore_ = SaturateToInt32(ReferenceScore());
}

void RhythmSession::Check(const ChartData& chart, double lateGood, double earlyGood) {
  RhythmSession session(chart, lateGood, earlyGood, false);
  // The replay refuses a time that is not finite, and the notes' own times were checked above: of
  // its times only the section ends can be one.
  const bool endsFinite = std::all_of(session.milestones_.begin(), session.milestones_.end(),
                                      [](const Milestone& m) { return std::isfinite(m.end); });
  if (!endsFinite) session.ReferenceScore();
}

std::vector<NoteData> RhythmSession::CheckedNotes(const std::vector<NoteData>& notes, double duration) {
  std::vector<NoteData> copies;
  copies.reserve(notes.size());
  double previousTime = -1;
  // Ids almost always rise; a set is built only once they stop doing so.
  bool idsRising = true;
  int lastId = 0;
  std::unordered_set<int> ids;
  for (std::size_t k = 0; k < notes.size(); ++k) {
    const NoteData& note = notes[k];
    bool idUsed = false;
    if (idsRising && k > 0 && note.id <= lastId) {
      idsRising = false;
      for (std::size_t j = 0; j < k; ++j) ids.insert(notes[j].id);
    }
    if (!idsRising) idUsed = ids.contains(note.id);
    if (note.lane < 0 || note.lane > 3 || !std::isfinite(note.time) || note.time < previousTime || note.time < 0 ||
        note.time > duration || idUsed)
      throw ArgumentError("Invalid or unsorted chart note at " + std::to_string(k));
    const Kind kind = KindOf(TextOf(note.kind));
    if (kind == Kind::Unknown) throw UnsupportedOperation("Unknown note: " + std::string(TextOf(note.kind)));
    // The minimum length is a time comparison like every other, so it allows the tolerance: a hold
    // from 0.2 to 0.6 s is 0.4 s long although 0.2 + 0.4 exceeds 0.6 in doubles.
    if (IsHoldKind(kind) &&
        (!std::isfinite(note.end_time) || note.end_time < note.time + HoldMinimum - kEps || note.end_time > duration))
      throw ArgumentError("Invalid hold duration.");
    if (kind == Kind::Slide && !ValidPath(note)) throw ArgumentError("Invalid slide path at " + FormatTime(note.time));
    if (kind == Kind::Swipe || kind == Kind::HoldSwipe) {
      const int d = note.direction;
      if (d != -2 && d != -1 && d != 1 && d != 2) throw ArgumentError("Invalid swipe direction.");
      if (d == 1 || d == -1) {
        const int target = note.lane + d;
        if (target < 0 || target > 3 || target / 2 != note.lane / 2)
          throw ArgumentError("Horizontal swipe must stay within one thumb's two lanes.");
      }
    }
    copies.push_back(Copy(note));
    previousTime = note.time;
    if (idsRising)
      lastId = note.id;
    else
      ids.insert(note.id);
  }
  return copies;
}

void RhythmSession::Build(std::vector<NoteData> notes, double duration, const std::vector<SongSection>* sections,
                          double lateGood, double earlyGood) {
  earlyLimit_ = std::max(0.075, std::min(EarlyGood, earlyGood));
  active_.reserve(4);
  notes_ = std::move(notes);
  slots_.reserve(notes_.size());
  std::array<std::size_t, 4> perLane{};
  for (const NoteData& note : notes_) perLane[note.lane] += 1;
  for (int lane = 0; lane < 4; ++lane) lanes_[lane].reserve(perLane[lane]);
  for (const NoteData& note : notes_) AddSlot(note);
  SetLateWindow(lateGood);
  sessionDuration_ = duration;
  InitMilestones(sections);
}

void RhythmSession::AddSlot(const NoteData& note) {
  Slot slot;
  slot.kind = KindOf(TextOf(note.kind));
  slot.time = note.time;
  slot.end = IsHoldKind(slot.kind) ? note.end_time : note.time;
  slot.lane = note.lane;
  slot.direction = note.direction;
  lanes_[note.lane].push_back(static_cast<int>(slots_.size()));
  slots_.push_back(slot);
}

void RhythmSession::InitMilestones(const std::vector<SongSection>* sections) {
  milestones_.clear();
  if (sections) {
    milestones_.reserve(sections->size());
    for (const SongSection& section : *sections) milestones_.push_back(Milestone{section.start, section.end});
  }
  milestoneCursor_ = 0;
  // NaN compares false both ways, so is_sorted alone would call [10, NaN, 5] in order and the walk
  // would stop at the NaN for good: only finite ends can be in order.
  milestonesInOrder_ =
      std::all_of(milestones_.begin(), milestones_.end(), [](const Milestone& m) { return std::isfinite(m.end); }) &&
      std::is_sorted(milestones_.begin(), milestones_.end(),
                     [](const Milestone& a, const Milestone& b) { return a.end < b.end; });
  // Sections that follow each other without overlap hold each time at most once: the one whose end
  // is the first beyond it. Others are searched in array order.
  bool disjoint = milestonesInOrder_;
  for (std::size_t s = 1; disjoint && s < milestones_.size(); ++s)
    disjoint = milestones_[s].start >= milestones_[s - 1].end && milestones_[s].start >= milestones_[s - 1].start;
  for (Slot& slot : slots_) {
    slot.section = -1;
    std::size_t s = 0;
    if (disjoint) {
      auto it = std::upper_bound(milestones_.begin(), milestones_.end(), slot.time,
                                 [](double t, const Milestone& m) { return t < m.end; });
      s = static_cast<std::size_t>(it - milestones_.begin());
    }
    for (; s < milestones_.size(); ++s) {
      Milestone& m = milestones_[s];
      if (m.start <= slot.time && slot.time < m.end) {
        slot.section = static_cast<int>(s);
        m.count += 1;
        m.remaining += 1;
        break;
      }
      if (disjoint) break;
    }
  }
  RefreshMilestoneDue();
}

// --- Windows and grades -------------------------------------------------------------------------

void RhythmSession::SetLateWindow(double seconds) {
  if (!std::isfinite(seconds) || seconds < Good || seconds > 1.0)
    throw ArgumentOutOfRange("seconds", "The late window must be between 0.135 and 1 seconds.");
  if (std::fabs(seconds - lateGood_) < kEps) return;
  lateGood_ = seconds;
  RecomputeWindows(seconds);
}

void RhythmSession::RecomputeWindows(double seconds) {
  const double lead = std::max(FollowingNoteLead, earlyLimit_);
  for (const auto& list : lanes_) {
    for (std::size_t k = 0; k < list.size(); ++k) {
      Slot& a = slots_[list[k]];
      const double late = k + 1 < list.size() ? slots_[list[k + 1]].time - a.time - lead : seconds;
      a.lateWindow = std::max(Good, std::min(seconds, late));
      if (k == 0) {
        a.earlyWindow = earlyLimit_;
      } else {
        const Slot& p = slots_[list[k - 1]];
        a.earlyWindow = std::max(0.0, std::min(earlyLimit_, a.time - p.time - p.lateWindow));
      }
    }
  }
  RefreshLanes();
  ActiveChanged();  // a hold-swipe is given up after its end plus the late window
}

double RhythmSession::LateGoodAt(int index) const {
  CheckIndex(index);
  return slots_[index].lateWindow;
}

double RhythmSession::EarlyGoodAt(int index) const {
  CheckIndex(index);
  return slots_[index].earlyWindow;
}

Grade RhythmSession::Classify(double error, double lateGood) noexcept {
  if (!std::isfinite(error) || !std::isfinite(lateGood) || error > lateGood + kEps || error < -0.210001)
    return Grade::None;
  const double a = std::fabs(error);
  if (a <= 0.035001) return Grade::PerfectPlus;
  if (a <= 0.075001) return Grade::Perfect;
  return Grade::Good;
}

Grade RhythmSession::GradeAt(int index, double error) const {
  CheckIndex(index);
  const Slot& s = slots_[index];
  if (error < -kEps - s.earlyWindow) return Grade::None;
  return Classify(error, s.lateWindow);
}

double RhythmSession::Precision(Grade grade) noexcept {
  switch (grade) {
    case Grade::PerfectPlus:
      return 1.0;
    case Grade::Perfect:
      return 0.96;
    case Grade::Good:
      return 0.75;
    default:
      return 0.0;
  }
}

// --- Time ---------------------------------------------------------------------------------------

void RhythmSession::Advance(double songTime) { Advance(songTime, -1, 0.0); }

void RhythmSession::AdvanceFrame(double songTime) { Advance(songTime, -1, InputDispatchGrace); }

void RhythmSession::CompleteTimeline(double time) {
  // A knocked-out run earns no section bonus.
  if (!std::isfinite(time) || Failed()) return;
  AdvanceMilestones(time);
}

// One call equals any finer series of calls up to songTime: work that fell due before it is
// settled at its own due time and in the order of those times (a miss due before a tick resets
// the multiplier before the tick pays; a failure records the time it fell due). Until songTime
// every lane keeps the grace, as the frames in between would have judged it; only the touch's own
// lane loses it, at the touch's time, so the work due solely because of that waits for it.
void RhythmSession::Advance(double songTime, int immediateLane, double dispatchGrace) {
  if (!std::isfinite(songTime)) throw ArgumentOutOfRange("songTime", "The song time must be finite.");
  double due = NextDue(-1, dispatchGrace);
  while (due < songTime && !Failed()) {
    Settle(due, -1, dispatchGrace, false);
    const double next = NextDue(-1, dispatchGrace);
    const bool movedOn = next > due;
    due = next;
    if (!movedOn) break;  // nothing moved on (a handler rewound the session): settle at once
  }
  // A step with nothing due has only its slides to check. Each due time lies at most the
  // tolerance after the moment its test first passes, so the margin keeps every test unpassed.
  if (immediateLane >= 0) due = NextDue(immediateLane, dispatchGrace);
  if (due - 2 * kEps > songTime && CheckSlidesOnly(songTime)) return;
  Settle(songTime, immediateLane, dispatchGrace, true);
}

bool RhythmSession::CheckSlidesOnly(double songTime) {
  if (Failed()) return true;
  lastEventTime_ = songTime;
  IndexSnapshot snapshot(active_);
  for (std::size_t i = snapshot.size(); i-- > 0;) {
    const int n = snapshot[i];
    if (slots_[n].kind != Kind::Slide || slots_[n].state != NoteState::Active) continue;
    CheckSlide(n, songTime);
    // A slide settled: what that frees (a section to pay) is for the whole settle.
    if (Failed()) return true;
    if (slots_[n].state != NoteState::Active) return false;
  }
  return true;
}

double RhythmSession::NextDue(int immediateLane, double dispatchGrace) {
  if (activeDirty_) RefreshActiveDue();
  double due = std::min(milestoneDue_, activeFixed_);
  for (int lane = 0; lane < 4; ++lane) {
    const double grace = lane == immediateLane ? 0.0 : dispatchGrace;
    due = std::min(due, laneLimits_[lane] + grace + 2 * kEps);
    due = std::min(due, activeLimits_[lane] + (2 * kEps + grace));
  }
  return due;
}

void RhythmSession::RefreshLane(int lane) {
  const auto& list = lanes_[lane];
  if (expiryCursors_[lane] >= static_cast<int>(list.size())) {
    laneLimits_[lane] = kInfinity;
    return;
  }
  const Slot& s = slots_[list[expiryCursors_[lane]]];
  laneLimits_[lane] = s.time + s.lateWindow;
}

void RhythmSession::RefreshLanes() {
  for (int lane = 0; lane < 4; ++lane) RefreshLane(lane);
}

// Mirrors the tests of WalkActive and PayHoldTicks: each time is one at which its test first
// passes; for the tests that take the grace, the time the grace and the tolerance are added to.
void RhythmSession::RefreshActiveDue() {
  activeDirty_ = false;
  activeFixed_ = kInfinity;
  activeLimits_.fill(kInfinity);
  for (const int n : active_) {
    const Slot& s = slots_[n];
    if (s.state != NoteState::Active) continue;
    double& limit = activeLimits_[s.lane];
    if (s.suspended) {
      limit = std::min(limit, s.deadline);
      continue;
    }
    if (!s.detached && IsHoldKind(s.kind)) {
      if (!s.finishSecured) activeFixed_ = std::min(activeFixed_, s.end - HoldFinishLead - kEps);
      if (s.nextHoldTick <= s.end + kEps) activeFixed_ = std::min(activeFixed_, s.nextHoldTick - kEps);
    }
    switch (s.kind) {
      case Kind::Hold:
      case Kind::Slide:
        activeFixed_ = std::min(activeFixed_, s.end - kEps);
        break;
      case Kind::HoldSwipe:
        limit = std::min(limit, s.end + lateGood_);
        break;
      case Kind::Swipe:
        limit = std::min(limit, s.deadline);
        break;
      default:
        break;
    }
  }
}

// The sections ready to pay are those unpaid whose notes are all settled; each pays once its end
// has passed, so the earliest such end is due.
void RhythmSession::RefreshMilestoneDue() {
  milestoneDue_ = kInfinity;
  for (std::size_t m = milestoneCursor_; m < milestones_.size(); ++m) MilestoneReady(static_cast<int>(m));
}

void RhythmSession::MilestoneReady(int m) {
  const Milestone& section = milestones_[m];
  if (section.paid || section.remaining >= 1 || !std::isfinite(section.end)) return;
  milestoneDue_ = std::min(milestoneDue_, section.end - kEps);
}

void RhythmSession::Settle(double songTime, int immediateLane, double dispatchGrace, bool checkSlides) {
  if (Failed()) return;
  lastEventTime_ = songTime;
  for (int lane = 0; lane < 4; ++lane) {
    const double grace = lane == immediateLane ? 0.0 : dispatchGrace;
    const auto& list = lanes_[lane];
    // The cursor is read afresh every step: a handler of the miss may move it.
    while (expiryCursors_[lane] < static_cast<int>(list.size())) {
      const int a = list[expiryCursors_[lane]];
      if (songTime - grace <= slots_[a].time + slots_[a].lateWindow + kEps) break;
      expiryCursors_[lane] += 1;
      RefreshLane(lane);
      if (slots_[a].state == NoteState::Pending) {
        Miss(a);
        if (Failed()) return;
      }
    }
  }
  WalkActive(songTime, immediateLane, dispatchGrace, checkSlides);
  if (!Failed()) AdvanceMilestones(songTime);
}

void RhythmSession::WalkActive(double songTime, int immediateLane, double dispatchGrace, bool checkSlides) {
  IndexSnapshot snapshot(active_);
  for (std::size_t i = snapshot.size(); i-- > 0;) {
    if (Failed()) return;
    const int n = snapshot[i];
    if (slots_[n].state != NoteState::Active) continue;
    if (checkSlides && slots_[n].kind == Kind::Slide) {
      CheckSlide(n, songTime);
      if (Failed() || slots_[n].state != NoteState::Active) continue;
    }
    {
      Slot& s = slots_[n];
      if (!s.suspended && !s.detached && IsHoldKind(s.kind)) {
        if (!s.finishSecured && songTime >= s.end - HoldFinishLead - kEps) {
          s.finishSecured = true;
          ActiveChanged();
        }
        PayHoldTicks(n, songTime);
        if (Failed() || slots_[n].state != NoteState::Active) continue;
      }
    }
    const Slot& s = slots_[n];
    const double due = songTime - (s.lane == immediateLane ? 0.0 : dispatchGrace);
    if (s.suspended) {
      if (due > s.deadline + kEps) SettleUnfinished(n);
      continue;
    }
    switch (s.kind) {
      case Kind::Hold:
      case Kind::Slide:
        if (songTime >= s.end - kEps) Complete(n, s.startError, Grade::None);
        break;
      case Kind::HoldSwipe:
        if (due > s.end + lateGood_ + kEps) SettleUnfinished(n);
        break;
      case Kind::Swipe:
        if (due > s.deadline + kEps) Complete(n, s.startError, Grade::Good);
        break;
      default:
        break;
    }
  }
}

void RhythmSession::PayHoldTicks(int n, double songTime) {
  for (;;) {
    Slot& s = slots_[n];
    // Re-checked after every tick: a handler may suspend the session or settle the note.
    if (Failed() || s.state != NoteState::Active || s.suspended || s.detached) return;
    if (!(s.nextHoldTick <= std::min(songTime, s.end) + kEps)) return;
    s.nextHoldTick += HoldTickInterval;
    ActiveChanged();
    holdTicks_ += 1;
    AddScore(static_cast<std::int64_t>(HoldTickPoints) * multiplier_);
    HoldTicked.Raise(n, s.lane);
  }
}

// --- Settling -----------------------------------------------------------------------------------

void RhythmSession::RemoveActive(int i) {
  auto it = std::find(active_.begin(), active_.end(), i);
  if (it != active_.end()) active_.erase(it);
  heldLanes_[slots_[i].lane] -= 1;
  ActiveChanged();
}

Judgement RhythmSession::Complete(int i, double error, Grade accepted) {
  if (slots_[i].state == NoteState::Active) RemoveActive(i);
  Slot& s = slots_[i];
  s.state = NoteState::Hit;
  hits_ += 1;
  settledCount_ += 1;
  if (!s.holdStarted) SuccessfulHead();
  if (accepted == Grade::None) accepted = Classify(error, std::max(s.lateWindow, s.startError));
  const double p = Precision(accepted);
  precision_ += p;
  const std::int64_t points = Points(p, s.holdStarted ? 500.0 : 1000.0);
  const std::int64_t bonus = s.holdStarted ? 0 : ComboBonus(combo_);
  AddScore(multiplier_ * (points + bonus));
  SettleMilestone(i, accepted);
  return Emit(Judgement{i, s.lane, accepted, error});
}

void RhythmSession::Miss(int i) {
  const bool wasActive = slots_[i].state == NoteState::Active;
  if (StopOnMiss) {
    const Slot& s = slots_[i];
    failureIndex_ = i;
    failureTime_ = IsHoldKind(s.kind) && wasActive ? std::min(notes_[i].end_time, lastEventTime_) : s.time;
    failedCombo_ = combo_;
    failedMultiplier_ = multiplier_;
    failedTierHits_ = tierHits_;
    failedActive_ = wasActive;
  }
  if (wasActive) RemoveActive(i);
  slots_[i].state = NoteState::Miss;
  combo_ = 0;
  multiplier_ = 1;
  tierHits_ = 0;
  misses_ += 1;
  settledCount_ += 1;
  SettleMilestone(i, Grade::Miss);
  Emit(Judgement{i, slots_[i].lane, Grade::Miss, 0.0});
}

void RhythmSession::SettleUnfinished(int i) {
  const Slot& s = slots_[i];
  if (s.kind == Kind::Swipe || (IsHoldKind(s.kind) && s.finishSecured))
    Complete(i, s.startError, Grade::Good);
  else
    Miss(i);
}

Judgement RhythmSession::Emit(const Judgement& judgement) {
  Judged.Raise(judgement);
  return judgement;
}

// --- Scoring ------------------------------------------------------------------------------------

void RhythmSession::AddScore(std::int64_t points) noexcept {
  // 64 bits hold any session; saturate rather than wrap all the same.
  if (points > 0 && score_ > std::numeric_limits<std::int64_t>::max() - points)
    score_ = std::numeric_limits<std::int64_t>::max();
  else
    score_ += points;
}

void RhythmSession::SuccessfulHead() {
  combo_ += 1;
  bestCombo_ = std::max(bestCombo_, combo_);
  if (multiplier_ >= 5) return;
  tierHits_ += 1;
  if (tierHits_ >= 5 * multiplier_ + 5) {
    multiplier_ += 1;
    tierHits_ = 0;
    peakMultiplier_ = std::max(peakMultiplier_, multiplier_);
  }
}

void RhythmSession::SettleMilestone(int i, Grade grade) {
  Slot& s = slots_[i];
  s.finalGrade = grade;
  if (s.section < 0) return;
  Milestone& m = milestones_[s.section];
  m.remaining -= 1;
  if (grade == Grade::Miss) m.misses += 1;
  MilestoneReady(s.section);
}

void RhythmSession::AdvanceMilestones(double time) {
  if (time < milestoneDue_ - kEps) return;  // no section ready to pay has ended
  // Runs on every advance: start at the first unpaid section and, when the sections end in order,
  // stop at the first one still running.
  while (milestoneCursor_ < static_cast<int>(milestones_.size()) && milestones_[milestoneCursor_].paid)
    ++milestoneCursor_;
  for (std::size_t s = milestoneCursor_; s < milestones_.size(); ++s) {
    Milestone& m = milestones_[s];
    const bool ended = std::isfinite(m.end) && time + kEps >= m.end;  // a non-finite end is never due
    if (!ended && milestonesInOrder_) break;
    if (m.paid || !ended || m.remaining >= 1) continue;
    m.paid = true;
    RefreshMilestoneDue();
    if (m.count < 12 || m.misses > 0) continue;
    const int bonus = 500 * multiplier_;
    AddScore(bonus);
    sectionBonus_ += bonus;
    sectionsCleared_ += 1;
    SectionCompleted.Raise(static_cast<int>(s), bonus);
  }
}

int RhythmSession::HoldTicks() const noexcept { return SaturateToInt32(holdTicks_); }
int RhythmSession::Hits() const noexcept { return SaturateToInt32(hits_); }
int RhythmSession::Misses() const noexcept { return SaturateToInt32(misses_); }
int RhythmSession::Extras() const noexcept { return SaturateToInt32(extras_); }
int RhythmSession::Combo() const noexcept { return SaturateToInt32(combo_); }
int RhythmSession::BestCombo() const noexcept { return SaturateToInt32(bestCombo_); }
int RhythmSession::Score() const noexcept { return SaturateToInt32(score_); }
int RhythmSession::TierHits() const noexcept { return SaturateToInt32(tierHits_); }
int RhythmSession::SectionBonus() const noexcept { return SaturateToInt32(sectionBonus_); }
int RhythmSession::SectionsCleared() const noexcept { return SaturateToInt32(sectionsCleared_); }

int RhythmSession::TierTarget() const noexcept { return multiplier_ < 5 ? 5 * multiplier_ + 5 : 0; }

double RhythmSession::TierProgress() const noexcept {
  if (multiplier_ >= 5) return 1.0;
  return static_cast<double>(tierHits_) / TierTarget();
}

// The flawless replay is not an upper bound in every case (a late hold-swipe that closes a section
// after the multiplier rose can beat it), so ratios against it clamp.
double RhythmSession::ScoreProgress() const noexcept {
  if (maxPossibleScore_ <= 0) return 0.0;
  return std::clamp(static_cast<double>(score_) / maxPossibleScore_, 0.0, 1.0);
}

int RhythmSession::ScoreMedal() const noexcept {
  return ScoreChase::Medal(Score(), SaturateToInt32(maxPossibleScore_), SaturateToInt32(misses_));
}

double RhythmSession::Accuracy() const noexcept {
  const std::int64_t settled = hits_ + misses_;
  if (settled <= 0) return 100.0;
  return 100.0 * precision_ / static_cast<double>(settled);
}

// --- Reference replay ---------------------------------------------------------------------------

std::vector<double> RhythmSession::ReplayTimes() const {
  // Every note time, hold tick and end, slide path point, section end and the chart's end, sorted
  // and distinct. Note times are already in order and each note's own times follow its head, so a
  // merge over the few notes running at once gives the order without sorting everything.
  struct Source {
    double next;
    int note;
    int step;   // path point of a slide source; -1 for a tick source
    bool last;  // a tick source at the note's end
  };
  auto later = [](const Source& a, const Source& b) { return a.next > b.next; };
  std::vector<Source> running;
  running.reserve(16);
  std::vector<double> tail;
  tail.reserve(milestones_.size() + 1);
  for (const Milestone& m : milestones_) tail.push_back(m.end);
  tail.push_back(sessionDuration_);
  std::sort(tail.begin(), tail.end());

  std::vector<double> times;
  times.reserve(slots_.size() * 3 + tail.size());
  auto emit = [&times](double t) {
    if (times.empty() || times.back() != t) times.push_back(t);
  };
  auto addSource = [&running, &later](const Source& source) {
    running.push_back(source);
    std::push_heap(running.begin(), running.end(), later);
  };
  std::size_t nextNote = 0;
  std::size_t nextTail = 0;
  for (;;) {
    const double noteTime = nextNote < slots_.size() ? slots_[nextNote].time : kInfinity;
    const double runningTime = running.empty() ? kInfinity : running.front().next;
    const double tailTime = nextTail < tail.size() ? tail[nextTail] : kInfinity;
    // Ended by what is left, not by the infinity marker: an infinite section end is emitted (and
    // rejected by the replay like NaN) instead of passing for the end.
    if (nextNote >= slots_.size() && running.empty() && nextTail >= tail.size()) break;
    if (nextNote < slots_.size() && noteTime <= runningTime && noteTime <= tailTime) {
      const Slot& s = slots_[nextNote];
      const int note = static_cast<int>(nextNote++);
      emit(s.time);
      if (!IsHoldKind(s.kind)) continue;
      const double firstTick = s.time + HoldTickInterval;
      addSource(firstTick < s.end - kEps ? Source{firstTick, note, -1, false} : Source{s.end, note, -1, true});
      if (s.kind == Kind::Slide && !notes_[note].path_t->empty())
        addSource(Source{s.time + (*notes_[note].path_t)[0], note, 0, false});
    } else if (!running.empty() && runningTime <= tailTime) {
      std::pop_heap(running.begin(), running.end(), later);
      Source source = running.back();
      running.pop_back();
      emit(source.next);
      const Slot& s = slots_[source.note];
      if (source.step >= 0) {
        const auto& path = *notes_[source.note].path_t;
        if (++source.step < static_cast<int>(path.size())) {
          source.next = s.time + path[source.step];
          addSource(source);
        }
      } else if (!source.last) {
        const double tick = source.next + HoldTickInterval;
        addSource(tick < s.end - kEps ? Source{tick, source.note, -1, false} : Source{s.end, source.note, -1, true});
      }
    } else {
      emit(tail[nextTail++]);
    }
  }
  // A path may start a hair before its head (within the tolerance): restore the order then.
  if (!std::is_sorted(times.begin(), times.end())) {
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
  }
  return times;
}

std::int64_t RhythmSession::ReferenceScore() {
  // The replay runs on a twin of this fresh session. It only reads the notes, so it borrows them
  // instead of copying, and gives them back however it ends.
  std::vector<NoteData> notes = std::move(notes_);
  notes_.clear();
  RhythmSession replay(*this);
  replay.notes_ = std::move(notes);
  struct GiveBack {
    RhythmSession& owner;
    RhythmSession& replay;
    ~GiveBack() { owner.notes_ = std::move(replay.notes_); }
  } giveBack{*this, replay};
  replay.StopOnMiss = false;
  replay.PlayFlawless(nullptr);
  return replay.score_;
}

std::vector<double> RhythmSession::PlayFlawless(std::vector<int>* scores) {
  std::vector<double> times = ReplayTimes();
  if (scores) scores->reserve(times.size());
  const int count = Count();
  int next = 0;
  for (const double t : times) {
    Advance(t);
    FollowSlides(t);
    {
      IndexSnapshot snapshot(active_);
      for (std::size_t i = 0; i < snapshot.size(); ++i) {
        const Slot& s = slots_[snapshot[i]];
        if (s.state == NoteState::Active && s.kind == Kind::HoldSwipe && s.held && std::fabs(s.end - t) <= kEps)
          FlawlessSwipe(s.holder, s.direction, t);
      }
    }
    // A press takes the note its lane offers, the later one when a lane holds two notes at one
    // time: the gesture of a swipe is made by the contact whose press took it.
    for (; next < count && slots_[next].time <= t + kEps; ++next) {
      const int taken = Press(next, slots_[next].lane, t).NoteIndex;
      if (taken >= 0 && slots_[taken].kind == Kind::Swipe && slots_[taken].state == NoteState::Active)
        FlawlessSwipe(next, slots_[taken].direction, t);
    }
    AdvanceMilestones(t);
    if (scores) scores->push_back(Score());
  }
  return times;
}

void RhythmSession::FlawlessSwipe(int contact, int direction, double songTime) {
  const double dx = direction == 1 ? 0.3 : direction == -1 ? -0.3 : 0.0;
  const double dy = direction == 2 ? 0.3 : direction == -2 ? -0.3 : 0.0;
  Move(contact, dx, dy, songTime);
}

// --- Reading ------------------------------------------------------------------------------------

void RhythmSession::CheckIndex([[maybe_unused]] int index) const {
  // Index arguments are the caller's to get right; debug builds catch a wrong one.
  assert(index >= 0 && index < Count());
}

NoteState RhythmSession::StateAt(int index) const {
  CheckIndex(index);
  return slots_[index].state;
}
double RhythmSession::TimeAt(int index) const {
  CheckIndex(index);
  return slots_[index].time;
}
int RhythmSession::LaneAt(int index) const {
  CheckIndex(index);
  return slots_[index].lane;
}
const std::string& RhythmSession::KindAt(int index) const {
  CheckIndex(index);
  return *notes_[index].kind;  // every stored note has a known kind
}
double RhythmSession::EndAt(int index) const {
  CheckIndex(index);
  return slots_[index].end;
}
const std::optional<std::string>& RhythmSession::VoiceAt(int index) const {
  CheckIndex(index);
  return notes_[index].voice;
}
int RhythmSession::DirectionAt(int index) const {
  CheckIndex(index);
  return slots_[index].direction;
}
const NoteData& RhythmSession::NoteAt(int index) const {
  CheckIndex(index);
  return notes_[index];
}
bool RhythmSession::GestureCompletedAt(int index) const {
  CheckIndex(index);
  return slots_[index].gestureCompleted;
}
bool RhythmSession::FinishSecuredAt(int index) const {
  CheckIndex(index);
  return slots_[index].finishSecured;
}
Grade RhythmSession::FinalGradeAt(int index) const {
  CheckIndex(index);
  return slots_[index].finalGrade;
}

// --- Failure and revive -------------------------------------------------------------------------

void RhythmSession::Suspend(double songTime) {
  if (!std::isfinite(songTime)) return;
  ClearContacts();
  for (int n : active_) {
    slots_[n].suspended = true;
    slots_[n].deadline = songTime + ResumeGrace;
  }
  ActiveChanged();
}

double RhythmSession::Revive() {
  if (!Failed()) throw InvalidOperation("No failed note to revive.");
  const int f = failureIndex_;
  Slot& s = slots_[f];
  const double t0 = failedActive_ ? s.time : failureTime_;
  const double resume = std::max(0.0, t0 - ResumeGrace);
  combo_ = failedCombo_;
  multiplier_ = failedMultiplier_;
  tierHits_ = failedTierHits_;
  misses_ -= 1;
  if (s.section >= 0) {
    milestones_[s.section].remaining += 1;
    milestones_[s.section].misses -= 1;
  }
  s.finalGrade = Grade::None;
  ClearContacts();
  s.state = NoteState::Pending;
  settledCount_ -= 1;
  s.gestureCompleted = false;
  s.finishSecured = false;
  s.detached = false;
  // The swipe baseline belonged to the finger of the broken attempt; the next press starts afresh.
  s.baselineX = 0;
  s.baselineY = 0;
  // A note that failed while suspended must not come back suspended: it would get no ticks, never
  // complete and fail again.
  s.suspended = false;
  for (int n : active_) {
    slots_[n].suspended = true;
    slots_[n].deadline = resume + ResumeGrace;
  }
  cursors_.fill(0);
  expiryCursors_.fill(0);
  RefreshLanes();
  ActiveChanged();
  RefreshMilestoneDue();
  failureIndex_ = -1;
  return resume;
}

// --- Radio growth -------------------------------------------------------------------------------

void RhythmSession::AppendRadio(const std::vector<NoteData>& incoming) {
  if (incoming.empty()) return;
  if (!milestones_.empty() || maxPossibleScore_ != 0)
    throw InvalidOperation("Only an unranked radio session can grow.");
  double last = slots_.empty() ? -1.0 : slots_.back().time;
  std::array<double, 4> laneEnd{};
  for (int lane = 0; lane < 4; ++lane) {
    laneEnd[lane] = -10.0;
    if (!lanes_[lane].empty()) {
      const Slot& s = slots_[lanes_[lane].back()];
      laneEnd[lane] = std::max(s.time, s.end);
    }
  }
  std::vector<NoteData> accepted;
  for (const NoteData& note : incoming) {
    if (note.lane < 0 || note.lane > 3) continue;
    if (!std::isfinite(note.time) || note.time < 0 || note.time > sessionDuration_ || note.time < last) continue;
    const Kind kind = KindOf(TextOf(note.kind));
    if (kind == Kind::Unknown || (kind == Kind::Slide && !ValidPath(note))) continue;
    if (IsHoldKind(kind) && (!std::isfinite(note.end_time) || note.end_time < note.time + HoldMinimum - kEps ||
                             note.end_time > sessionDuration_))
      continue;
    if (kind == Kind::Swipe || kind == Kind::HoldSwipe) {
      const int d = note.direction;
      if (d != -2 && d != -1 && d != 1 && d != 2) continue;
      if ((d == 1 || d == -1) && (note.lane + d < 0 || note.lane + d > 3 || (note.lane + d) / 2 != note.lane / 2))
        continue;
    }
    if (note.time <= laneEnd[note.lane] + 0.02) continue;
    const std::int64_t id = std::max<std::int64_t>(nextRadioId_, static_cast<std::int64_t>(Count()) + accepted.size());
    if (id >= std::numeric_limits<int>::max()) continue;  // no id left to give
    nextRadioId_ = static_cast<int>(id) + 1;
    NoteData copy = Copy(note);
    copy.id = static_cast<int>(id);
    last = note.time;
    laneEnd[note.lane] = std::max(note.time, IsHoldKind(kind) ? note.end_time : note.time);
    accepted.push_back(std::move(copy));
  }
  if (accepted.empty()) return;
  // The batch passes the same checks as a chart before any of it is stored.
  std::vector<NoteData> batch = CheckedNotes(accepted, sessionDuration_);
  notes_.reserve(notes_.size() + batch.size());
  slots_.reserve(slots_.size() + batch.size());
  for (NoteData& note : batch) {
    AddSlot(note);
    notes_.push_back(std::move(note));
  }
  const double late = lateGood_;
  lateGood_ = 0;
  SetLateWindow(late);
}

std::unique_ptr<RhythmSession> RhythmSession::CompactRadio() const {
  constexpr int kCompactAfter = 256;
  if (Count() < kCompactAfter || !active_.empty() || maxPossibleScore_ != 0 || Failed()) return nullptr;
  int settled = 0;
  int firstPending = -1;
  for (int i = 0; i < Count(); ++i) {
    if (slots_[i].state != NoteState::Pending)
      settled += 1;
    else if (firstPending < 0)
      firstPending = i;
  }
  if (settled < kCompactAfter || (firstPending >= 0 && slots_[firstPending].earlyCounted)) return nullptr;

  ChartData chart;
  chart.duration = sessionDuration_;
  chart.notes.emplace();
  chart.notes->reserve(Count() - settled);
  for (int i = 0; i < Count(); ++i) {
    if (slots_[i].state != NoteState::Pending) continue;
    NoteData copy = Copy(notes_[i]);
    copy.id = static_cast<int>(chart.notes->size());
    chart.notes->push_back(std::move(copy));
  }
  std::unique_ptr<RhythmSession> next(new RhythmSession(chart, lateGood_, earlyLimit_, false));
  next->StopOnMiss = StopOnMiss;
  next->nextRadioId_ = std::max(nextRadioId_, static_cast<int>(chart.notes->size()));
  next->hits_ = hits_;
  next->misses_ = misses_;
  next->extras_ = extras_;
  next->precision_ = precision_;
  next->score_ = score_;
  next->combo_ = combo_;
  next->bestCombo_ = bestCombo_;
  next->multiplier_ = multiplier_;
  next->peakMultiplier_ = peakMultiplier_;
  next->tierHits_ = tierHits_;
  next->holdTicks_ = holdTicks_;
  next->fingers_ = fingers_;
  return next;
}

}  // namespace tiko
