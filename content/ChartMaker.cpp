/*
 * Turns the onsets of a song into playable notes in one greedy run through time. Maker merges the
 * onsets inside the window into candidates, then offers those that the pacing, a long gap or a
 * chord mark lets through to chord, hold, swipe and tap attempts in turn. Fits judges an attempted
 * note against what Commit has recorded so far, and a placed note is not moved again. Since the
 * density reached can miss its target, MakeChart repeats the run with a corrected pacing rate. The
 * functions at the end measure a finished chart and list where it misses its level's mix.
 */
#include "content/ChartMaker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "content/SeededRandom.h"
#include "core/chart/ChartAudit.h"

namespace tiko::content {
namespace {

constexpr double kMargin = 0.002;    // keeps every limit clear of rounding
constexpr double kSwipeRest = 0.38;  // both thumbs rest after a swipe
// Two full cards on one lane start at least (1 + 1) * 0.24 + 0.002 = 0.482 s apart, a small and a
// full one 0.362 s, two small ones 0.242 s.
constexpr double kCardRoom = 0.24;   // per unit of card size on one lane

}  // namespace

const std::array<ChartLevel, 4>& ChartLevels() {
  // Each row asks more than the one above: more notes, shorter gaps, more kinds and chords. The
  // thumb gaps and chord rests are the audit's own, so a chart never asks more of a thumb than the
  // installer accepts; the rates sit inside the audit's arcade density bands, extreme 18 % above
  // hard.
  static const std::array<ChartLevel, 4> levels = {{
      {"easy", 1.45, ChartAudit::ThumbGap("easy"), 3, ChartAudit::ChordRest("easy"), false, 0.0, 0, false},
      {"normal", 2.3, ChartAudit::ThumbGap("normal"), 2, ChartAudit::ChordRest("normal"), true, 0.0, 8, false},
      {"hard", 2.9, ChartAudit::ThumbGap("hard"), 1, ChartAudit::ChordRest("hard"), true, 0.4, 4, false},
      {"extreme", 3.42, ChartAudit::ThumbGap("extreme"), 1, ChartAudit::ChordRest("extreme"), true, 0.55, 2, true},
  }};
  return levels;
}

int LevelIndex(const std::string& difficulty) {
  const auto& levels = ChartLevels();
  for (std::size_t k = 0; k < levels.size(); ++k)
    if (difficulty == levels[k].key) return static_cast<int>(k);
  // Falling back to row 0 keeps the result a valid index, so callers use it on the table
  // unchecked.
  return 0;
}

// Walks from the hardest level down to the asked one, because each level's steps depend on those
// of the level above it in difficulty. With a sixteenth of 0.125 s, a floor of 0.3 s is 2.4 steps
// and rounds up to 3; if the harder level already takes 3, the result is 4. The 1e-6 keeps a floor
// lying exactly on the grid from rounding up a step.
int ThumbGapSteps(int level, double sixteenth) {
  const auto& levels = ChartLevels();
  int steps = 1;
  for (int k = static_cast<int>(levels.size()) - 1; k >= level; --k) {
    const double floor = levels[static_cast<std::size_t>(k)].thumbGap;
    steps = std::max(steps + 1, static_cast<int>(std::ceil(floor / sixteenth - 1e-6)));
  }
  return steps;
}

namespace {

// One moment at which something sounds, with the parts that strike there merged. The flags and the
// word decide thumb, voice and kind of the note placed on it.
struct Candidate {
  double time = 0;  // song time
  // Counted from 1 in time order over the kept candidates; both notes of a chord carry the same
  // number.
  int event = 0;
  bool kick = false;
  bool snare = false;
  bool hat = false;
  bool downbeat = false;
  bool chorusStart = false;
  bool chord = false;  // the level puts a chord here
  int word = -1;       // index of the word starting here
};

bool HoldLike(const std::string& kind) { return kind == "hold" || kind == "hold_swipe" || kind == "slide"; }
double Size(const std::string& kind) { return kind == "small" ? 0.5 : 1.0; }
double EndOf(const NoteData& n) { return HoldLike(*n.kind) ? n.end_time : n.time; }
// When a swipe is made: both thumbs rest after it.
std::optional<double> MomentOf(const NoteData& n) {
  if (*n.kind == "swipe") return n.time;
  if (*n.kind == "hold_swipe") return n.end_time;
  return std::nullopt;
}

// One run for one chart. The placement state is never reset, so each pass needs a new Maker, and
// facts and request are held by reference and must outlive it.
class Maker {
 public:
  // The initialisers build on each other (level_, then sixteenth_, then both gaps), so the fields
  // must stay declared in this order. With fewer than two beats the grid falls back to 0.125 s.
  // The seed leaves out the rate, so a repeated pass draws the same random sequence.
  Maker(const SongFacts& facts, const ChartRequest& request, double rate)
      : facts_(facts),
        request_(request),
        level_(ChartLevels()[static_cast<std::size_t>(LevelIndex(request.difficulty))]),
        rate_(rate),
        sixteenth_(facts.beats.size() > 1 ? (facts.beats[1] - facts.beats[0]) / 4 : 0.125),
        thumbGap_(ThumbGapSteps(LevelIndex(request.difficulty), sixteenth_) * sixteenth_ - 2 * kMargin),
        onsetGap_(level_.onsetSteps * sixteenth_),
        random_(request.songId + ":" + request.difficulty + (request.full ? ":full" : ":arcade")) {}

