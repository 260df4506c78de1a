#pragma once
// The judging session of one play of one chart: its own copies of the notes, the state of every
// note, the timing windows, the touching contacts and every counter of the run. It knows no engine:
// every call carries a song time in seconds, and the session only moves forward through the times
// it is given. Main thread only; events are raised synchronously inside the call that causes them,
// and a handler may call back into the session.

#include <array>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Event.h"
#include "core/chart/ChartData.h"
#include "core/session/Grade.h"
#include "core/session/Judgement.h"
#include "core/session/NoteState.h"
#include "core/session/WeakPassage.h"

namespace tiko {

class RhythmSession {
 public:
  // Windows and grade limits, seconds.
  static constexpr double PerfectPlus = 0.035;
  static constexpr double Perfect = 0.075;
  static constexpr double EarlyGood = 0.21;
  static constexpr double Good = 0.135;
  static constexpr double EarlyTap = 0.26;
  static constexpr double Epsilon = 0.000001;
  static constexpr double DefaultLateGood = 0.34;
  static constexpr double FollowingNoteLead = 0.14;
  static constexpr double InputDispatchGrace = 0.1;
  static constexpr double ReleaseGrace = 0.16;
  static constexpr double SwipeDuration = 0.35;
  static constexpr double ResumeGrace = 0.8;
  static constexpr double HoldFinishLead = 0.38;
  static constexpr double HoldTickInterval = 0.25;
  static constexpr int HoldTickPoints = 25;
  static constexpr double PreSwipeLead = 0.35;
  static constexpr double HorizontalSwipe = 0.18;  // lane widths
  static constexpr double VerticalSwipe = 0.15;    // lane widths
  static constexpr double DiagonalTolerance = 0.55;
  static constexpr double SlideTolerance = 0.45;  // lane widths
  static constexpr double SlideGrace = 0.12;
  static constexpr double SlideLate = 0.1;
  static constexpr double SlideEarly = 0.05;
  static constexpr double SlideDrawRamp = 0.32;
  static constexpr double HoldMinimum = 0.4;

  // One touching contact.
  struct Finger {
    int Lane = 0;
    double Down = 0;  // touch-down, or the last tap note the finger completed
    double X = 0;     // reference point swipe travel is measured from, lane widths
    double Y = 0;
    bool AfterTap = false;  // completed a tap note and may go on to swipe a later swipe note
    bool operator==(const Finger&) const = default;
  };

  // Builds a session and its flawless reference score. Bad charts raise ArgumentError (or
  // UnsupportedOperation for an unknown kind); a late window outside 0.135..1 raises
  // ArgumentOutOfRange.
  RhythmSession(const ChartData& chart, double lateGood, double earlyGood);
  // Raises exactly what building a session over the chart raises, without playing the reference
  // score when no step of it can fail: for whoever only asks whether a chart is playable.
  static void Check(const ChartData& chart, double lateGood, double earlyGood);
  RhythmSession(RhythmSession&&) noexcept = default;
  RhythmSession& operator=(RhythmSession&&) noexcept = default;
  ~RhythmSession() = default;

  // Every judgement: settled hits and misses, accepted and resumed heads, early, late and neutral
  // presses.
  Event<Judgement> Judged;
  // (note index, lane) of every hold tick.
  Event<int, int> HoldTicked;
  // (section index, bonus) of every paid section bonus.
  Event<int, int> SectionCompleted;

  // Stop at the first miss: the session freezes until Revive.
  bool StopOnMiss = false;

