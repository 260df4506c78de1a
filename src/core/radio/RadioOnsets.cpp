/*
 * Splits the stream into three bands, finds sudden rises in loudness and turns them into playable
 * notes. Feed gathers 441 samples per frame, and EndFrame compares frames, follows the tempo and
 * queues onsets in a ring buffer. Once an onset has waited out its look-ahead, Place filters it
 * and Emit picks a chord, hold, small repeat, swipe or tap. Every note goes through Add, which
 * appends it to Ready and records the lane and thumb times that later choices depend on. Blocks
 * must therefore arrive in time order.
 */
#include "core/radio/RadioOnsets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tiko {
namespace {

enum Band { kLow = 0, kBody = 1, kHigh = 2 };

// ChooseLane takes row bar_ % 6 and starts reading at step_ % 4. Each row must hold all four lanes
// once, so that its four tries miss none.
constexpr std::array<std::array<int, 4>, 6> kPatterns = {{
    {0, 2, 1, 3},
    {3, 1, 2, 0},
    {0, 1, 3, 2},
    {3, 2, 0, 1},
    {1, 0, 2, 3},
    {2, 3, 1, 0},
}};

// Index 0 easy, 1 normal, 2 hard, 3 extreme.
constexpr std::array<double, 4> kMinSpacing = {0.42, 0.22, 0.14, 0.1};
constexpr std::array<double, 4> kChordSpacing = {0, 0.5, 0.44, 0.3};  // easy has no chords
constexpr std::array<double, 4> kThumbGap = {0.42, 0.3, 0.22, 0.2};
constexpr std::array<double, 4> kHoldBeats = {0.95, 1.15, 1.65, 0.95};
constexpr std::array<double, 4> kSustainSpacing = {0.44, 0.24, 0.24, 0.14};

constexpr double kLookSeconds = 0.38;
constexpr double kLaneRest = 0.48;
constexpr double kThumbRest = 0.22;
// In a stream fed from time 0 this is 190 frames, after which the starting values of means_ weigh
// only about 0.1 %.
constexpr double kSettleSeconds = 3.8;

// Lanes 0 and 1 belong to thumb 0, lanes 2 and 3 to thumb 1.
int ThumbOf(int lane) { return lane / 2; }

}  // namespace

RadioOnsets::RadioOnsets() {
  Ready.reserve(24);
  Beats.reserve(24);
}

void RadioOnsets::SetDifficulty(int value) noexcept { difficulty_ = std::clamp(value, 0, 3); }

void RadioOnsets::SetEnabled(bool value) {
  if (!value)
    while (pendingCount_ > 0) PlaceOldest();
  enabled_ = value;
}

void RadioOnsets::Feed(const float* pcm, int length, double sampleStart) {
  if (!pcm) return;
  // Frame times from whole sample numbers: the same stream gives the same times to the last bit
  // however it was cut into blocks, so its notes do not depend on the decoder's block sizes.
  const auto first = static_cast<std::int64_t>(std::llround(sampleStart * Rate));
  for (int i = 0; i < length; ++i) {
    double x = pcm[i];
    if (!std::isfinite(x)) x = 0;  // a broken sample must not poison the running averages
    // Two running averages split the sample: low_ follows slowly and body_ faster. Their
    // difference is the middle band, and what body_ misses is the high band.
    low_ += (x - low_) * 0.051;
    body_ += (x - body_) * 0.39;
    sums_[kLow] += low_ * low_;
    sums_[kBody] += (body_ - low_) * (body_ - low_);
    sums_[kHigh] += (x - body_) * (x - body_);
    if (++sampleCount_ < Frame) continue;
    // The time passed is the start of the frame just completed, which is the end of the one
    // before, where EndFrame looks for a peak. With first 0, i 440 gives 441 / 22050 - 0.02 = 0.
    EndFrame(static_cast<double>(first + i + 1) / Rate - 0.02);
  }
}

