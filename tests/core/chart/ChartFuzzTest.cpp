// Random and hostile charts through re-laning, audit and session construction: every outcome is a
// result or one of our errors, never a crash (this suite runs under the sanitizers).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "base/Errors.h"
#include "base/Json.h"
#include "core/chart/ChartAudit.h"
#include "core/chart/ChartFlowRefiner.h"
#include "core/session/ArtistChallenge.h"
#include "core/session/RhythmSession.h"
#include "core/session/SectionPerformance.h"

namespace tiko {
namespace {

// Both values pass through many comparisons unnoticed, NaN because each ordered comparison with it
// is false.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Builds whole charts from one seeded random stream, so a failing seed can be replayed on the same
// standard library. Each value depends on how many draws came before it: adding, removing or
// reordering a draw changes the rest of that chart and can shift the counts the test expects at
// its end.
class Hostile {
 public:
  // `spoil` scales how often a value is replaced by a hostile one: 0 gives sound charts that still
  // break choreography rules at random, 1 gives charts the session mostly refuses.
  Hostile(unsigned seed, double spoil) : rng_(seed), spoil_(spoil) {}

  // The draw lies in [0, 1), so a probability of 0 gives false.
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  // Both bounds are included, and low must not exceed high.
  int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  double Real(double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng_); }
  // The options must not be empty, or the index range would be 0 to -1. The result refers into the
  // argument, so with a braced list it has to be copied within the same expression, as the callers
  // do.
  template <class T>
  const T& Pick(const std::vector<T>& options) {
    return options[static_cast<std::size_t>(Int(0, static_cast<int>(options.size()) - 1))];
  }

  // Takes a draw even when the scale is 0.
  bool Spoiled(double p) { return Chance(p * spoil_); }

  // Also used for durations, path offsets and word values. Besides non-finite numbers it offers
  // finite ones at the edges: negative zero, the smallest positive double and a value far beyond
  // any song.
  double Time(double plausible) {
    if (!Spoiled(0.08)) return plausible;
    return Pick<double>({kNaN, kInf, -kInf, -1.0, 1e300, -0.0, std::numeric_limits<double>::denorm_min()});
  }

  // -1 and 4 lie just outside the four lanes; the integer limits would expose lane arithmetic that
  // overflows before a range check.
  int Lane(int plausible) {
    if (!Spoiled(0.05)) return plausible;
    return Pick<int>({-1, 4, 7, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()});
  }

  // Absent in a fifth of the calls, and present but empty for a count of 0. The running time is
  // advanced before it may be replaced, so one hostile entry does not shift those after it. Steps
  // of at most duration / (count + 1) keep the sum within the song.
  std::optional<std::vector<double>> Times(int count, double duration) {
    if (Chance(0.2)) return std::nullopt;
    std::vector<double> times;
    double t = 0;
    for (int i = 0; i < count; ++i) times.push_back(Time(t += Real(0, duration / (count + 1))));
    return times;
  }

