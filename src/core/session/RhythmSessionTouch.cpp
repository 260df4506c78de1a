// Presses, finger movement and releases: taps, holds, swipes, hold-swipes, slides, carried
// presses and resumed notes.
#include <algorithm>
#include <cmath>

#include "base/Numbers.h"
#include "core/session/IndexSnapshot.h"
#include "core/session/RhythmSession.h"

namespace tiko {

namespace {

constexpr double kEps = RhythmSession::Epsilon;

// The index -1 marks an answer that belongs to no note; SectionPerformance::Record drops such
// judgements.
Judgement Neutral(int lane) { return Judgement{-1, lane, Grade::None, 0.0}; }

// Binary search that needs the pairs in ascending key order. It returns the first entry whose key
// is not smaller, which may be end or another key, so callers must compare the key before using
// the entry.
template <class Pairs>
auto FindKey(Pairs& pairs, int key) {
  return std::lower_bound(pairs.begin(), pairs.end(), key, [](const auto& entry, int k) { return entry.first < k; });
}

}  // namespace

// --- Contacts and fingers -----------------------------------------------------------------------

int RhythmSession::HeldNote(int contact) const {
  auto it = FindKey(contacts_, contact);
  return it != contacts_.end() && it->first == contact ? it->second : -1;
}

// Binds a contact to a note and keeps contacts_ sorted for FindKey: a contact above the last key
// is appended, others replace or insert at their place.
void RhythmSession::Hold(int contact, int note) {
  if (contacts_.empty() || contacts_.back().first < contact) {
    contacts_.push_back({contact, note});
    slots_[note].held = true;
    slots_[note].holder = contact;
    return;
  }
  auto it = FindKey(contacts_, contact);
  if (it != contacts_.end() && it->first == contact) {
    // The former note is freed only while this contact is still its holder, as another contact may
    // have taken it over. This runs before the new note is marked, so binding the same note again
    // leaves it held.
    if (slots_[it->second].held && slots_[it->second].holder == contact) slots_[it->second].held = false;
    it->second = note;
  } else {
    contacts_.insert(it, {contact, note});
  }
  slots_[note].held = true;
  slots_[note].holder = contact;
}

void RhythmSession::DropContact(int contact) {
  auto it = FindKey(contacts_, contact);
  if (it == contacts_.end() || it->first != contact) return;
  Slot& s = slots_[it->second];
  if (s.held && s.holder == contact) s.held = false;
  contacts_.erase(it);
}

// The pointer leads into fingers_, so use it before the container changes.
RhythmSession::Finger* RhythmSession::FindFinger(int contact) {
  auto it = FindKey(fingers_, contact);
  return it != fingers_.end() && it->first == contact ? &it->second : nullptr;
}

const RhythmSession::Finger* RhythmSession::FindFinger(int contact) const {
  auto it = FindKey(fingers_, contact);
  return it != fingers_.end() && it->first == contact ? &it->second : nullptr;
}

void RhythmSession::SetFinger(int contact, const Finger& finger) {
  if (fingers_.empty() || fingers_.back().first < contact) {
    fingers_.push_back({contact, finger});
    return;
  }
  auto it = FindKey(fingers_, contact);
  if (it != fingers_.end() && it->first == contact)
    it->second = finger;
  else
    fingers_.insert(it, {contact, finger});
}

void RhythmSession::RemoveFinger(int contact) {
  auto it = FindKey(fingers_, contact);
  if (it != fingers_.end() && it->first == contact) fingers_.erase(it);
}

// Frees the held notes without judging them; their state and their place in active_ stay as they
// are.
void RhythmSession::ClearContacts() {
  for (const auto& [contact, note] : contacts_) slots_[note].held = false;
  contacts_.clear();
  fingers_.clear();
}

std::optional<RhythmSession::Finger> RhythmSession::FingerOf(int contact) const {
  const Finger* finger = FindFinger(contact);
  if (!finger) return std::nullopt;
  return *finger;
}

// The lane of the press comes first; the note's own lane serves only contacts without a finger
// record, and -1 means neither exists.
int RhythmSession::ContactLane(int contact) const {
  if (const Finger* finger = FindFinger(contact)) return finger->Lane;
  const int note = HeldNote(contact);
  return note >= 0 ? slots_[note].lane : -1;
}

// --- Press --------------------------------------------------------------------------------------

Judgement RhythmSession::Tap(int lane, double songTime) {
  if (lane < 0 || lane > 3) return Neutral(lane);
  // Each lane gets its own contact from -100 to -103, lane 2 for example -102. A second tap on a
  // lane therefore first releases whatever the first one still holds.
  return Press(-100 - lane, lane, songTime);
}

// Brings the session up to songTime, then looks in this order: a suspended or detached note to
// resume, a pending note to judge, and last the nearest note for an early or late answer. Failed
// is asked again after the steps that can settle a note.
Judgement RhythmSession::Press(int contact, int lane, double songTime) {
  if (lane < 0 || lane > 3 || !std::isfinite(songTime)) return Neutral(lane);
  Advance(songTime, lane, InputDispatchGrace);
  if (Failed()) return Neutral(lane);
  if (HeldNote(contact) >= 0) {
    // The contact comes down again without a release, so the old press counts as canceled: a hold
    // or slide ends unfinished even within the release grace.
    Release(contact, songTime, true);
    if (Failed()) return Neutral(lane);
  }
  // Must follow the release above, which removes the finger record of this contact.
  SetFinger(contact, Finger{lane, songTime, 0.0, 0.0, false});
  const auto& list = lanes_[lane];
  // A reference, so the skip below moves the stored cursor, from which FindCandidate and the
  // waiting note start.
  int& cursor = cursors_[lane];
  while (cursor < static_cast<int>(list.size()) && slots_[list[cursor]].state != NoteState::Pending) ++cursor;

  double error = 0;
  int candidate = FindCandidate(lane, songTime, error);

  // A suspended or detached note over this lane is taken up again, unless a note of the lane
  // claims the press.
  const int waiting = cursors_[lane] < static_cast<int>(list.size()) ? list[cursors_[lane]] : -1;
  // Goes backwards from the end of active_, where StartNote appends. Settling a note can run
  // handlers, hence the snapshot and the fresh state check for each entry.
  IndexSnapshot snapshot(active_);
  for (std::size_t i = snapshot.size(); i-- > 0;) {
    const int n = snapshot[i];
    const Slot& s = slots_[n];
    if (s.state != NoteState::Active || !(s.suspended || s.detached) || !ResumesIn(n, lane, songTime)) continue;
    // A detached note yields when the waiting note is nearer to the press than the detached note's
    // end. With an end at 10.0, a waiting note at 10.3 and a press at 10.2, 0.1 is less than 0.2,
    // so the new note is preferred.
    const bool preferNew =
        s.detached && waiting >= 0 && std::fabs(songTime - slots_[waiting].time) < std::fabs(songTime - s.end) - kEps;
    if (candidate < 0 && !preferNew) return TakeUp(n, contact, lane, songTime);
    // The resumable note loses to the new one and is given up; the loop goes on and settles
    // further matches too.
    SettleUnfinished(n);
    if (Failed()) return Neutral(lane);
  }
  // A handler of the give-up may have judged the candidate meanwhile.
  if (candidate >= 0 && slots_[candidate].state != NoteState::Pending) candidate = FindCandidate(lane, songTime, error);

  if (candidate < 0) return AnswerNearest(lane, songTime);
  if (IsTapKind(slots_[candidate].kind)) {
    // Sets the after-tap mark, which frees the finger from the PreSwipeLead check in
    // SwipeAfterTap, so one touch can tap and then swipe.
    SetFinger(contact, Finger{lane, songTime, 0.0, 0.0, true});
    return Complete(candidate, error, Grade::None);
  }
  return StartNote(candidate, contact, lane, songTime, error);
}

int RhythmSession::FindCandidate(int lane, double songTime, double& error) const {
  const auto& list = lanes_[lane];
  int best = -1;
  double bestDistance = 0;
  for (int pos = cursors_[lane]; pos < static_cast<int>(list.size()); ++pos) {
    const int n = list[pos];
    const Slot& s = slots_[n];
    const double e = songTime - s.time;
    // The break relies on the lane list being in time order. It also caps the reach: a longer
    // earlyWindow gains nothing beyond this limit.
    if (e < -0.210001) break;
    if (s.state != NoteState::Pending || e < -s.earlyWindow - kEps || e > s.lateWindow + kEps) continue;
    // On equal distance the later note of the lane wins.
    if (best < 0 || std::fabs(e) <= bestDistance) {
      best = n;
      bestDistance = std::fabs(e);
      error = e;
    }
  }
  return best;
}

// Gives an active note a new holder without paying its head again. The baselines return to zero
// because the movement of the new press is counted from zero.
Judgement RhythmSession::TakeUp(int n, int contact, int lane, double songTime) {
  Hold(contact, n);
  Slot& s = slots_[n];
  s.detached = false;
  s.suspended = false;
  s.baselineX = 0;
  s.baselineY = 0;
  AttachSlide(n, songTime);
  // The next tick comes at least one interval after the retake; one already due later keeps its
  // time.
  s.nextHoldTick = std::max(s.nextHoldTick, songTime + HoldTickInterval);
  ActiveChanged();
  return Emit(Judgement{n, lane, Grade::Started, 0.0});
}

// Answers a press that no note can take. The note found is only named as early or late, not
// settled.
Judgement RhythmSession::AnswerNearest(int lane, double songTime) {
  const auto& list = lanes_[lane];
  int pick = -1;
  double pickDistance = 0;
  // Starts up to four entries before the cursor, so a note that was just missed can still be
  // answered as late.
  for (int pos = std::max(0, cursors_[lane] - 4); pos < static_cast<int>(list.size()); ++pos) {
    const int n = list[pos];
    const Slot& s = slots_[n];
    if (s.time > songTime + EarlyTap + kEps) break;
    if (s.state == NoteState::Hit) continue;
    const double d = std::fabs(songTime - s.time);
    if (d <= 0.260001 && (pick < 0 || d <= pickDistance)) {
      pick = n;
      pickDistance = d;
    }
  }
  if (pick < 0) return Emit(Neutral(lane));
  Slot& p = slots_[pick];
  // A finger that lands just before a swipe note may still perform it.
  if (p.state == NoteState::Pending && p.kind == Kind::Swipe && songTime < p.time) return Emit(Neutral(lane));
  // A note adds at most one extra, however often it is pressed too early, and presses at or before
  // song time zero add none.
  if (songTime > 0 && songTime < p.time && !p.earlyCounted) {
    p.earlyCounted = true;
    extras_ += 1;
  }
  return Emit(Judgement{pick, lane, songTime < p.time ? Grade::Early : Grade::Late, songTime - p.time});
}

// Turns a pending note into an active one held by the contact. The held count goes to the note's
// own lane, and the head of a hold kind is paid only on the first start.
Judgement RhythmSession::StartNote(int k, int contact, int lane, double songTime, double error) {
  Hold(contact, k);
  Slot& s = slots_[k];
  s.state = NoteState::Active;
  s.startError = error;
  active_.push_back(k);
  heldLanes_[s.lane] += 1;
  AttachSlide(k, songTime);
  if (IsHoldKind(s.kind)) {
    if (s.holdStarted) {
      // Taken again after a revive: the head was paid, the ticks go on after the last one paid.
      s.nextHoldTick = std::max(s.nextHoldTick, s.time + HoldTickInterval);
    } else {
      s.holdStarted = true;
      SuccessfulHead();
      const Grade head = GradeAt(k, error);
      // The bonus reads combo_ after SuccessfulHead has run, so keep that order. With precision 1
      // and a combo of 30 this is 500 + 300 before the multiplier; the bonus stops growing at 50.
      AddScore(multiplier_ * (static_cast<std::int64_t>(RoundHalfEven(500.0 * Precision(head))) +
                              std::min<std::int64_t>(combo_, 50) * 10));
      // The first point of the note's tick grid after the press, never before its time + 0.25 s.
      s.nextHoldTick = s.time + (std::floor(std::max(0.0, error) * 4.0) + 1.0) * HoldTickInterval;
    }
  }
  // An early press does not shorten the time for the swipe, since it runs from the note's time;
  // after a late press it runs from the press.
  s.deadline = std::max(songTime, s.time) + SwipeDuration;
  ActiveChanged();
  return Emit(Judgement{k, lane, Grade::Started, error});
}

// --- Move and release ---------------------------------------------------------------------------

void RhythmSession::Move(int contact, double horizontalLanes, double verticalLanes, double songTime) {
  if (!std::isfinite(songTime) || !std::isfinite(horizontalLanes) || !std::isfinite(verticalLanes)) return;
  // Advance comes before the held note is looked up, because it may settle that note.
  Advance(songTime, ContactLane(contact), InputDispatchGrace);
  if (Failed()) return;
  const double h = horizontalLanes;
  const double v = verticalLanes;
  const int n = HeldNote(contact);
  if (n >= 0 && slots_[n].state == NoteState::Active) {
    Slot& s = slots_[n];
    if (s.kind == Kind::Slide) {
      s.slideX = h;
      CheckSlide(n, songTime);
      return;
    }
    if (s.kind != Kind::Swipe && s.kind != Kind::HoldSwipe) return;
    double x = h;
    double y = v;
    if (s.kind == Kind::HoldSwipe) {
      // Until the finish stretch begins the baseline follows the finger, so drift during the hold
      // does not count towards the swipe.
      if (songTime < s.end - HoldFinishLead - kEps) {
        s.baselineX = h;
        s.baselineY = v;
        return;
      }
      // The swipe is measured from the finger's extreme opposite the swipe direction.
      const bool vertical = s.direction == 2 || s.direction == -2;
      const double along = vertical ? v : h;
      const double base = vertical ? s.baselineY : s.baselineX;
      // For a positive direction with base 0.1, a finger that backs off to 0.0 moves the base
      // there, and a later 0.5 then counts as a swipe of 0.5.
      if ((s.direction > 0 && along < base) || (s.direction < 0 && along > base)) {
        s.baselineX = h;
        s.baselineY = v;
      }
      x = h - s.baselineX;
      y = v - s.baselineY;
    }
    if (!SwipeMatches(s.direction, x, y)) return;
    s.gestureCompleted = true;
    Grade grade = Grade::None;  // a swipe keeps the grade of its head
    if (s.kind == Kind::HoldSwipe) {
      // FindCandidate accepts errors up to kEps past lateWindow; the maximum keeps such a start
      // inside the window.
      const Grade g = Classify(s.startError, std::max(s.lateWindow, s.startError));
      // A good head stays good. PerfectPlus also needs the swipe close to the end: with an end at
      // 12.0, a swipe at 12.05 lowers it to Perfect.
      if (g == Grade::Good)
        grade = Grade::Good;
      else if (g == Grade::PerfectPlus && std::fabs(songTime - s.end) <= 0.035001)
        grade = Grade::PerfectPlus;
      else
        grade = Grade::Perfect;
    }
    Complete(n, s.startError, grade);
    // Without its record the finger cannot trigger SwipeAfterTap with the rest of this movement.
    RemoveFinger(contact);
    return;
  }
  if (FindFinger(contact)) SwipeAfterTap(contact, h, v, songTime);
}

// Lets a finger that holds no active note perform a pending swipe of its lane. The finger must
// exist; it is copied because Complete may change fingers_.
void RhythmSession::SwipeAfterTap(int contact, double h, double v, double songTime) {
  const Finger finger = *FindFinger(contact);
  const auto& list = lanes_[finger.Lane];
  // Notes before the press cursor are all settled, so the walk starts there.
  for (int pos = cursors_[finger.Lane]; pos < static_cast<int>(list.size()); ++pos) {
    const int n = list[pos];
    Slot& s = slots_[n];
    if (s.time > songTime + SwipeDuration + kEps) break;
    if (s.state != NoteState::Pending || s.kind != Kind::Swipe || songTime - s.time > s.lateWindow + kEps) continue;
    // A finger that has not tapped must have come down at most PreSwipeLead before the note, so a
    // long resting finger cannot swipe it.
    if (!finger.AfterTap && finger.Down < s.time - PreSwipeLead - kEps) continue;
    // A swipe in reach that does not match yet ends the walk with the origin unchanged, so slow
    // movement adds up over several calls.
    if (songTime - s.time >= -kEps - s.earlyWindow && SwipeMatches(s.direction, h - finger.X, v - finger.Y)) {
      s.gestureCompleted = true;
      Complete(n, songTime - s.time, Grade::None);
      RemoveFinger(contact);
    }
    return;
  }
  // Reached only when no swipe is in reach: the origin then follows the finger, and earlier
  // wandering does not count for a later note.
  if (Finger* live = FindFinger(contact)) {
    live->X = h;
    live->Y = v;
  }
}

// Ends a press and settles its note by kind: a swipe not performed counts as Good, a secured
// hold-swipe is detached, and the others finish or fail by the release time.
void RhythmSession::Release(int contact, double songTime, bool canceled) {
  if (!std::isfinite(songTime)) return;
  // The lane has to be read before RemoveFinger deletes the record it comes from.
  Advance(songTime, ContactLane(contact), InputDispatchGrace);
  if (Failed()) return;
  RemoveFinger(contact);
  const int n = HeldNote(contact);
  if (n < 0) return;
  DropContact(contact);
  Slot& s = slots_[n];
  if (s.state != NoteState::Active) return;
  if (s.kind == Kind::Swipe) {
    Complete(n, s.startError, Grade::Good);
    return;
  }
  if (s.kind == Kind::HoldSwipe && s.finishSecured) {
    s.detached = true;  // waits for a new press on its lane, or settles as Good after its end
    ActiveChanged();
    return;
  }
  // A hold-swipe without a secured finish always fails here; holds and slides complete from
  // ReleaseGrace before their end onwards.
  if (canceled || s.kind == Kind::HoldSwipe || songTime < s.end - ReleaseGrace - kEps)
    SettleUnfinished(n);
  else
    Complete(n, s.startError, Grade::None);
}

// Moves the holder of every held slide exactly along its path. Subtracting slideOrigin gives the
// movement that CheckSlide adds back; the snapshot is needed because Move can settle notes.
void RhythmSession::FollowSlides(double songTime) {
  if (!std::isfinite(songTime)) return;
  IndexSnapshot snapshot(active_);
  for (std::size_t i = 0; i < snapshot.size(); ++i) {
    const int n = snapshot[i];
    const Slot& s = slots_[n];
    if (s.state != NoteState::Active || s.kind != Kind::Slide || !s.held) continue;
    Move(s.holder, SlideOffsetAt(n, songTime) - s.slideOrigin, 0.0, songTime);
  }
}

// --- Lanes, slides and carried presses ----------------------------------------------------------

bool RhythmSession::CarriedPressDue(int lane, double songTime) const {
  // Asks, without changing anything, whether a press on this lane would resume a note or could
  // start a hold kind; pending taps and plain swipes do not count.
  if (lane < 0 || lane > 3 || Failed() || !std::isfinite(songTime)) return false;
  for (int n : active_) {
    const Slot& s = slots_[n];
    if ((s.suspended || s.detached) && ResumesIn(n, lane, songTime)) return true;
  }
  const auto& list = lanes_[lane];
  for (int pos = cursors_[lane]; pos < static_cast<int>(list.size()); ++pos) {
    const Slot& s = slots_[list[pos]];
    if (songTime - s.time < -kEps - s.earlyWindow) break;
    if (s.state == NoteState::Pending && IsHoldKind(s.kind) && songTime - s.time <= s.lateWindow + kEps) return true;
  }
  return false;
}

// Time is clamped to the note: for one from 10 to 12, time 9 gives the offset at 0 and time 13 the
// offset at 2.
double RhythmSession::SlideOffsetAt(int index, double songTime) const {
  CheckIndex(index);
  const NoteData& note = notes_[index];
  return PathOffset(note, std::max(0.0, std::min(songTime, note.end_time) - note.time));
}

// Rounds to the nearest lane with halves going up: lane 1 with offset 0.6 gives floor(2.1) = 2.
int RhythmSession::LaneNow(int index, double songTime) const {
  CheckIndex(index);
  const Slot& s = slots_[index];
  if (s.kind != Kind::Slide) return s.lane;
  const double lane = std::floor(SlideOffsetAt(index, songTime) + s.lane + 0.5);
  return static_cast<int>(std::clamp(lane, 0.0, 3.0));
}

bool RhythmSession::LaneHeld(int lane) const { return lane >= 0 && lane <= 3 && heldLanes_[lane] > 0; }

// A slide between lanes can be resumed from either side: at position 1.4 lanes 1 and 2 fit. At
// exactly 1.0 only lane 1 does.
bool RhythmSession::ResumesIn(int i, int lane, double songTime) const {
  if (slots_[i].kind == Kind::Slide) return std::fabs(SlideOffsetAt(i, songTime) + slots_[i].lane - lane) <= 0.950001;
  return lane == LaneNow(i, songTime);
}

// Makes the path's present position the zero of the finger's movement, so landing beside the line
// is no error. An offPathSince of -1 means on the path.
void RhythmSession::AttachSlide(int i, double songTime) {
  Slot& s = slots_[i];
  if (s.kind != Kind::Slide) return;
  s.slideOrigin = SlideOffsetAt(i, songTime);
  s.slideX = 0;
  s.offPathSince = -1;
}

// Accepts a finger within the range the path covers from SlideLate ago to SlideEarly ahead,
// widened by the tolerance. The first sample outside only starts a timer and a return clears it:
// off at 5.00, the slide survives a check at 5.10 and is settled at 5.13.
void RhythmSession::CheckSlide(int i, double songTime) {
  Slot& s = slots_[i];
  if (s.kind != Kind::Slide || s.state != NoteState::Active || s.suspended || s.detached) return;
  double low = 0;
  double high = 0;
  PathRange(notes_[i], songTime - s.time - SlideLate, songTime - s.time + SlideEarly, low, high);
  const double p = s.slideX + s.slideOrigin;
  if (p >= low - SlideTolerance - kEps && p <= high + SlideTolerance + kEps) {
    s.offPathSince = -1;
  } else if (s.offPathSince < 0) {
    s.offPathSince = songTime;
  } else if (songTime - s.offPathSince > 0.120001) {
    SettleUnfinished(i);
  }
}

// The movement must go the right way, be long enough and outweigh its sideways part by
// DiagonalTolerance. Directions 2 and -2 are vertical; 0 never matches.
bool RhythmSession::SwipeMatches(int direction, double x, double y) noexcept {
  const bool vertical = direction == 2 || direction == -2;
  const double along = vertical ? y : x;
  const double across = vertical ? x : y;
  const double sign = direction > 0 ? 1.0 : direction < 0 ? -1.0 : 0.0;
  if (!(along * sign > 0)) return false;
  const double a = std::fabs(along) + kEps;
  return a >= (vertical ? VerticalSwipe : HorizontalSwipe) && a >= DiagonalTolerance * std::fabs(across);
}

}  // namespace tiko