  // --- Note geometry, shared by every user of notes -------------------------------------------
  static bool IsTap(std::string_view kind) noexcept;
  static bool IsHold(std::string_view kind) noexcept;
  static bool Known(std::string_view kind) noexcept;
  template <class T>
  requires std::same_as<T, std::optional<std::string>>
  static bool IsTap(const T& kind) noexcept { return IsTap(TextOf(kind)); }
  template <class T>
  requires std::same_as<T, std::optional<std::string>>
  static bool IsHold(const T& kind) noexcept { return IsHold(TextOf(kind)); }
  template <class T>
  requires std::same_as<T, std::optional<std::string>>
  static bool Known(const T& kind) noexcept { return Known(TextOf(kind)); }
  static bool Finite(double x) noexcept;
  static bool ValidPath(const NoteData& note) noexcept;
  static double PathOffset(const NoteData& note, double seconds) noexcept;
  static void PathRange(const NoteData& note, double from, double to, double& low, double& high) noexcept;
  static double DrawnPathOffset(const NoteData& note, double seconds) noexcept;
  static NoteData Copy(const NoteData& note);

  // --- Windows and grades ---------------------------------------------------------------------
  void SetLateWindow(double seconds);
  double LateGoodAt(int index) const;
  double EarlyGoodAt(int index) const;
  static Grade Classify(double error, double lateGood) noexcept;
  static Grade Classify(double error) noexcept { return Classify(error, Good); }
  Grade GradeAt(int index, double error) const;
  static double Precision(Grade grade) noexcept;

  // --- Time -----------------------------------------------------------------------------------
  void Advance(double songTime);       // no dispatch grace: replays, studio preview
  void AdvanceFrame(double songTime);  // the run's frame step, 0.1 s grace for lanes without input
  void CompleteTimeline(double time);  // pays sections ended by `time`

  // --- Touches --------------------------------------------------------------------------------
  Judgement Press(int contact, int lane, double songTime);
  Judgement Tap(int lane, double songTime);
  void Move(int contact, double horizontalLanes, double verticalLanes, double songTime);
  void Release(int contact, double songTime, bool canceled);
  void FollowSlides(double songTime);
  bool CarriedPressDue(int lane, double songTime) const;
  int LaneNow(int index, double songTime) const;
  bool LaneHeld(int lane) const;
  static bool SwipeMatches(int direction, double x, double y) noexcept;
  double SlideOffsetAt(int index, double songTime) const;

  // --- Failure and revive ---------------------------------------------------------------------
  void Suspend(double songTime);
  double Revive();

  // --- Radio growth ---------------------------------------------------------------------------
  void AppendRadio(const std::vector<NoteData>& incoming);
  // A compacted successor holding only the notes still to come, or null when this session stays
  // in use. The successor carries no event subscriptions.
  std::unique_ptr<RhythmSession> CompactRadio() const;

  // --- Reading --------------------------------------------------------------------------------
  int Count() const noexcept { return static_cast<int>(notes_.size()); }
  NoteState StateAt(int index) const;
  double TimeAt(int index) const;
  int LaneAt(int index) const;
  const std::string& KindAt(int index) const;
  double EndAt(int index) const;
  const std::optional<std::string>& VoiceAt(int index) const;
  int DirectionAt(int index) const;
  const NoteData& NoteAt(int index) const;
  bool GestureCompletedAt(int index) const;
  bool FinishSecuredAt(int index) const;
  Grade FinalGradeAt(int index) const;
  // The 28-second stretch of the run with the most weak judgements; none while no note is weak.
  std::optional<WeakPassage> WeakestPassage() const;
  bool Settled() const noexcept { return settledCount_ >= Count(); }
  bool KnockedOut() const noexcept { return failureIndex_ >= 0; }

  // Counters. Sums are kept in 64 bits so an endless radio session never wraps; the int readers
  // saturate.
  double LateGood() const noexcept { return lateGood_; }
  int HoldTicks() const noexcept;
  int Hits() const noexcept;
  int Misses() const noexcept;
  int Extras() const noexcept;
  int Combo() const noexcept;
  int BestCombo() const noexcept;
  int Score() const noexcept;
  std::int64_t ScoreTotal() const noexcept { return score_; }
  int Multiplier() const noexcept { return multiplier_; }
  int PeakMultiplier() const noexcept { return peakMultiplier_; }
  int TierHits() const noexcept;
  int MaxPossibleScore() const noexcept { return maxPossibleScore_; }
  int SectionBonus() const noexcept;
  int SectionsCleared() const noexcept;
  int FailureIndex() const noexcept { return failureIndex_; }
  double FailureTime() const noexcept { return failureTime_; }
  int TierTarget() const noexcept;
  double TierProgress() const noexcept;
  double ScoreProgress() const noexcept;
  int ScoreMedal() const noexcept;
  double Accuracy() const noexcept;
  // The finger of a contact, if it has one.
  std::optional<Finger> FingerOf(int contact) const;

