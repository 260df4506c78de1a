/*
 * Checks a chart against the rules for playable note patterns and returns the objections as texts,
 * an empty list meaning none. The session's own check runs first, and if it rejects the chart its
 * message is returned alone, because the later rules rely on what it has established. After that,
 * the chart's class decides which rule groups run. They append to one shared list without stopping
 * each other, so the texts follow the order of the calls. The chord and swipe rules share a
 * timeline of note ends, which narrows their search to nearby notes.
 */
#include "core/chart/ChartAudit.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/Errors.h"
#include "base/NumberFormat.h"
#include "core/session/RhythmSession.h"

namespace tiko {

namespace {

// Differences of decimal times fall slightly off in binary: 0.3 - 0.2 comes out just under 0.1.
// This slack keeps a note exactly on a limit from failing.
constexpr double kEps = 1e-6;

using Errors = std::vector<std::string>;

// Numbers in the texts: the general format, or exactly three decimals.
std::string Plain(double value) { return NumberFormat::Invariant().Format(value); }
std::string Fixed3(double value) { return NumberFormat::Invariant().Format(value, "0.000"); }

bool StartsWith(const std::optional<std::string>& text, std::string_view prefix) noexcept {
  return TextOf(text).starts_with(prefix);
}

bool IsAny(std::string_view value, std::initializer_list<std::string_view> options) noexcept {
  return std::find(options.begin(), options.end(), value) != options.end();
}

// What kind of chart the rules see, worked out once.
struct ChartClass {
  // These are views and not copies, so the chart must outlive this object.
  std::string_view revision;
  std::string_view difficulty;
  bool full = false;
  bool arcade = false;
  bool vocalBound = false;
  bool strict = false;