  ChartData Make() {
    Collect();
    Place();
    ChartData chart = Frame();
    chart.notes = std::move(notes_);
    return chart;
  }

 private:
  double ws() const { return request_.windowStart; }
  double duration() const { return request_.windowDuration; }
  // Both limits are compared with chart times. The full-song ones are taken from the facts as they
  // are, which relies on a full chart's window starting at 0.
  double FirstAllowed() const { return request_.full ? facts_.musicalStart : 0.8 + kMargin; }
  double LastAllowed() const { return request_.full ? facts_.musicalEnd : duration() - 0.35; }

  // Gathers every onset that may carry a note, in time order. Place, Commit and the chord
  // lookahead all depend on that order.
  void Collect() {
    std::map<long long, Candidate> byTime;  // keyed by microseconds, so equal onsets merge
    auto add = [&](double source, auto mark) {
      const double t = source - ws();
      // The tolerance keeps an onset lying exactly on a limit from being lost to rounding in the
      // subtraction.
      if (t < FirstAllowed() - 1e-9 || t > LastAllowed() + 1e-9) return;
      Candidate& c = byTime[std::llround(t * 1e6)];
      c.time = t;
      mark(c);
    };
    for (double k : facts_.kicks) add(k, [](Candidate& c) { c.kick = true; });
    for (double s : facts_.snares) add(s, [](Candidate& c) { c.snare = true; });
    for (double h : facts_.hats) add(h, [](Candidate& c) { c.hat = true; });
    for (double d : facts_.downbeats) add(d, [](Candidate& c) { c.downbeat = true; });
    for (const auto& section : facts_.sections)
      if (section.energy >= 0.72f) add(section.start, [](Candidate& c) { c.chorusStart = true; });
    for (double d : ChordDownbeats()) add(d, [](Candidate& c) { c.chord = true; });
    for (std::size_t w = 0; w < facts_.words.size(); ++w)
      add(facts_.words[w].start, [&](Candidate& c) { c.word = static_cast<int>(w); });
    int event = 1;
    for (auto& [key, c] : byTime) {
      if (!c.kick && !c.snare && !c.hat && c.word < 0) continue;  // a downbeat alone plays nothing
      c.event = event++;
      candidates_.push_back(c);
      // Only chord marks on a kept candidate are listed, so fill notes do not leave room for a
      // chord that cannot come. The map's order leaves the list sorted, as the binary search in
      // LeavesRoomForChord needs.
      if (c.chord) chordTimes_.push_back(c.time);
    }
  }

  // Downbeats inside the choruses that carry a chord: the chorus start and every few bars after.
  std::vector<double> ChordDownbeats() const {
    std::vector<double> out;
    // Also guards the modulo below against a zero divisor.
    if (level_.chordBars <= 0) return out;
    for (const auto& section : facts_.sections) {
      if (section.energy < 0.72f) continue;
      // The counter restarts in each chorus and moves only on downbeats inside it, since the range
      // tests come first in the condition. With chordBars 4, bars 0, 4 and 8 of the chorus are
      // taken.
      int bar = 0;
      for (double d : facts_.downbeats)
        if (d >= section.start - 1e-9 && d < section.end - 1e-9 && bar++ % level_.chordBars == 0) out.push_back(d);
    }
    return out;
  }