  NoteData Note(int id, double time, double duration) {
    static const std::vector<std::string> kinds = {"tap", "tap", "small", "hold", "hold_swipe", "swipe", "slide"};
    NoteData note;
    note.id = Spoiled(0.03) ? 0 : id;
    // Kept apart from the stored lane, which may be hostile, so direction and path are still
    // worked out from a lane between 0 and 3.
    const int lane = Int(0, 3);
    note.lane = Lane(lane);
    note.time = Time(time);
    // Absent, unknown or one of the real kinds. Listing "tap" twice makes it twice as likely as
    // each other kind.
    note.kind = Spoiled(0.03) ? std::optional<std::string>() : Spoiled(0.03) ? "drag" : Pick(kinds);
    if (Chance(0.5)) note.voice = Pick<std::string>({"vocal", "kick", "percussion", "snare"});
    const double length = Spoiled(0.2) ? Pick<double>({0.0, 0.3}) : Pick<double>({0.4, 0.5, 1.0, 2.5});
    // Cut at the song's end, so a note drawn at 70 s in a 60 s song ends at 60, before it starts,
    // even without spoiling.
    note.end_time = Time(std::min(duration, time + length));
    // Points to the other lane of the same thumb: 1 from lanes 0 and 2, -1 from lanes 1 and 3.
    const int inward = lane % 2 == 0 ? 1 : -1;
    note.direction = Spoiled(0.2) ? Pick<int>({0, 3, -7, -inward}) : Pick<int>({-2, 2, inward});
    if (note.kind == "slide" || Spoiled(0.05)) {
      // Points lie a quarter of the length apart, so a fifth one falls exactly on the full length.
      const int points = Spoiled(0.2) ? Int(0, 1) : Int(2, 5);
      const double first = (lane / 2) * 2.0 - lane;  // offset of the thumb's first lane
      std::vector<double> t, x;
      for (int i = 0; i < points; ++i) {
        t.push_back(Time(i * (length / 4)));
        // For lane 3 the thumb's first lane is at -1, which gives offsets from -1.3 to 0.3. The
        // first point stays at 0, where a valid path has to start.
        x.push_back(Time(i == 0 ? 0.0 : first + Real(-0.3, 1.3)));
      }
      if (!Spoiled(0.1)) note.path_t = t;
      // Leaves the two path arrays with different lengths.
      if (Spoiled(0.1) && !x.empty()) x.pop_back();
      if (!Spoiled(0.1) && !x.empty()) note.path_x = x;
    }
    return note;
  }

  ChartData Chart() {
    static const std::vector<std::string> difficulties = {"easy", "normal", "hard", "extreme", "", "Hard"};
    static const std::vector<std::string> revisions = {"full-1",
                                                       "arcade-1",
                                                       "arcade-2",
                                                       "full-vocal-1",
                                                       "arcade-vocal-2",
                                                       "full-stem-1",
                                                       "arcade-stem-1",
                                                       "musical-4",
                                                       "musical-6",
                                                       "musical-8",
                                                       ""};
    ChartData chart;
    chart.duration = Time(Pick<double>({30.0, 60.0, 125.0}));
    if (Spoiled(0.05)) chart.duration = Pick<double>({0.0, -5.0});
    // The distributions below need finite, ordered bounds, so an unusable duration is replaced by
    // 60 for generating only; the chart keeps the hostile one.
    const double duration = std::isfinite(chart.duration) && chart.duration > 0 ? chart.duration : 60;
    chart.difficulty = Pick(difficulties);
    if (!Chance(0.1)) chart.chart_revision = Pick(revisions);
    chart.source_start = Time(Pick<double>({0.0, 10.0}));
    chart.source_duration = Time(Pick<double>({0.0, duration, 200.0}));
    chart.musical_start = Time(0.5);
    chart.musical_end = Time(duration - 0.5);
    chart.source_sha256 = "ab";
    // Mostly equal to the source hash above, sometimes different or absent, so both outcomes of a
    // comparison come up.
    if (Chance(0.7)) chart.vocal_source_sha256 = Chance(0.8) ? "ab" : "cd";
    if (!Spoiled(0.05)) {
      const int count = Chance(0.03) ? Int(200, 600) : Int(0, 60);
      std::vector<NoteData> notes;
      double t = Real(0, 2);
      for (int i = 0; i < count; ++i) {
        notes.push_back(Note(i, t, duration));
        // One note in ten leaves the time where it is, so the next one forms a chord with it;
        // 0.0005 s makes notes that are almost simultaneous.
        if (!Chance(0.1)) t += Pick<double>({0.0005, 0.12, 0.25, 0.5, 0.8, 2.5});
        if (Spoiled(0.02)) t -= 1;  // out of order
      }
      chart.notes = std::move(notes);
    }
    if (Chance(0.6)) {
      std::vector<SongSection> sections;
      // The count is drawn once, in the loop's start. Start and end of a section are drawn
      // independently, so a section may end before it begins.
      for (int i = Int(0, 4); i > 0; --i)
        sections.push_back({"Teil", Time(Real(0, duration)), Time(Real(0, duration)), 0.5f});
      chart.sections = sections;
    }
    chart.beat_times = Times(Int(0, 40), duration);
    chart.kick_times = Times(Int(0, 40), duration);
    chart.vocal_attacks = Times(Int(0, 40), duration);
    chart.instrument_attacks = Times(Int(0, 10), duration);
    if (!Chance(0.2)) {
      std::vector<VocalWord> words;
      for (int i = Int(0, 12); i > 0; --i) {
        const double start = Time(Real(0, duration));
        words.push_back({start, Time(start + 0.2), Time(Pick<double>({0.2, 0.5, -1.0})), Time(Real(0, 1.2))});
      }
      chart.vocal_words = words;
    }
    // Phrases and breaths get the same treatment: a fifth stay absent, and an end up to 1 s before
    // the start makes some spans run backwards.
    for (auto* spans : {&chart.vocal_phrases, &chart.phrase_breaths}) {
      if (Chance(0.2)) continue;
      std::vector<MusicalSpan> list;
      for (int i = Int(0, 5); i > 0; --i) {
        const double start = Time(Real(0, duration));
        list.push_back({start, Time(start + Real(-1, 8))});
      }
      *spans = list;
    }
    return chart;
  }