  explicit ChartClass(const ChartData& chart)
      : revision(TextOf(chart.chart_revision)), difficulty(TextOf(chart.difficulty)) {
    full = chart.FullSong();
    // A positive source duration alone makes a chart arcade, whatever its revision says, but only
    // after the full-song test has failed.
    arcade = !full && (chart.source_duration > 0 || revision.starts_with("arcade-"));
    vocalBound =
        revision.starts_with("full-vocal-") || revision.starts_with("arcade-vocal-") || ChartAudit::StemChart(chart);
    strict = full || arcade;
  }
};

// The walk over the music that finds stretches without notes. Returns the covered time after the
// last note.
double WalkGaps(const std::vector<NoteData>& notes, double covered, double limit, const std::string& gapText,
                Errors& errors) {
  for (const NoteData& note : notes) {
    // The gap runs from the end of the covered time to the next head. With a limit of 2.4, a hold
    // from 5.0 to 8.0 allows the next note up to 10.4.
    if (note.time - covered > limit) errors.push_back(gapText + Plain(covered));
    // The maximum matters when a short note lies inside a longer hold: its earlier end must not
    // shorten the time already covered.
    covered = std::max(covered, ChartAudit::NoteEnd(note));
  }
  return covered;
}

void FullWindowRules(const ChartData& chart, const ChartClass& c, Errors& errors) {
  const auto& notes = *chart.notes;
  // The conditions are written as a negated "all hold", so a NaN, which fails every comparison, is
  // reported and not let through.
  if (!(chart.source_start == 0 && std::fabs(chart.source_duration - chart.duration) <= 0.001 && chart.duration >= 20 &&
        chart.duration <= 900))
    errors.push_back("Invalid full recording window.");
  if (!(!notes.empty() && chart.musical_start >= 0 && chart.musical_start < chart.musical_end &&
        chart.musical_end <= chart.duration))
    errors.push_back("Invalid measured musical span.");
  // Vocal charts follow the singing and may leave long pauses, so the gap and finale rules do not
  // apply to them.
  if (c.vocalBound) return;
  const double limit = 2.400001;
  const double covered = WalkGaps(notes, chart.musical_start, limit, "Empty full-song musical gap at ", errors);
  // The last stretch has no following note to trigger the walk, so it is measured here.
  if (chart.musical_end - covered > limit) errors.push_back("Missing full-song finale.");
}

void ArcadeWindowRules(const ChartData& chart, const ChartClass& c, Errors& errors) {
  const auto& notes = *chart.notes;
  const double start = chart.source_start;
  const double source = chart.source_duration;
  if (!(std::isfinite(start) && std::isfinite(source) && start >= 0 && source > 0 && chart.duration >= 120 &&
        chart.duration <= 140.001 && start + chart.duration <= source + 0.001))
    errors.push_back("Invalid arcade source window.");
  // The empty test must come first, since front() on an empty list is undefined. A vocal chart has
  // no latest opening, while others must start by 1.8 seconds.
  if (notes.empty() || notes.front().time < 0.799999 || (!c.vocalBound && notes.front().time > 1.800001))
    errors.push_back("Arcade opening must have at least 0.8 seconds of lead.");
  if (c.vocalBound) return;
  // Easy charts may pause for 2.4 seconds, the others for 2.0, each with a tiny slack for
  // rounding.
  const double limit = c.difficulty == "easy" ? 2.400001 : 2.000001;
  const double covered = WalkGaps(notes, 0.0, limit, "Empty musical gap at ", errors);
  if (chart.duration - covered > limit) errors.push_back("Empty musical finale.");
  // Notes per second over the whole chart: 180 notes in 120 seconds give 1.5, which fits easy (1.3
  // to 1.6) but is too thin for normal (2.0 to 2.6).
  const double density = static_cast<double>(notes.size()) / chart.duration;
  double low = 2.8, high = 3.5;
  if (c.difficulty == "easy") {
    low = 1.3;
    high = 1.6;
  } else if (c.difficulty == "normal") {
    low = 2.0;
    high = 2.6;
  }
  if (!(density >= low && density <= high))
    errors.push_back("Arcade density outside difficulty range: " + Plain(density));
}

void SustainAndKickRules(const ChartData& chart, const ChartClass& c, Errors& errors) {
  const auto& notes = *chart.notes;
  const auto holds =
      std::count_if(notes.begin(), notes.end(), [](const NoteData& note) { return RhythmSession::IsHold(note.kind); });
  const long low = c.full ? 18 : 12;
  const long high = c.full ? 30 : 18;
  if (holds < low || holds > high) errors.push_back("Choreography requires 12 to 18 measured sustains.");
  // Returning here keeps the loop below from reading through an absent list.
  if (!chart.kick_times || chart.kick_times->empty()) {
    errors.push_back("Measured kick track missing.");
    return;
  }
  double previous = -1;
  for (const double kick : *chart.kick_times) {
    // Equal neighbouring times pass; only a step backwards is an error.
    if (!std::isfinite(kick) || kick < 0 || kick < previous || kick > chart.duration)
      errors.push_back("Invalid measured kick time.");
    previous = kick;
  }
}

// Direction 2 is accepted in every lane. Otherwise only the outer lanes qualify, lane 0 with
// direction 1 and lane 3 with direction -1, so lanes 1 and 2 always need direction 2.
bool ComfortableHoldFinish(const NoteData& note) noexcept {
  return note.direction == 2 || (note.lane == 0 && note.direction == 1) || (note.lane == 3 && note.direction == -1);
}

// One pass over the notes: card spacing, small cards, slides, hold-swipe finishes and thumb
// occupancy. The session has checked every lane to be 0..3 before this runs.
template <class SlideCheck>
void NoteRules(const ChartData& chart, const ChartClass& c, Errors& errors, SlideCheck validateSlide) {
  const bool spacing = c.strict || IsAny(c.revision, {"musical-6", "musical-7", "musical-8"});
  const bool holdFinish = c.strict || c.revision == "musical-8";
  const bool smallAllowed = c.difficulty == "hard" || c.difficulty == "extreme";
  const double gap = ChartAudit::ThumbGap(c.difficulty);
  // Starting far in the past lets the first note of each lane and thumb pass without a special
  // case.
  std::array<double, 4> lastTime{-100, -100, -100, -100};
  std::array<double, 4> lastSize{1, 1, 1, 1};
  std::array<double, 2> busyUntil{-100, -100};
  for (const NoteData& note : *chart.notes) {
    const std::string_view kind = TextOf(note.kind);
    const double size = ChartAudit::CardSize(kind);
    const int lane = note.lane;
    // Half of each neighbour's size counts: two full cards need the whole CardSpacing between
    // their heads, a full and a small one three quarters of it, two small ones half.
    if (spacing && note.time - lastTime[lane] < (size + lastSize[lane]) * ChartAudit::CardSpacing * 0.5 - kEps)
      errors.push_back("Card spacing below 480 ms at " + Plain(note.time));
    if (kind == "small" && !smallAllowed)
      errors.push_back("Kleine Tasten erst ab Schwer bei " + Fixed3(note.time) + " s.");
    if (kind == "slide") validateSlide(note);
    if (holdFinish && kind == "hold_swipe" && !ComfortableHoldFinish(note))
      errors.push_back("Uncomfortable hold finish at " + Plain(note.time));
    lastTime[lane] = note.time;
    lastSize[lane] = size;
    // Lanes 0 and 1 belong to the first thumb, 2 and 3 to the second; the text counts thumbs from
    // 1.
    const int thumb = lane / 2;
    if (note.time < busyUntil[thumb] - kEps)
      errors.push_back("Daumen " + std::to_string(thumb + 1) + " ist bei " + Fixed3(note.time) +
                       " s noch belegt (Note " + std::to_string(note.id) + ").");
    busyUntil[thumb] = ChartAudit::OccupiedUntil(note, gap);
  }
}

// Below extreme the lanes must mirror each other, 0 with 3 or 1 with 2. Extreme accepts any pair
// split between the thumbs, such as 0 with 2. A group of three or more never fits.
bool ChordShapeFits(const NoteData& first, const NoteData& second, std::size_t size, bool extreme) noexcept {
  if (size != 2) return false;
  return extreme ? first.lane / 2 != second.lane / 2 : first.lane + second.lane == 3;
}

bool ChordKindsFit(const NoteData& first, const NoteData& second, std::string_view difficulty) noexcept {
  const std::string_view kind = TextOf(first.kind);
  const bool holdAllowed = difficulty == "hard" || difficulty == "extreme";
  // Both notes must be of one kind and end together. Taps pass at every difficulty, holds only on
  // hard and extreme.
  return kind == TextOf(second.kind) && (kind == "tap" || (kind == "hold" && holdAllowed)) &&
         std::fabs(first.end_time - second.end_time) <= kEps;
}

// The notes in time order with what the recovery rules ask of each, so that a rule looks only at
// the notes that can fail it instead of at the whole chart.
class Timeline {
 public:
  // Keeps a reference to the notes, so the list must outlive this object and stay unchanged; ends_
  // shares its indexes.
  explicit Timeline(const std::vector<NoteData>& notes) : notes_(notes) {
    ends_.reserve(notes.size());
    for (const NoteData& note : notes) {
      ends_.push_back(ChartAudit::NoteEnd(note));
      longest_ = std::max(longest_, ends_.back() - note.time);
    }
  }