  // --- Room rules -----------------------------------------------------------------------------
  bool Fits(const NoteData& n, bool chord) const {
    // Tests a note against everything committed without changing any state, so a caller can try
    // other lanes or kinds after a refusal.
    const std::string& kind = *n.kind;
    const int thumb = n.lane / 2;
    if (n.time - laneLast_[n.lane] < (Size(kind) + laneSize_[n.lane]) * kCardRoom + kMargin) return false;
    if (n.time < thumbBusy_[thumb] + kMargin) return false;
    if (n.time < restUntil_ + kMargin) return false;
    // A chord skips the onset gap because its own rest, counted from the latest note end, takes
    // its place on the next line.
    if (!chord && n.time - lastOnset_ < onsetGap_ - kMargin) return false;
    if (chord && n.time - lastEnd_ < level_.chordRest + kMargin) return false;
    if (!chord && !LeavesRoomForChord(n)) return false;
    for (double s : moments_)
      if (n.time > s - kMargin - 1e-6 && n.time < s + kSwipeRest + kMargin) return false;
    const double end = EndOf(n);
    // A sustained note may not run across a swipe already placed, since a swipe needs both thumbs
    // free.
    if (HoldLike(kind)) {
      if (end > duration() - 0.05 || end > LastAllowed() + 0.3) return false;
      for (double s : moments_)
        if (n.time < s + kMargin && end > s - kMargin) return false;
    }
    // The same rule from the other side: this note's own swipe may not fall inside a hold already
    // placed. Both tests are needed because a hold_swipe swipes at its end, later than notes that
    // start after it.
    if (auto moment = MomentOf(n)) {
      for (const auto& [start, stop] : holds_)
        if (start < *moment + kMargin && stop > *moment - kMargin) return false;
    }
    return true;
  }

  // Until when a note keeps its thumb: what its kind needs, and never less than the level's gap.
  double BusyUntil(const NoteData& n) const {
    return std::max(ChartAudit::OccupiedUntil(n, thumbGap_), n.time + thumbGap_);
  }

  // A lane's last card leaves room for a full-size card at t.
  bool LaneFree(int lane, double t, int changedLane, const NoteData& n) const {
    // Treats n as if it were already committed on its lane; the other lanes keep their recorded
    // card.
    const double last = lane == changedLane ? n.time : laneLast_[static_cast<std::size_t>(lane)];
    const double size = lane == changedLane ? Size(*n.kind) : laneSize_[static_cast<std::size_t>(lane)];
    return t - last >= (1 + size) * kCardRoom + kMargin;
  }

  // A note before the level's next chord must leave the chord its rest, both thumbs and one of
  // the two lane pairs; a fill note that would not is left out.
  bool LeavesRoomForChord(const NoteData& n) const {
    // Searches strictly after the note, so a single note placed where a chord did not fit looks
    // ahead to the following chord, not to its own moment.
    const auto next = std::upper_bound(chordTimes_.begin(), chordTimes_.end(), n.time + 1e-6);
    if (next == chordTimes_.end()) return true;
    const double t = *next;
    if (EndOf(n) > t - level_.chordRest - kMargin || BusyUntil(n) > t - kMargin) return false;
    if (auto moment = MomentOf(n); moment && t < *moment + kSwipeRest + kMargin) return false;
    // TryChord uses only the pairs 0 and 3 or 1 and 2, so one free lane from each pair would not
    // be enough.
    const bool outer = LaneFree(0, t, n.lane, n) && LaneFree(3, t, n.lane, n);
    const bool inner = LaneFree(1, t, n.lane, n) && LaneFree(2, t, n.lane, n);
    return outer || inner;
  }