 private:
  // The artist's score curve replays the chart over the same event times as the reference score.
  friend class ArtistChallenge;

  enum class Kind : std::uint8_t { Tap, Small, Hold, HoldSwipe, Slide, Swipe, Unknown };

  // Per-note judging state, one per note in index order.
  struct Slot {
    double time = 0;
    double end = 0;
    double lateWindow = 0;
    double earlyWindow = 0;
    double nextHoldTick = 0;
    double startError = 0;
    double deadline = 0;
    double slideX = 0;
    double slideOrigin = 0;
    double offPathSince = 0;
    double baselineX = 0;
    double baselineY = 0;
    int section = -1;
    int holder = 0;  // contact holding the note, valid when `held`
    int lane = 0;
    int direction = 0;
    Kind kind = Kind::Tap;
    NoteState state = NoteState::Pending;
    tiko::Grade finalGrade = tiko::Grade::None;
    bool held = false;
    bool earlyCounted = false;
    bool detached = false;
    bool holdStarted = false;
    bool finishSecured = false;
    bool gestureCompleted = false;
    bool suspended = false;
  };

  struct Milestone {
    double start = 0;
    double end = 0;
    int count = 0;
    int remaining = 0;
    int misses = 0;
    bool paid = false;
  };

  RhythmSession(const ChartData& chart, double lateGood, double earlyGood, bool reference);
  RhythmSession(const RhythmSession&) = default;  // a fresh session's twin for the reference replay

  static Kind KindOf(std::string_view kind) noexcept;
  static bool IsHoldKind(Kind kind) noexcept {
    return kind == Kind::Hold || kind == Kind::HoldSwipe || kind == Kind::Slide;
  }
  static bool IsTapKind(Kind kind) noexcept { return kind == Kind::Tap || kind == Kind::Small; }
  // Checks one chart's notes in order and returns the session's copies; raises on the first fault.
  static std::vector<NoteData> CheckedNotes(const std::vector<NoteData>& notes, double duration);
  std::int64_t ReferenceScore();
  std::vector<double> ReplayTimes() const;
  // Plays this fresh session flawlessly over the replay times: every note pressed at its time,
  // every hold held to its end, every slide followed, every gesture made at its earliest moment.
  // Returns the times; `scores`, when given, gets the score after each.
  std::vector<double> PlayFlawless(std::vector<int>* scores);
  void FlawlessSwipe(int contact, int direction, double songTime);

  void Build(std::vector<NoteData> notes, double duration, const std::vector<SongSection>* sections, double lateGood,
             double earlyGood);
  void AddSlot(const NoteData& note);
  void InitMilestones(const std::vector<SongSection>* sections);
  void RecomputeWindows(double seconds);