  double End(std::size_t k) const noexcept { return ends_[k]; }

  // The first note that may still be sounding at `t`: every earlier note ended well before.
  std::size_t FirstReaching(double t) const noexcept {
    // No note lasts longer than longest_, so one that starts before this moment has ended by t.
    // The binary search needs the notes in time order.
    const double from = t - longest_ - 0.001;
    return static_cast<std::size_t>(
        std::partition_point(notes_.begin(), notes_.end(), [from](const NoteData& n) { return n.time < from; }) -
        notes_.begin());
  }

 private:
  const std::vector<NoteData>& notes_;
  std::vector<double> ends_;
  double longest_ = 0;  // the longest time from a note's head to its end
};

void ChordRules(const ChartData& chart, const ChartClass& c, const Timeline& timeline, Errors& errors) {
  const auto& notes = *chart.notes;
  const double rest = ChartAudit::ChordRest(c.difficulty);
  for (std::size_t begin = 0; begin < notes.size();) {
    const std::size_t end = ChartAudit::ChordGroupEnd(notes, begin);
    if (end - begin >= 2) {
      const NoteData& first = notes[begin];
      const NoteData& second = notes[begin + 1];
      const std::string at = Plain(first.time);
      if (!ChordShapeFits(first, second, end - begin, c.difficulty == "extreme"))
        errors.push_back("Chord must be a symmetric two-thumb pair at " + at);
      if (!ChordKindsFit(first, second, c.difficulty)) errors.push_back("Chord kinds or release times differ at " + at);
      // Called once for each note that comes too close, so a single chord can add several texts.
      auto missing = [&](const NoteData& other) {
        errors.push_back("Chord recovery missing at " + at + " (note " + std::to_string(other.id) + ")");
      };
      // Notes before the chord need rest from their end; earlier ones ended long before.
      for (std::size_t k = timeline.FirstReaching(first.time - rest); k < begin; ++k)
        if (!(first.time - timeline.End(k) >= rest - kEps)) missing(notes[k]);
      // Notes after it need rest from its end; in time order, the first rested one ends the search.
      const double firstEnd = timeline.End(begin);
      // On hard, a chord held from 10.0 to 11.0 needs the next note at 11.44 or later.
      for (std::size_t k = end; k < notes.size() && !(notes[k].time - firstEnd >= rest - kEps); ++k) missing(notes[k]);
    }
    // The group end always lies beyond its first note, so the loop advances even for single notes.
    begin = end;
  }
}

void SwipeRecoveryRules(const ChartData& chart, const ChartClass& c, const Timeline& timeline, Errors& errors) {
  const auto& notes = *chart.notes;
  // Below extreme a swipe must leave both thumbs free; on extreme only the thumb that swiped.
  const bool sameThumbOnly = c.difficulty == "extreme";
  for (std::size_t s = 0; s < notes.size(); ++s) {
    const std::string_view kind = TextOf(notes[s].kind);
    if (kind != "swipe" && kind != "hold_swipe") continue;
    // A plain swipe happens at the note's head, a hold-swipe at its release, so the pause starts
    // there.
    const double t = kind == "swipe" ? notes[s].time : notes[s].end_time;
    const int thumb = notes[s].lane / 2;
    std::string text;  // built at the first failing note only
    // Only notes still sounding at t or starting in the pause after it can fail.
    for (std::size_t k = timeline.FirstReaching(t); k < notes.size() && notes[k].time < t + 0.38 - kEps; ++k) {
      const NoteData& other = notes[k];
      if (k == s || (sameThumbOnly && other.lane / 2 != thumb)) continue;
      // The first case is a hold begun earlier and not released before the swipe, the second a
      // note starting in the pause. After a swipe at 10.0, a tap at 10.3 fails and one at 10.38
      // passes.
      const bool heldAcross = RhythmSession::IsHold(other.kind) && other.time < t && other.end_time > t - kEps;
      const bool inPause = other.time >= t - kEps;
      if (!heldAcross && !inPause) continue;
      if (text.empty()) text = "Wisch-Erholung beider Daumen fehlt bei " + Fixed3(t) + " s.";
      errors.push_back(text);
    }
  }
}

// Measured onsets, sorted, for the question whether one lies near a note.
class Onsets {
 public:
  void Add(const std::optional<std::vector<double>>& times) {
    if (!times) return;
    // A NaN would break the ordering that sorting and the binary search depend on, so non-finite
    // times are dropped.
    for (const double t : *times)
      if (std::isfinite(t)) sorted_.push_back(t);
  }
  // Must run after the last Add and before the first Near, whose binary search needs sorted times.
  void Seal() { std::sort(sorted_.begin(), sorted_.end()); }
  // Whether the distance |onset - t| is within reach. The search window is twice as wide so that
  // the distance alone decides at the boundary, where t ± reach rounds differently.
  bool Near(double t, double reach) const {
    for (auto it = std::lower_bound(sorted_.begin(), sorted_.end(), t - 2 * reach);
         it != sorted_.end() && *it <= t + 2 * reach; ++it)
      if (std::fabs(*it - t) <= reach) return true;
    return false;
  }