  // The single place where the placement state changes. Callers must have passed Fits first, and
  // notes must arrive in time order, because the last onset and last card are simply overwritten.
  void Commit(NoteData n) {
    const std::string& kind = *n.kind;
    const int thumb = n.lane / 2;
    lastOnset_ = n.time;
    laneLast_[n.lane] = n.time;
    laneSize_[n.lane] = Size(kind);
    thumbBusy_[thumb] = BusyUntil(n);
    lastEnd_ = std::max(lastEnd_, EndOf(n));
    covered_ = std::max(covered_, EndOf(n));
    if (auto moment = MomentOf(n)) moments_.push_back(*moment);
    if (HoldLike(kind)) {
      holds_.push_back({n.time, n.end_time});
      // Counts held chord notes too, so a held chord adds two towards the hold target; holdTurns_
      // leaves them out to keep the rotation of kinds even.
      ++holdLikes_;
    }
    if (kind == "swipe") ++swipes_;
    n.id = static_cast<int>(notes_.size()) + 1;
    // The move comes last because kind refers to a string inside n.
    notes_.push_back(std::move(n));
  }

  // --- Choosing ----------------------------------------------------------------------------------
  NoteData Note(const Candidate& c, int lane, const std::string& kind, const char* voice) const {
    NoteData n;
    n.lane = lane;
    n.event_id = c.event;
    n.time = c.time;
    n.kind = kind;
    n.voice = voice;
    return n;
  }

  static const char* VoiceOf(const Candidate& c) {
    if (c.word >= 0) return "vocal";
    if (c.kick) return "kick";
    if (c.snare) return "snare";
    return "percussion";
  }

  int PreferredThumb(const Candidate& c) const {
    // Neighbouring words change thumbs by the parity of their index, whatever was played in
    // between.
    if (c.word >= 0) return c.word % 2;
    if (c.kick) return 0;
    if (c.snare) return 1;
    // Hats alone go to the thumb that did not play the last single note.
    return 1 - lastThumb_;
  }

  // Lanes to try: the preferred thumb first, alternating its two lanes.
  std::array<int, 4> LaneOrder(int thumb) const {
    // Thumb t owns lanes 2t and 2t + 1, and ^ 1 switches between them. For thumb 1 with neither
    // flip set the order is 2, 3, 0, 1; once flip_[1] is set it is 3, 2, 0, 1.
    const int first = 2 * thumb + (flip_[thumb] ? 1 : 0);
    const int other = 2 * (1 - thumb) + (flip_[1 - thumb] ? 1 : 0);
    return {first, first ^ 1, other, other ^ 1};
  }

  double Progress(double t) const {
    // At least one second, so a very short or empty playable range cannot divide by zero.
    const double span = std::max(1.0, LastAllowed() - FirstAllowed());
    return std::clamp((t - FirstAllowed()) / span, 0.0, 1.0);
  }

  // The full-song target sits in the middle of the 18 to 30 sustained notes that CheckChart
  // accepts.
  int HoldTarget() const { return request_.full ? 24 : 14; }
  int SwipeTarget() const { return static_cast<int>(duration() / 7.0); }

  // Beats of the song as a hold length, kept between half a second and 1.2 s.
  double BeatLength(int beats) const { return std::clamp(beats * 4 * sixteenth_, 0.5, 1.2); }

  // A hold-like note on a lane: which kind it becomes and how long it lasts.
  bool TryHold(const Candidate& c, int lane) {
    double length = 0;
    if (c.word >= 0) {
      const WordFact& word = facts_.words[static_cast<std::size_t>(c.word)];
      length = std::min(word.end - word.start, 1.6);
    }
    // Covers candidates without a word as well as short words. At a sixteenth of 0.125 s two beats
    // give 1.0 s.
    if (length < 0.45) length = BeatLength(2);
    // The kinds rotate hold, slide, hold, hold_swipe; a level without slides plays a plain hold in
    // the second place.
    const int turn = holdTurns_ % 4;
    std::string kind = "hold";
    if (turn == 1 && level_.slides)
      kind = "slide";
    else if (turn == 3)
      kind = "hold_swipe";
    // The path below has a point at 0.45 s before its end point, so the slide must last longer
    // than that for its times to rise.
    if (kind == "slide") length = std::max(length, 0.7);
    NoteData n = Note(c, lane, kind, c.word >= 0 ? "vocal" : VoiceOf(c));
    n.end_time = c.time + length;
    if (kind == "slide") {
      // Even lanes step up and odd lanes step down, so counted in lanes the path stays within the
      // pair of one thumb: 0 to 1, 1 to 0, 2 to 3, 3 to 2.
      const double step = lane % 2 == 0 ? 1.0 : -1.0;
      n.path_t = std::vector<double>{0.0, 0.25, 0.45, length};
      n.path_x = std::vector<double>{0.0, 0.0, step, step};
    } else if (kind == "hold_swipe") {
      n.direction = lane == 0 ? 1 : lane == 3 ? -1 : 2;
    }
    if (!Fits(n, false)) return false;
    Commit(std::move(n));
    // Advances only after a placement, so a refused kind is tried again at the next chance.
    ++holdTurns_;
    return true;
  }