void RadioOnsets::EndFrame(double t) {
  std::array<double, 3> energy{}, flux{};
  for (int k = 0; k < 3; ++k) {
    energy[k] = std::sqrt(sums_[k] / Frame);
    flux[k] = std::max(0.0, energy[k] - lastEnergy_[k]);
  }
  // An onset is the previous frame's rise when it peaked there and cleared its band's floor.
  bool kick = lastFlux_[kLow] > flux[kLow] && lastFlux_[kLow] > std::max(0.0014, 0.22 * means_[kLow]);
  bool snare = lastFlux_[kHigh] > flux[kHigh] && lastFlux_[kHigh] > std::max(0.0018, 0.34 * means_[kHigh]);
  bool vocal = lastFlux_[kBody] > flux[kBody] && lastFlux_[kBody] > std::max(0.0026, 0.34 * means_[kBody]);

  // Remembers since when the body band has stayed above its usual level; one quieter frame starts
  // the count again.
  if (lastEnergy_[kBody] > std::max(0.01, 1.08 * means_[kBody])) {
    if (sustainSince_ < 0) sustainSince_ = t;
  } else {
    sustainSince_ = -1;
  }
  if (kick) TrackTempo(t);

  // Only the queueing depends on enabled_; the tempo, averages and sustain tracking go on, so
  // notes can resume at once when it is switched on again.
  if (t >= kSettleSeconds && enabled_ && (kick || snare || vocal)) {
    Onset onset;
    onset.frame = frameIndex_;
    onset.time = t;
    onset.peak = lastEnergy_[kBody];
    onset.floor = std::numeric_limits<double>::max();
    onset.bpm = bpm_;
    onset.kick = kick;
    onset.snare = snare;
    onset.vocal = vocal;
    onset.strong =
        (kick && lastEnergy_[kLow] > 1.42 * means_[kLow]) || (snare && lastEnergy_[kHigh] > 1.55 * means_[kHigh]);
    onset.sustain = sustainSince_ >= 0 && t - sustainSince_ > 0.34;
    if (pendingCount_ == kPendingCapacity) PlaceOldest();  // cannot happen at one onset per frame
    pending_[(pendingStart_ + pendingCount_) % kPendingCapacity] = onset;
    ++pendingCount_;
  }

  // This includes the onset just queued. Its peak covers the frame before it and the first three
  // from its own on; its floor is the lowest of the frames up to its placing, normally 20 of them.
  for (int n = 0; n < pendingCount_; ++n) {
    Onset& onset = pending_[(pendingStart_ + n) % kPendingCapacity];
    if (frameIndex_ - onset.frame <= 2) onset.peak = std::max(onset.peak, energy[kBody]);
    onset.floor = std::min(onset.floor, energy[kBody]);
  }
  while (pendingCount_ > 0 && frameIndex_ - pending_[pendingStart_].frame > Look - 1) PlaceOldest();

  ++frameIndex_;
  // The current frame becomes the last one only after all tests above, which need the two apart.
  for (int k = 0; k < 3; ++k) {
    means_[k] = 0.035 * energy[k] + 0.965 * means_[k];
    lastEnergy_[k] = energy[k];
    lastFlux_[k] = flux[k];
    sums_[k] = 0;
  }
  sampleCount_ = 0;
}

// Takes the median of up to 12 kick intervals as the beat. Gaps of 0.26 s or less are ignored
// without moving lastKick_, so a double hit does not split a beat; gaps of 1.1 s or more only move
// it. The others are doubled or halved into 0.34 to 0.8 s: 0.3 becomes 0.6, which alone gives 100
// BPM.
void RadioOnsets::TrackTempo(double t) {
  double interval = t - lastKick_;
  if (interval <= 0.26) return;
  if (interval < 1.1) {
    while (interval < 0.34) interval *= 2;
    while (interval > 0.8) interval /= 2;
    intervals_[intervalNext_] = interval;
    intervalNext_ = (intervalNext_ + 1) % static_cast<int>(intervals_.size());
    intervalCount_ = std::min(intervalCount_ + 1, static_cast<int>(intervals_.size()));
    std::array<double, 12> sorted{};
    std::copy_n(intervals_.begin(), intervalCount_, sorted.begin());
    std::sort(sorted.begin(), sorted.begin() + intervalCount_);
    bpm_ = 60.0 / sorted[intervalCount_ / 2];
  }
  lastKick_ = t;
  if (t >= kSettleSeconds && enabled_) Beats.push_back(t);
}

void RadioOnsets::PlaceOldest() {
  // Needs a non-empty queue; both callers' loops and the capacity test see to that.
  Onset onset = pending_[pendingStart_];
  pendingStart_ = (pendingStart_ + 1) % kPendingCapacity;
  --pendingCount_;
  Place(onset);
}

void RadioOnsets::Place(const Onset& onset) {
  // Since last_ moves only when a note is placed, dropped onsets do not push back the next one.
  if (onset.time < quietUntil_ || onset.time - last_ < kMinSpacing[difficulty_]) return;
  if (difficulty_ == 0 && !onset.kick && !onset.vocal) return;
  // Extreme looks ahead: with a peak of 0.04 the body band must not fall below 0.02 while the
  // onset waits. The other difficulties look back, at whether the band was already loud for over
  // 0.34 s.
  bool sustain =
      difficulty_ == 3 ? onset.vocal && onset.peak >= 0.01 && onset.floor >= SustainFloor * onset.peak : onset.sustain;
  Emit(onset.time, onset.kick, onset.snare, onset.vocal, onset.strong, onset.bpm, sustain);
}

