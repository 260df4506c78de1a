/*
 * Cuts one hook out of each of three charts and joins them into a single chart on a common medley
 * clock. For each source the constructor merges the vocal spans, turns the gaps between them into
 * possible cut points, and picks the best scoring pair of cuts. It then fixes the segment's times
 * and fades and copies the notes and beats shifted to their new place. Segments must be built in
 * order, because each start depends on the previous end and shortens the previous fade. Gain and
 * SegmentAt afterwards only read these times.
 */
#include "core/chart/MedleyPlan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "base/Errors.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "core/session/RhythmSession.h"

namespace tiko {

namespace {

constexpr double kShortestRecording = 36.2;
constexpr double kShortestHook = 24.0;
// A hook may start this far from the start of the section it is chosen for.
constexpr double kStartReach = 8.0;
constexpr int kLeastHookNotes = 8;
constexpr double kVocalPad = 0.06;
// Measured after padding, so two sung spans need at least 0.16 + 2 * 0.06 = 0.28 s of real silence
// between them.
constexpr double kSmallestGap = 0.16;
constexpr double kBarInset = 0.08;
constexpr double kTailRoom = 0.85;
constexpr double kLongestFadeIn = 0.35;
constexpr double kLongestFadeOut = 0.65;
constexpr float kPlainEnergy = 0.5f;

// A point where a hook may start or end, with the free room (without vocals) on either side.
struct Boundary {
  double time;
  // The edges of the gap are time - before and time + after; the constructor uses these distances
  // to cap the fades so that they stay clear of vocals.
  double before;
  double after;
};

struct Span {
  double start;
  double end;
};

struct Hook {
  Boundary start;
  Boundary end;
  float energy;
};

// The end of a note: its end time only for the kinds that are held.
double NoteEnd(const NoteData& note) { return RhythmSession::IsHold(note.kind) ? note.end_time : note.time; }

// A hook from 40 to 75 takes notes that start at 41.25 or later and end by 74.2. The hook search
// and the copying share this test, so they agree on which notes count.
bool InHook(const NoteData& note, double start, double end) {
  return note.time >= start + MedleyPlan::OpeningRoom && NoteEnd(note) <= end - MedleyPlan::ClosingRoom;
}

template <class T>
const std::vector<T>& ListOf(const std::optional<std::vector<T>>& list) {
  // A static list lets an absent field be returned by reference without dangling.
  static const std::vector<T> empty;
  return list ? *list : empty;
}

// Every fourth beat is a bar line.
std::vector<double> BarLines(const ChartData& chart) {
  std::vector<double> bars;
  const auto& beats = ListOf(chart.beat_times);
  // Unusable beats are skipped but still counted, so the bars after them do not shift.
  for (std::size_t i = 0; i < beats.size(); i += 4)
    if (IsFinite(beats[i])) bars.push_back(beats[i]);
  return bars;
}

std::vector<Span> MergedVocalSpans(const ChartData& chart) {
  std::vector<Span> spans;
  auto add = [&](double start, double end) {
    // Non-finite evidence is unusable and would break the ordering below.
    if (!IsFinite(start) || !IsFinite(end)) return;
    spans.push_back({std::max(0.0, start - kVocalPad), std::min(chart.duration, end + kVocalPad)});
  };
  for (const auto& phrase : ListOf(chart.vocal_phrases)) add(phrase.start, phrase.end);
  for (const auto& word : ListOf(chart.vocal_words)) add(word.start, word.end);
  std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
  std::vector<Span> merged;
  for (const Span& span : spans) {
    // Spans that overlap or touch become one. Words at 10.0-10.5 and 10.58-11.0 are padded to
    // 9.94-10.56 and 10.52-11.06 and merge into 9.94-11.06.
    if (!merged.empty() && span.start <= merged.back().end)
      merged.back().end = std::max(merged.back().end, span.end);
    else
      merged.push_back(span);
  }
  return merged;
}

void AddGap(std::vector<Boundary>& boundaries, double left, double right, const ChartData& chart,
            const std::vector<double>& bars) {
  // Written as a negation so that a NaN edge is refused too.
  if (!(right - left >= kSmallestGap)) return;
  double time;
  // The exact comparisons here and below hold because the outermost edges are passed in as 0 and
  // the duration themselves, not computed.
  if (left == 0) {
    time = 0;
  } else if (right == chart.duration) {
    // After the last vocal the cut comes 0.85 s later, or at the end of the recording if that is
    // sooner.
    time = std::min(right, left + kTailRoom);
  } else {
    // Between vocals the cut goes to the bar line nearest the middle. In a gap from 20.0 to 22.0
    // with bars at 20.05, 20.6 and 21.5, the first is too close to the edge and 20.6 wins with
    // distance 0.4 against 0.5; without a usable bar the middle itself is taken.
    double middle = (left + right) / 2;
    std::optional<double> nearest;
    for (double bar : bars) {
      if (bar < left + kBarInset || bar > right - kBarInset) continue;
      double distance = std::abs(bar - middle);
      double best = nearest ? std::abs(*nearest - middle) : std::numeric_limits<double>::infinity();
      if (distance < best || (distance == best && bar < *nearest)) nearest = bar;
    }
    time = nearest.value_or(middle);
  }
  boundaries.push_back({time, time - left, right - time});
}

std::vector<Boundary> Boundaries(const ChartData& chart) {
  std::vector<double> bars = BarLines(chart);
  std::vector<Span> spans = MergedVocalSpans(chart);
  std::vector<Boundary> boundaries;
  if (spans.empty()) {
    // Without vocals every inner bar line is a cut point, and the whole recording counts as free
    // room.
    boundaries.push_back({0, 0, chart.duration});
    for (double bar : bars)
      if (bar > 0 && bar < chart.duration) boundaries.push_back({bar, bar, chart.duration - bar});
    boundaries.push_back({chart.duration, chart.duration, 0});
    return boundaries;
  }
  double left = 0;
  for (const Span& span : spans) {
    AddGap(boundaries, left, span.start, chart, bars);
    left = std::max(left, span.end);
  }
  AddGap(boundaries, left, chart.duration, chart, bars);
  return boundaries;
}

int CountHookNotes(const ChartData& chart, double start, double end) {
  int count = 0;
  for (const auto& note : ListOf(chart.notes))
    if (InHook(note, start, end)) ++count;
  return count;
}

Hook FindHook(const ChartData& chart) {
  std::vector<SongSection> sections = ListOf(chart.sections);
  // A chart without sections is searched as if one section of plain energy began at its musical
  // start.
  if (sections.empty()) sections.push_back(SongSection{std::nullopt, chart.musical_start, 0, kPlainEnergy});
  std::vector<Boundary> boundaries = Boundaries(chart);
  double best = -std::numeric_limits<double>::infinity();
  std::optional<Hook> hook;
  for (const SongSection& section : sections) {
    for (const Boundary& s : boundaries) {
      // The very beginning of the recording may open a hook for any section, though the distance
      // still lowers its score.
      if (!(std::abs(s.time - section.start) <= kStartReach) && s.time != 0) continue;
      for (const Boundary& e : boundaries) {
        double length = e.time - s.time;
        if (!(length >= kShortestHook)) continue;
        float weight = section.energy * 100.0f;  // single precision, as energies are stored
        // Energy 0.8, a start 3 s off the section and a length of 31 s give 80 - 6 - 6 = 68.
        // Excess length is only penalised, not forbidden.
        double score = weight - 2 * std::abs(s.time - section.start) - 1.5 * std::abs(length - MedleyPlan::HookSeconds);
        if (!(score > best)) continue;
        // Counting walks through all notes, so it is left until the score has already won.
        if (CountHookNotes(chart, s.time, e.time) < kLeastHookNotes) continue;
        hook = Hook{s, e, section.energy};
        best = score;
      }
    }
  }
  if (!hook) throw ArgumentError("No complete playable musical phrase in this recording.");
  return *hook;
}

void CopyMarks(const std::optional<std::vector<double>>& marks, const Hook& hook, double start,
               std::vector<double>& out) {
  // Half-open, so a mark exactly on the hook's end is left out.
  for (double mark : ListOf(marks))
    if (mark >= hook.start.time && mark < hook.end.time) out.push_back(start + mark - hook.start.time);
}

std::string SectionTitle(int segment, const ChartData& source) {
  return "SONG " + std::to_string(segment + 1) + " / 3 · " + std::string(TextOf(source.title));
}

}  // namespace

MedleyPlan::MedleyPlan(const std::vector<ChartData>& sources, std::string_view day, std::string_view difficulty) {
  if (sources.size() != 3) throw ArgumentError("A gig needs three charts.");
  std::vector<NoteData> notes;
  std::vector<double> beats, kicks;
  std::vector<SongSection> sections;
  // The "gig-" prefix keeps FullSong() false for the medley; day, song ids and chart revisions are
  // appended to tell medleys apart.
  std::string revision = "gig-" + std::to_string(Version) + "-" + std::string(day);
  for (int k = 0; k < 3; ++k) {
    const ChartData& source = sources[k];
    if (ListOf(source.notes).empty() || !(source.duration >= kShortestRecording))
      throw ArgumentError("The hook needs a complete recording.");
    Hook hook = FindHook(source);
    sourceStarts_[k] = hook.start.time + source.source_start;
    durations_[k] = hook.end.time - hook.start.time;
    fadeIns_[k] = std::min(kLongestFadeIn, hook.start.after);
    fadeOuts_[k] = std::min(kLongestFadeOut, hook.end.before);
    if (k > 0) {
      // Both sides of a joint get the same fade length, the shorter of the two. With a first end
      // at 35.0 and fades of 0.65 and 0.35, the next segment starts at 34.65.
      double crossfade = std::min(fadeOuts_[k - 1], fadeIns_[k]);
      fadeOuts_[k - 1] = crossfade;
      fadeIns_[k] = crossfade;
      starts_[k] = ends_[k - 1] - crossfade;
    }
    ends_[k] = starts_[k] + durations_[k];
    std::size_t before = notes.size();
    for (const NoteData& note : ListOf(source.notes)) {
      if (!InHook(note, hook.start.time, hook.end.time)) continue;
      NoteData copy = RhythmSession::Copy(note);
      // Renumbered to the position in the combined list, since ids from three charts could
      // collide.
      copy.id = static_cast<int>(notes.size());
      // Closing and opening room leave at least 0.8 + 1.25 - 0.35 = 1.7 s between the notes of
      // neighbouring segments, so appending them keeps the segments in time order.
      copy.time = starts_[k] + note.time - hook.start.time;
      copy.end_time = RhythmSession::IsHold(note.kind) ? starts_[k] + note.end_time - hook.start.time : 0;
      notes.push_back(std::move(copy));
    }
    if (notes.size() == before) throw ArgumentError("No playable notes in this hook.");
    CopyMarks(source.beat_times, hook, starts_[k], beats);
    CopyMarks(source.kick_times, hook, starts_[k], kicks);
    sections.push_back(SongSection{SectionTitle(k, source), starts_[k], ends_[k], std::max(kPlainEnergy, hook.energy)});
    revision.append("-").append(TextOf(source.song_id)).append("-").append(TextOf(source.chart_revision));
  }
  // Unlike notes, marks are copied right up to the cuts, so those of two segments can interleave
  // within a crossfade.
  std::sort(beats.begin(), beats.end());
  std::sort(kicks.begin(), kicks.end());
  ChartData& chart = chart_;
  chart.song_id = "tages-gig";
  chart.title = "Tages-Gig";
  chart.difficulty = std::string(difficulty);
  chart.chart_revision = revision;
  chart.duration = ends_[2];
  chart.notes = std::move(notes);
  chart.beat_times = std::move(beats);
  chart.kick_times = std::move(kicks);
  chart.sections = std::move(sections);
}

double MedleyPlan::Gain(int segment, double time) const {
  if (segment < 0 || segment > 2) throw ArgumentOutOfRange("segment", "A medley has segments 0 to 2.");
  double d = time - starts_[segment];
  if (!(d >= 0) || time >= ends_[segment]) return 0;
  // A fade of no length means full volume and avoids a division by zero.
  double in = fadeIns_[segment] <= 0 ? 1 : std::min(1.0, d / fadeIns_[segment]);
  double out = fadeOuts_[segment] <= 0 ? 1 : std::min(1.0, (ends_[segment] - time) / fadeOuts_[segment]);
  // Within a crossfade the two ramps add up to 1, which makes the gains a sine and a cosine whose
  // squares also add up to 1; halfway both are about 0.707.
  return std::sin(std::min(in, out) * std::numbers::pi / 2);
}

int MedleyPlan::SegmentAt(double time) const {
  // Checked from the last segment backwards, so the later one wins in an overlap; times outside
  // the medley give the first or last segment.
  if (time >= starts_[2]) return 2;
  if (time >= starts_[1]) return 1;
  return 0;
}

int MedleyPlan::DailyRotation(std::string_view day, int count) {
  if (count <= 0) return 0;
  // FNV-1a hashing over UTF-16 units with wrapping unsigned arithmetic, so a day key gives the
  // same index on every device.
  std::uint32_t hash = 2166136261u;
  for (char16_t unit : ToUtf16(day)) {
    hash ^= unit;
    hash *= 16777619u;
  }
  return static_cast<int>(hash % static_cast<std::uint32_t>(count));
}

}  // namespace tiko