  bool TrySwipe(const Candidate& c, int lane) {
    NoteData n = Note(c, lane, "swipe", VoiceOf(c));
    // Every third swipe takes direction 2 or -2 in alternation: the third gets 2, the sixth -2,
    // the ninth 2. The others follow the lane.
    if (swipes_ % 3 == 2)
      n.direction = swipes_ % 2 == 0 ? 2 : -2;
    else
      n.direction = lane % 2 == 0 ? 1 : -1;
    if (!Fits(n, false)) return false;
    Commit(std::move(n));
    return true;
  }

  // A symmetric pair on lanes 0 and 3 or 1 and 2, alternating; held through the crash at a chorus
  // start where the level holds chords.
  bool TryChord(const Candidate& c) {
    const bool held = level_.holdChords && c.chorusStart;
    for (int turn = 0; turn < 2; ++turn) {
      // Even turns take lanes 0 and 3, odd ones lanes 1 and 2. The second round tries the other
      // pair, after both the held and the tapped form have failed on the first.
      const int outer = (chords_ + turn) % 2;
      for (bool hold : {held, false}) {
        NoteData a = Note(c, outer, hold ? "hold" : "tap", VoiceOf(c));
        if (hold) a.end_time = c.time + BeatLength(2);
        NoteData b = a;
        b.lane = 3 - outer;
        // Both notes are tested before either is committed; once a stood in the record, b would
        // fail the rest counted from the latest note end.
        if (!Fits(a, true) || !Fits(b, true)) continue;
        Commit(std::move(a));
        Commit(std::move(b));
        // Counted from the end of the chord, so a held chord also delays what follows it.
        restUntil_ = lastEnd_ + level_.chordRest;
        ++chords_;
        return true;
      }
    }
    return false;
  }

  bool TryTap(const Candidate& c, int lane, bool small) {
    NoteData n = Note(c, lane, small ? "small" : "tap", VoiceOf(c));
    if (!Fits(n, false)) return false;
    Commit(std::move(n));
    return true;
  }

  // Tries the richest note first and falls back step by step: a chord, then on each lane a hold, a
  // swipe and a tap. A chord candidate that finds no room can still become a single note.
  bool TryAt(const Candidate& c) {
    const double p = Progress(c.time);
    const bool holdDue = holdLikes_ < HoldTarget() * p + 1;
    const bool swipeDue = swipes_ < SwipeTarget() * p + 1;
    if (c.chord && TryChord(c)) return true;
    const int thumb = PreferredThumb(c);
    for (int lane : LaneOrder(thumb)) {
      bool placed = false;
      const bool heldWord = c.word >= 0 && facts_.words[static_cast<std::size_t>(c.word)].end -
                                                   facts_.words[static_cast<std::size_t>(c.word)].start >=
                                               0.45;
      // Holds follow a line over the song, and the candidates allowed widen as they fall behind.
      // Halfway through a full song the line is at 12: a held word may become a hold while there
      // are fewer than 13, a downbeat below 12, and a plain kick or snare only below 11.
      const bool behind = holdLikes_ < HoldTarget() * p - 1;
      if (holdDue && (heldWord || (c.downbeat && holdLikes_ < HoldTarget() * p) || (behind && (c.kick || c.snare))))
        placed = TryHold(c, lane);
      if (!placed && swipeDue && c.snare && c.word < 0) placed = TrySwipe(c, lane);
      // The draw happens only for hats alone and once per lane tried, so a changed room rule also
      // shifts the later random choices.
      const bool small = !c.kick && !c.snare && c.word < 0 && random_.Unit() < level_.smallShare;
      if (!placed) placed = TryTap(c, lane, small);
      if (placed) {
        // Only single notes switch the lane order; a chord has returned before this.
        flip_[lane / 2] = !flip_[lane / 2];
        lastThumb_ = lane / 2;
        return true;
      }
    }
    return false;
  }