  void Advance(double songTime, int immediateLane, double dispatchGrace);
  // Settles everything due by songTime as of that time; slides are checked on their path only at
  // the times the caller names (sampled), not at the due times in between.
  void Settle(double songTime, int immediateLane, double dispatchGrace, bool checkSlides);
  // The earliest time after which some work (an expiry, a tick, an end, a deadline, a section) is
  // settled, or infinity. Read from what is kept as the work changes: each lane's first open
  // expiry, the running notes' next steps (gathered again when one changes), the sections ready.
  double NextDue(int immediateLane, double dispatchGrace);
  // Checks the slides of a step with nothing due; false when one settled and the whole step must run.
  bool CheckSlidesOnly(double songTime);
  void RefreshLane(int lane);
  void RefreshLanes();
  void RefreshActiveDue();
  void ActiveChanged() noexcept { activeDirty_ = true; }
  void RefreshMilestoneDue();
  void MilestoneReady(int m);
  void WalkActive(double songTime, int immediateLane, double dispatchGrace, bool checkSlides);
  void PayHoldTicks(int n, double songTime);
  Judgement Complete(int i, double error, tiko::Grade accepted);
  void Miss(int i);
  void SettleUnfinished(int i);
  Judgement Emit(const Judgement& judgement);
  void SuccessfulHead();
  void SettleMilestone(int i, tiko::Grade grade);
  void AdvanceMilestones(double time);
  void AddScore(std::int64_t points) noexcept;

  bool Failed() const noexcept { return failureIndex_ >= 0; }
  void RemoveActive(int i);
  int ContactLane(int contact) const;
  bool ResumesIn(int i, int lane, double songTime) const;
  void AttachSlide(int i, double songTime);
  void CheckSlide(int i, double songTime);
  Judgement TakeUp(int n, int contact, int lane, double songTime);
  Judgement AnswerNearest(int lane, double songTime);
  Judgement StartNote(int k, int contact, int lane, double songTime, double error);
  int FindCandidate(int lane, double songTime, double& error) const;
  void SwipeAfterTap(int contact, double h, double v, double songTime);

  // Contacts and fingers: flat vectors sorted by contact id.
  int HeldNote(int contact) const;  // -1 when the contact holds no note
  void Hold(int contact, int note);
  void DropContact(int contact);
  Finger* FindFinger(int contact);
  const Finger* FindFinger(int contact) const;
  void SetFinger(int contact, const Finger& finger);
  void RemoveFinger(int contact);
  void ClearContacts();

  void CheckIndex(int index) const;

  std::vector<NoteData> notes_;
  std::vector<Slot> slots_;
  std::array<std::vector<int>, 4> lanes_;
  std::array<int, 4> cursors_{};
  std::array<int, 4> expiryCursors_{};
  std::array<int, 4> heldLanes_{};
  std::vector<std::pair<int, int>> contacts_;    // contact -> note
  std::vector<std::pair<int, Finger>> fingers_;  // contact -> finger
  std::vector<int> active_;
  std::vector<Milestone> milestones_;
  int milestoneCursor_ = 0;        // sections before it are all paid
  bool milestonesInOrder_ = true;  // section ends never decrease

  // What falls due next (NextDue): per lane the late limit of its first open note, the grace
  // still to add; the running notes' earliest step that takes no grace, and per lane the time of
  // their earliest step that does, before the grace; the earliest end of a section ready to pay.
  std::array<double, 4> laneLimits_{};
  double activeFixed_ = 0;
  std::array<double, 4> activeLimits_{};
  bool activeDirty_ = true;
  double milestoneDue_ = 0;

  int nextRadioId_ = 0;
  double lateGood_ = 0;
  double earlyLimit_ = 0;
  double precision_ = 0;
  std::int64_t holdTicks_ = 0;
  std::int64_t hits_ = 0;
  std::int64_t misses_ = 0;
  std::int64_t extras_ = 0;
  std::int64_t combo_ = 0;
  std::int64_t bestCombo_ = 0;
  std::int64_t score_ = 0;
  int multiplier_ = 1;
  int peakMultiplier_ = 1;
  std::int64_t tierHits_ = 0;
  int maxPossibleScore_ = 0;
  std::int64_t sectionBonus_ = 0;
  std::int64_t sectionsCleared_ = 0;
  int settledCount_ = 0;
  double sessionDuration_ = 0;
  int failureIndex_ = -1;
  double failureTime_ = 0;
  double lastEventTime_ = 0;
  std::int64_t failedCombo_ = 0;
  int failedMultiplier_ = 1;
  std::int64_t failedTierHits_ = 0;
  bool failedActive_ = false;
};

}  // namespace tiko