void RadioOnsets::Emit(double time, bool kick, bool snare, bool vocal, bool strong, double bpm, bool sustain) {
  // Keeps 0.38 s clear on both sides of the swipe that ends a hold.
  for (double finish : finishAt_)
    if (std::abs(time - finish) <= kLookSeconds) return;
  if (TryChord(time, kick, strong)) return;

  std::string voice = kick ? "kick" : snare ? "snare" : "vocal";
  // A hold starts only when neither thumb is held, so at most one is held at a time and the other
  // can go on playing.
  int heldThumb = time < heldUntil_[0] ? 0 : time < heldUntil_[1] ? 1 : -1;
  bool hold = false;
  if (heldThumb < 0 && sustain) {
    hold = difficulty_ == 0 ? time - last_ > 0.44 && step_ % 4 == 2
                            : time - last_ > kSustainSpacing[difficulty_] && ((vocal && strong) || step_ % 3 == 1);
  }
  if (!hold && difficulty_ == 3 && TrySmallRepeat(time, voice, heldThumb)) return;

  int lane = ChooseLane(time, kick, vocal, heldThumb);
  // With no lane free the onset is dropped and the step stays where it was.
  if (lane < 0) return;
  std::string noteVoice = kick ? "kick" : vocal ? "vocal" : "percussion";
  if (hold) {
    AddHold(lane, time, strong, bpm, noteVoice);
    return;
  }
  std::string kind = "tap";
  int direction = 0;
  if ((snare || (vocal && strong)) && difficulty_ >= 1 && heldThumb < 0 && step_ % 4 == 3) {
    kind = "swipe";
    direction = strong ? 2 : lane == 0 ? 1 : lane == 3 ? -1 : 2;
    quietUntil_ = time + kLookSeconds;
  }
  Add(lane, time, kind, direction, 0, noteVoice);
  lastLane_ = lane;
  // Only a tap leaves a voice behind, so TrySmallRepeat cannot continue a swipe or a hold.
  if (kind == "tap")
    lastVoice_ = voice;
  else
    lastVoice_.reset();
  last_ = time;
  run_ = 1;
  Advance();
}

bool RadioOnsets::TryChord(double time, bool kick, bool strong) {
  // A chord sets step_ back to 0, so at least three further notes must come before the next.
  if (difficulty_ < 1 || !strong || time - last_ < kChordSpacing[difficulty_] || step_ < 3) return false;
  if (time <= heldUntil_[0] + kLookSeconds || time <= heldUntil_[1] + kLookSeconds) return false;
  int a = bar_ % 2;
  bool parallel = difficulty_ == 3 && (bar_ % 4 == 2 || bar_ % 4 == 3);
  // Both shapes use one lane of each thumb: first 0 gives lanes 0 and 3, or 0 and 2 when parallel.
  // If the bar's own pair has not rested, the other one is tried.
  auto pair = [&](int first) { return std::array<int, 2>{first, parallel ? first + 2 : 3 - first}; };
  auto free = [&](int lane) { return time - laneLast_[lane] >= kLaneRest; };
  auto lanes = pair(a);
  if (!free(lanes[0]) || !free(lanes[1])) lanes = pair(1 - a);
  if (!free(lanes[0]) || !free(lanes[1])) return false;
  ++bar_;
  std::string voice = kick ? "kick" : "vocal";
  Add(lanes[0], time, "tap", 0, 0, voice);
  Add(lanes[1], time, "tap", 0, 0, voice);
  step_ = 0;
  last_ = time;
  quietUntil_ = time + kChordSpacing[difficulty_];
  return true;
}

bool RadioOnsets::TrySmallRepeat(double time, const std::string& voice, int heldThumb) {
  // A tap sets run_ to 1 and each repeat adds 1, so at most three small notes follow it.
  if (lastLane_ < 0 || !lastVoice_ || *lastVoice_ != voice || run_ > 3) return false;
  int thumb = ThumbOf(lastLane_);
  if (thumb == heldThumb || time < heldUntil_[thumb] + kThumbRest) return false;
  double gap = time - laneLast_[lastLane_];
  // After a full-size note the gap must be at least 1.5 * 0.48 * 0.5 = 0.36 s, after a small one
  // 0.24 s. From 0.48 s on the lane has rested and ChooseLane decides.
  double shortest = std::max((laneSize_[lastLane_] + 0.5) * kLaneRest * 0.5, 0.2);
  if (gap < shortest || gap >= kLaneRest) return false;
  Add(lastLane_, time, "small", 0, 0, voice);
  last_ = time;
  ++run_;
  Advance();
  return true;
}