  void Place() {
    if (candidates_.empty()) return;
    const double t0 = candidates_.front().time;
    for (const Candidate& c : candidates_) {
      // The first candidate and one more than 1.4 s after the last sounding note are tried
      // whatever the pacing says.
      const bool forced = notes_.empty() || c.time - covered_ > 1.4;
      // At a rate of 2.9, ten seconds after the first candidate, a note is due while fewer than 30
      // are placed. A chord counts as two, so the fill after it thins out by itself.
      const bool onLine = static_cast<double>(notes_.size()) < rate_ * (c.time - t0) + 1;
      if (!forced && !onLine && !c.chord) continue;
      TryAt(c);
    }
  }

  // --- Measured facts in the chart's own time ---------------------------------------------
  std::vector<double> Shifted(const std::vector<double>& times) const {
    std::vector<double> out;
    for (double t : times)
      if (t - ws() >= 0 && t - ws() <= duration()) out.push_back(t - ws());
    return out;
  }

  // Fills in everything but the notes. Times are moved by the window start, and what lies outside
  // the window is cut off or left out.
  ChartData Frame() const {
    ChartData chart;
    chart.song_id = request_.songId;
    chart.title = request_.title;
    chart.difficulty = request_.difficulty;
    chart.chart_revision = request_.revision;
    chart.source_sha256 = request_.recordingId;
    chart.duration = duration();
    chart.source_start = ws();
    chart.source_duration = facts_.duration;
    chart.musical_start = std::max(0.0, facts_.musicalStart - ws());
    chart.musical_end = std::min(duration(), facts_.musicalEnd - ws());
    std::vector<SongSection> sections;
    for (const auto& s : facts_.sections) {
      const double start = std::max(0.0, s.start - ws());
      const double end = std::min(duration(), s.end - ws());
      // Drops sections outside the window, whose length comes out negative, together with slivers
      // at its edges.
      if (end - start < 0.5) continue;
      sections.push_back({s.title, start, end, s.energy});
    }
    chart.sections = std::move(sections);
    chart.beat_times = Shifted(facts_.beats);
    chart.kick_times = Shifted(facts_.kicks);
    chart.vocal_source_sha256 = request_.recordingId;
    std::vector<VocalWord> words;
    std::vector<double> attacks;
    for (const auto& w : facts_.words) {
      // Words must lie wholly inside the window. Each kept word adds one entry to both lists, so
      // they stay parallel.
      if (w.start - ws() < 0 || w.end - ws() > duration()) continue;
      words.push_back({w.start - ws(), w.end - ws(), w.end - w.start, 1.0});
      attacks.push_back(w.start - ws());
    }
    chart.vocal_words = std::move(words);
    chart.vocal_attacks = std::move(attacks);
    auto spans = [&](const std::vector<SpanFact>& list) {
      std::vector<MusicalSpan> out;
      for (const auto& s : list)
        if (s.start - ws() >= 0 && s.end - ws() <= duration()) out.push_back({s.start - ws(), s.end - ws()});
      return out;
    };
    chart.vocal_phrases = spans(facts_.phrases);
    chart.phrase_breaths = spans(facts_.breaths);
    chart.instrument_attacks = Shifted(facts_.instrumentAttacks);
    return chart;
  }