 private:
  std::mt19937 rng_;
  double spoil_;
};

// Constructing the session is the check itself, and the session is then dropped. Only the
// project's own Error counts as a refusal; another exception escapes and fails the test. The
// message is written only on refusal.
bool Accepted(const ChartData& chart, std::string* message = nullptr) {
  try {
    RhythmSession session(chart, RhythmSession::DefaultLateGood, RhythmSession::EarlyGood);
    return true;
  } catch (const Error& error) {
    if (message) *message = error.Message();
    return false;
  }
}

// An absent note list gives an empty result, so lanes can be compared before and after without a
// check.
std::vector<int> Lanes(const ChartData& chart) {
  std::vector<int> lanes;
  if (chart.notes)
    for (const NoteData& note : *chart.notes) lanes.push_back(note.lane);
  return lanes;
}

// Tells whether re-laning was allowed to touch the chart at all. An absent note list passes, since
// it holds nothing out of range.
bool SafeLanesAndTimes(const ChartData& chart) {
  if (!chart.notes) return true;
  for (const NoteData& note : *chart.notes)
    if (note.lane < 0 || note.lane > 3 || !std::isfinite(note.time) || !std::isfinite(note.end_time)) return false;
  return true;
}

// Plays the chart roughly: presses on every note's lane, then lets the song run out.
void Play(const ChartData& chart) {
  // The note list is dereferenced below, so it must be present; the test passes only charts the
  // session has accepted.
  RhythmSession session(chart, 0.34, 0.21);
  session.StopOnMiss = true;
  SectionPerformance performance(*chart.notes, chart.sections, chart.duration);
  // Subscribed before the first press, so that judgements made while playing reach the section
  // statistics.
  session.Judged.Subscribe([&performance](Judgement j) { performance.Record(j); });
  // Each note gets a contact number of its own, so overlapping holds are not taken for one finger.
  int contact = 0;
  for (const NoteData& note : *chart.notes) {
    session.Press(contact, note.lane, note.time + 0.02);
    session.Move(contact, 0.3, 0.3, note.time + 0.05);
    session.Release(contact++, std::max(note.time, note.end_time) + 0.01, false);
    // With StopOnMiss set a miss can end the run, so it is revived to let the later notes be
    // exercised too.
    if (session.KnockedOut()) session.Revive();
  }
  session.AdvanceFrame(chart.duration);
  session.CompleteTimeline(chart.duration);
  (void)session.WeakestPassage();
  (void)performance.Weakest();
}

TEST(ChartFuzzTest, RandomAndHostileChartsNeverCrash) {
  int accepted = 0;
  int clean = 0;
  for (unsigned seed = 1; seed <= 1500; ++seed) {
    // The seeds rotate through three levels: multiples of 3 are unspoiled, the next are spoiled
    // lightly and the rest fully.
    Hostile hostile(seed, seed % 3 == 0 ? 0.0 : seed % 3 == 1 ? 0.05 : 1.0);
    ChartData chart = hostile.Chart();
    // Taken now because re-laning changes the chart in place.
    const std::vector<int> before = Lanes(chart);
    std::string refusal;
    const bool playable = Accepted(chart, &refusal);
    const std::vector<std::string> audit = ChartAudit::Validate(chart);
    if (!playable) {
      // The audit must report a refused chart with the session's message and nothing else, which
      // keeps the two from drifting apart.
      EXPECT_EQ(audit, std::vector<std::string>{refusal}) << "seed " << seed;
    }

    ChartFlowRefiner::Refine(chart);
    // A lane or time that is still out of range means the chart had to be left alone as a whole,
    // sound notes included.
    if (!SafeLanesAndTimes(chart)) {
      EXPECT_EQ(Lanes(chart), before) << "seed " << seed;
    }
    const std::vector<std::string> after = ChartAudit::Validate(chart);
    // Re-laning never makes a playable chart unplayable or an acceptable one unacceptable.
    if (playable) {
      EXPECT_TRUE(Accepted(chart)) << "seed " << seed;
    }
    if (audit.empty()) {
      EXPECT_TRUE(after.empty()) << "seed " << seed;
    }
    if (playable) {
      ++accepted;
      if (after.empty()) ++clean;
      Play(chart);
      EXPECT_NO_THROW(ArtistChallenge::Tempo(chart)) << "seed " << seed;
    }
  }
  // The generator must reach the deep rules, not only the session's refusals.
  EXPECT_GT(accepted, 300);
  // If generator changes push the counts below these limits, the checks on playable charts would
  // hardly run any more.
  EXPECT_GT(clean, 4);
}

TEST(ChartFuzzTest, HostileChartFilesReadAsErrorsOrRefusals) {
  // Covers null notes, missing lists, wrong types, numbers out of range and path arrays of unequal
  // length. Whether the reader or the session refuses a file is left open.
  const std::vector<std::string> files = {
      R"({"duration":60,"notes":[null,{"id":1,"lane":2,"time":1,"kind":"tap"}]})",
      R"({"duration":60,"notes":[{"id":1,"lane":2,"time":1,"kind":"tap"},null,null,null]})",
      R"({"duration":60,"notes":null})",
      R"({"duration":60})",
      R"({"duration":60,"notes":[{"lane":9,"time":1,"kind":"tap"},{"lane":1,"time":2,"kind":"tap"},
          {"lane":1,"time":3,"kind":"tap"},{"lane":1,"time":4,"kind":"tap"}]})",
      R"({"duration":60,"notes":[{"lane":-2147483648,"time":1},{"id":2,"time":1e308},{"id":3},{"id":4}]})",
      R"({"duration":60,"notes":[{"id":1,"lane":1.5,"time":1}]})",
      R"({"duration":60,"notes":"none"})",
      R"({"duration":"long"})",
      R"({"duration":1e999})",
      R"({"duration":60,"notes":[{"id":1,"lane":0,"time":1,"kind":"slide","end_time":2,"path_t":[0,0.5],"path_x":[0]}]})",
      R"({"duration":60,"chart_revision":"full-1","notes":[{"id":1,"lane":0,"time":1,"kind":"hold","end_time":2}],
          "kick_times":null,"vocal_words":[null,null,null]})",
  };
  for (const std::string& text : files) {
    ChartData chart;
    try {
      // Only InvalidData is an allowed outcome of reading; another exception fails the test.
      chart = JsonRead<ChartData>(text);
    } catch (const InvalidData&) {
      continue;  // refused by the reader
    }
    ChartFlowRefiner::Refine(chart);
    // Audit and session both see the chart after re-laning, so their verdicts concern the same
    // data.
    const std::vector<std::string> audit = ChartAudit::Validate(chart);
    std::string refusal;
    if (!Accepted(chart, &refusal)) {
      EXPECT_EQ(audit, std::vector<std::string>{refusal}) << text;
    }
  }
}

}  // namespace
}  // namespace tiko