// Skips lanes that are held, not rested or just used, then scores the rest, favouring a change of
// thumb most. For a kick at bar 0, step 0, with last lane 1, thumb 1 last on lane 2 and all lanes
// long rested, lane 0 scores 14, lane 2 scores 17 and lane 3 wins with 29. Equal scores go to the
// lane earlier in the row. The result is -1 when no lane qualifies.
int RadioOnsets::ChooseLane(double time, bool kick, bool vocal, int heldThumb) const {
  const auto& row = kPatterns[bar_ % 6];
  int best = -1;
  int bestScore = std::numeric_limits<int>::min();
  for (int k = 0; k < 4; ++k) {
    int lane = row[(step_ + k) % 4];
    int thumb = ThumbOf(lane);
    if (thumb == heldThumb || time - laneLast_[lane] < kLaneRest || time - handLast_[thumb] < kThumbGap[difficulty_] ||
        time < heldUntil_[thumb] + kThumbRest || lane == lastLane_)
      continue;
    int score = -k;
    if (handLastLane_[thumb] >= 0 && handLastLane_[thumb] != lane) score += 10;
    if (lastLane_ >= 0 && ThumbOf(lastLane_) != thumb) score += 18;
    if (time - laneLast_[lane] < 0.85) score -= 8;
    if ((kick && (lane == 0 || lane == 3)) || (vocal && !kick && (lane == 1 || lane == 2))) score += 4;
    if (score > bestScore) {
      bestScore = score;
      best = lane;
    }
  }
  return best;
}

void RadioOnsets::AddHold(int lane, double time, bool strong, double bpm, const std::string& voice) {
  int thumb = ThumbOf(lane);
  double beat = 60.0 / bpm;
  double g = beat * kHoldBeats[difficulty_];
  // Lengths under 0.45 s are doubled: at 150 BPM easy gets 0.4 * 0.95 = 0.38, so 0.76 s.
  double duration = std::min(1.35, g < 0.45 ? 2 * g : g);
  if (difficulty_ == 3) {
    bool slide = holdTurn_ % 2 == 1;
    ++holdTurn_;
    if (slide) {
      // At 120 BPM the slide lasts 1.0 s and m is 0.5: it rests until 0.4, crosses by 0.5 and
      // stays there. Capping m leaves at least 0.15 s after the crossing.
      double length = std::min(1.6, std::max(0.8, 2 * beat));
      double m = std::min(std::max(0.3, beat), length - 0.15);
      double side = lane % 2 == 1 ? -1.0 : 1.0;  // towards the other lane of the thumb
      // The reference points into Ready, so the path must be filled in before another Add can move
      // the elements.
      NoteData& note = Add(lane, time, "slide", 0, length, voice);
      note.path_t = std::vector<double>{0, m - 0.1, m, length};
      note.path_x = std::vector<double>{0, 0, side, side};
      heldUntil_[thumb] = time + length;
      lastVoice_.reset();
      lastLane_ = lane;
      last_ = time;
      run_ = 1;
      Advance();
      return;
    }
  }
  heldUntil_[thumb] = time + duration;
  bool swipeEnd = difficulty_ >= 1 && strong && bar_ % 2 == 1;
  // Emit reads this to keep other notes away from the closing swipe.
  if (swipeEnd) finishAt_[thumb] = time + duration;
  Add(lane, time, swipeEnd ? "hold_swipe" : "hold", swipeEnd ? 2 : 0, duration, voice);
  lastLane_ = lane;
  lastVoice_.reset();
  last_ = time;
  run_ = 1;
  Advance();
}

void RadioOnsets::Advance() {
  ++step_;
  if (step_ % 8 == 0) ++bar_;
}

NoteData& RadioOnsets::Add(int lane, double time, const std::string& kind, int direction, double duration,
                           const std::string& voice) {
  NoteData note;
  note.id = serial_;
  note.event_id = serial_;
  ++serial_;
  note.lane = lane;
  note.time = time;
  note.kind = kind;
  note.direction = direction;
  // Notes without a duration get an end time of 0, not their own start time.
  note.end_time = duration > 0 ? time + duration : 0;
  note.voice = kind.starts_with("hold") ? "radio-sustain" : voice;
  Ready.push_back(std::move(note));
  int thumb = ThumbOf(lane);
  laneLast_[lane] = time;
  handLast_[thumb] = time;
  // A small note counts as half size, which shortens the gap TrySmallRepeat asks for next.
  laneSize_[lane] = kind == "small" ? 0.5 : 1;
  handLastLane_[thumb] = lane;
  return Ready.back();
}

}  // namespace tiko