 private:
  std::vector<double> sorted_;
};

}  // namespace

// The final value serves easy and any difficulty not named here.
double ChartAudit::ChordRest(std::string_view difficulty) noexcept {
  if (difficulty == "normal") return 0.5;
  if (difficulty == "hard") return 0.44;
  if (difficulty == "extreme") return 0.24;
  return 0.45;
}

double ChartAudit::ThumbGap(std::string_view difficulty) noexcept {
  if (difficulty == "normal") return 0.36;
  if (difficulty == "hard") return 0.28;
  if (difficulty == "extreme") return 0.22;
  return 0.5;
}

double ChartAudit::CardSize(std::string_view kind) noexcept { return kind == "small" ? 0.5 : 1.0; }

bool ChartAudit::StemChart(const ChartData& chart) noexcept {
  return StartsWith(chart.chart_revision, "full-stem-") || StartsWith(chart.chart_revision, "arcade-stem-");
}

// A note that is not a hold ends at its head, so it covers no time of its own in the gap walk.
double ChartAudit::NoteEnd(const NoteData& note) noexcept {
  return RhythmSession::IsHold(note.kind) ? note.end_time : note.time;
}

// When the thumb is free again. The difficulty's gap counts only for kinds not named here: on hard
// a tap at 10.0 frees the thumb at 10.28, while a swipe blocks it until 10.57 at every difficulty.
double ChartAudit::OccupiedUntil(const NoteData& note, double gap) noexcept {
  const std::string_view kind = TextOf(note.kind);
  if (kind == "hold_swipe") return note.end_time + 0.4;
  if (kind == "hold" || kind == "slide") return note.end_time + 0.24;
  if (kind == "swipe") return note.time + 0.57;
  return note.time + gap;
}

// Distance is measured from the group's first note and not from the previous one, so a run of
// close notes cannot stretch a chord beyond the tolerance.
std::size_t ChartAudit::ChordGroupEnd(const std::vector<NoteData>& notes, std::size_t first) noexcept {
  std::size_t end = first + 1;
  while (end < notes.size() && notes[end].time - notes[first].time < ChordTolerance) ++end;
  return end;
}

bool ChartAudit::Finite(double value) noexcept { return std::isfinite(value); }

std::vector<std::string> ChartAudit::Validate(const ChartData& chart) {
  try {
    RhythmSession::Check(chart, RhythmSession::DefaultLateGood, RhythmSession::EarlyGood);
  } catch (const Error& rejection) {
    return {rejection.Message()};
  }
  Errors errors;
  const ChartClass c(chart);
  if (c.full)
    FullWindowRules(chart, c, errors);
  else if (c.arcade)
    ArcadeWindowRules(chart, c, errors);
  // Vocal full songs are exempt, and of the arcade charts only the exact revision "arcade-2" is
  // held to these rules.
  if ((c.full && !c.vocalBound) || c.revision == "arcade-2") SustainAndKickRules(chart, c, errors);
  if (c.vocalBound) ValidateVocal(chart, errors);
  NoteRules(chart, c, errors, [&](const NoteData& note) { ValidateSlide(chart, note, errors); });
  const Timeline timeline(*chart.notes);
  ChordRules(chart, c, timeline, errors);
  if (c.strict || IsAny(c.revision, {"musical-4", "musical-5", "musical-6", "musical-7", "musical-8"}))
    SwipeRecoveryRules(chart, c, timeline, errors);
  return errors;
}

void ChartAudit::ValidateVocal(const ChartData& chart, std::vector<std::string>& errors) {
  // Equal digests are not enough: a vocal digest that is absent or empty proves no link to the
  // recording, so it is refused as well.
  const bool bound = chart.vocal_source_sha256 == chart.source_sha256 && chart.vocal_source_sha256 &&
                     !chart.vocal_source_sha256->empty();
  if (!bound || !chart.vocal_words || chart.vocal_words->size() < 3 || !chart.vocal_phrases || !chart.vocal_attacks ||
      chart.vocal_attacks->size() < 3) {
    errors.push_back("Missing source-bound vocal evidence.");
    // The rules below read these lists without further tests, so they cannot go on when one is
    // absent.
    return;
  }
  const double duration = chart.duration;
  double previousStart = -100;
  for (const VocalWord& word : *chart.vocal_words) {
    // Words must be in order of their starts, though equal starts pass. A word's duration is
    // checked separately from its start and end.
    const bool valid = Finite(word.start) && Finite(word.end) && Finite(word.duration) && Finite(word.confidence) &&
                       word.start < word.end && word.duration > 0 && word.start >= previousStart && word.start >= 0 &&
                       word.start <= duration && word.confidence >= 0 && word.confidence <= 1;
    if (!valid) errors.push_back("Invalid measured vocal word.");
    previousStart = word.start;
  }
  for (const MusicalSpan& phrase : *chart.vocal_phrases) {
    if (!(Finite(phrase.start) && Finite(phrase.end) && phrase.start >= 0 && phrase.end <= duration + 0.001 &&
          phrase.start < phrase.end))
      errors.push_back("Invalid vocal phrase.");
  }
  for (const double attack : *chart.vocal_attacks) {
    if (!(Finite(attack) && attack >= 0 && attack <= duration)) errors.push_back("Invalid vocal attack.");
  }

  // A note may follow the voice, the beat or an instrument, so all three sources count as one set
  // of onsets.
  Onsets onsets;
  onsets.Add(chart.vocal_attacks);
  onsets.Add(chart.beat_times);
  onsets.Add(chart.instrument_attacks);
  onsets.Seal();
  int phraseNotes = 0;
  int aligned = 0;
  for (const NoteData& note : *chart.notes) {
    const double t = note.time;
    const bool inPhrase = std::any_of(chart.vocal_phrases->begin(), chart.vocal_phrases->end(),
                                      [t](const MusicalSpan& p) { return t >= p.start - 0.001 && t <= p.end + 0.001; });
    // Only notes inside a phrase, with a millisecond of slack at each end, count towards the
    // alignment share.
    if (inPhrase) {
      ++phraseNotes;
      if (onsets.Near(t, 0.045001)) ++aligned;
    }
    const std::string_view kind = TextOf(note.kind);
    if (kind == "hold" || kind == "hold_swipe") {
      for (const VocalWord& word : *chart.vocal_words) {
        // Words starting within 35 ms of the hold's head or release belong to its edges and do not
        // count. A short word in between adds an error, one for each such word.
        if (word.start > t + 0.035 && word.start < note.end_time - 0.035 && word.duration < 0.35)
          errors.push_back("Hold crosses rapid vocal words at " + Plain(t));
      }
    }
    if (chart.phrase_breaths &&
        std::any_of(chart.phrase_breaths->begin(), chart.phrase_breaths->end(),
                    [t](const MusicalSpan& b) { return t > b.start + 0.001 && t < b.end - 0.001; }))
      errors.push_back("Filler note inside phrase breath at " + Plain(t));
  }
  // With 20 notes in phrases, 17 near an onset make 0.85 and pass, 16 fail. Without phrase notes
  // there is no share to judge, and the test also prevents a division by zero.
  if (phraseNotes > 0 && static_cast<double>(aligned) / phraseNotes < 0.85)
    errors.push_back("Vocal alignment below 85 percent.");
}

void ChartAudit::ValidateSlide(const ChartData& chart, const NoteData& note, std::vector<std::string>& errors) {
  const std::string label = Fixed3(note.time) + " s";
  if (TextOf(chart.difficulty) == "easy") errors.push_back("Gleitnoten erst ab Normal bei " + label + ".");
  // An absent path counts as zero points and the shorter list sets the limit, so the loop never
  // reads past either one.
  const std::size_t points = note.path_t && note.path_x ? std::min(note.path_t->size(), note.path_x->size()) : 0;
  bool moves = false;
  for (std::size_t k = 0; k + 1 < points; ++k) {
    const auto& t = *note.path_t;
    const auto& x = *note.path_x;
    // Segments that stay in place are skipped, so the time rules apply to movement only.
    if (!(std::fabs(x[k + 1] - x[k]) >= kEps)) continue;
    moves = true;
    // Path times count from the note's head. Points at 0, 0.2 and 0.3 pass if the position changes
    // only in the last segment: it starts 0.2 seconds in and takes 0.1.
    if (t[k] < 0.199999) errors.push_back("Gleitnote bewegt sich zu früh nach dem Anschlag bei " + label + ".");
    if (t[k + 1] - t[k] < 0.099999) errors.push_back("Gleitnote springt zu schnell bei " + label + ".");
  }
  if (!moves) errors.push_back("Gleitnote ohne Bewegung bei " + label + ".");
}

}  // namespace tiko