  const SongFacts& facts_;
  const ChartRequest& request_;
  // Refers into the static table of ChartLevels, which outlives every Maker.
  const ChartLevel& level_;
  double rate_;       // notes per second the pacing follows
  double sixteenth_;  // the song's grid step
  double thumbGap_;   // the level's gap on this grid
  double onsetGap_;   // between any two notes
  SeededRandom random_;
  std::vector<Candidate> candidates_;
  std::vector<double> chordTimes_;
  std::vector<NoteData> notes_;
  // Far enough before time 0 that the first note on a lane never waits.
  std::array<double, 4> laneLast_{-100, -100, -100, -100};
  std::array<double, 4> laneSize_{1, 1, 1, 1};
  std::array<double, 2> thumbBusy_{-100, -100};
  std::array<bool, 2> flip_{false, false};
  std::vector<double> moments_;
  std::vector<std::pair<double, double>> holds_;
  double restUntil_ = -100;
  double lastOnset_ = -100;
  double lastEnd_ = -100;
  // End of the latest note, from which Place measures silence.
  double covered_ = 0;
  int lastThumb_ = 1;
  int holdLikes_ = 0;
  int holdTurns_ = 0;  // single hold-like notes, whose count turns their kinds
  int swipes_ = 0;
  int chords_ = 0;
};

}  // namespace

ChartData MakeChart(const SongFacts& facts, const ChartRequest& request) {
  // Notes the pacing cannot place fall short of its line; a second or third pass aims higher by
  // what the first one missed, so every level lands on its rate.
  const double target = ChartLevels()[static_cast<std::size_t>(LevelIndex(request.difficulty))].rate;
  double rate = target;
  ChartData chart;
  for (int pass = 0; pass < 3; ++pass) {
    chart = Maker(facts, request, rate).Make();
    const double density = NotesPerSecond(chart);
    // Stops within 0.01 notes per second of the target; an empty chart stops too, before its
    // density could become a divisor.
    if (density <= 0 || std::abs(density - target) < 0.01) break;
    // Works both ways: a target of 2.9 that reached 2.7 gives a next rate of about 3.11, and a
    // chart that is too dense lowers it.
    rate *= target / density;
  }
  return chart;
}

double NotesPerSecond(const ChartData& chart) {
  return chart.duration > 0 ? static_cast<double>(chart.notes->size()) / chart.duration : 0.0;
}

// Compares onsets only, so the length of a hold does not count. Notes must be in time order; if no
// thumb plays twice the result stays at 1e9.
double ShortestThumbGap(const ChartData& chart) {
  std::array<double, 2> last{-1e9, -1e9};
  double shortest = 1e9;
  for (const auto& n : *chart.notes) {
    double& previous = last[static_cast<std::size_t>(n.lane / 2)];
    shortest = std::min(shortest, n.time - previous);
    previous = n.time;
  }
  return shortest;
}

int ChordCount(const ChartData& chart) {
  int chords = 0;
  for (std::size_t k = 0; k < chart.notes->size();) {
    const std::size_t end = ChartAudit::ChordGroupEnd(*chart.notes, k);
    if (end - k >= 2) ++chords;
    k = end;
  }
  return chords;
}

// Collects every problem instead of stopping at the first. The density is judged only for an
// arcade cut, within 3 %: for hard that is 2.813 to 2.987 notes per second.
std::vector<std::string> CheckChart(const ChartData& chart, bool arcadeCut) {
  std::vector<std::string> problems;
  const std::string name = std::string(TextOf(chart.song_id)) + " " + std::string(TextOf(chart.difficulty)) + " " +
                           std::string(TextOf(chart.chart_revision));
  const ChartLevel& level = ChartLevels()[static_cast<std::size_t>(LevelIndex(std::string(TextOf(chart.difficulty))))];
  const auto& notes = *chart.notes;
  std::set<std::string> kinds;
  int holdLikes = 0;
  for (const auto& n : notes) {
    kinds.insert(*n.kind);
    if (HoldLike(*n.kind)) ++holdLikes;
  }
  std::vector<std::string> wanted = {"tap", "hold", "hold_swipe", "swipe"};
  if (level.slides) wanted.push_back("slide");
  if (level.smallShare > 0) wanted.push_back("small");
  for (const auto& kind : wanted)
    if (!kinds.contains(kind)) problems.push_back(name + ": no note of kind " + kind);
  if (chart.FullSong() && (holdLikes < 18 || holdLikes > 30))
    problems.push_back(name + ": " + std::to_string(holdLikes) + " sustained notes");
  if (level.chordBars > 0 && ChordCount(chart) == 0) problems.push_back(name + ": no chord");
  if (arcadeCut) {
    const double density = NotesPerSecond(chart);
    const double low = level.rate * 0.97, high = level.rate * 1.03;
    if (density < low || density > high) problems.push_back(name + ": density " + std::to_string(density));
  }
  return problems;
}

}  // namespace tiko::content
