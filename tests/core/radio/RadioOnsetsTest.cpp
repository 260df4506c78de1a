/*
 * Feeds synthesized audio to the live onset detector and checks the tempo, beats and playable
 * notes it derives. A Mix renders kicks and sustained tones to mono samples, FeedInChunks passes
 * them on in blocks with their stream time, and the results collect in Ready and Beats until the
 * caller clears them. The first seconds only settle the analysis: no beat or note is expected
 * before 3.8 s. The last test hands Ready to a RhythmSession after each block and then empties it,
 * the way notes pass from detector to game.
 */
#include "core/radio/RadioOnsets.h"
#include "core/session/RhythmSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tiko {
namespace {

constexpr int kRate = RadioOnsets::Rate;

// A mono mix of synthesized kicks (a decaying 60 Hz tone) at the given times, and optionally a
// sustained vocal-band tone between given spans.
struct Mix {
  double seconds = 20;
  std::vector<double> kicks;
  std::vector<std::pair<double, double>> tones;
  std::vector<float> Render() const {
    std::vector<float> pcm(static_cast<std::size_t>(seconds * kRate));
    for (double kick : kicks) {
      auto at = static_cast<std::size_t>(kick * kRate);
      // A kick lasts 0.12 s, by which time its envelope has fallen to exp(-3.6), under 3 % of its
      // start, so the cut makes no second onset. The size check lets a kick near the end of the
      // mix run out early.
      for (std::size_t i = 0; i < static_cast<std::size_t>(0.12 * kRate) && at + i < pcm.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        pcm[at + i] += static_cast<float>(0.8 * std::exp(-t * 30) * std::sin(2 * std::numbers::pi * 60 * t));
      }
    }
    // Tones are added to the kicks already in the buffer, so a sustained sound has beats on top of
    // it as in real music.
    for (auto [from, to] : tones)
      for (auto i = static_cast<std::size_t>(from * kRate); i < static_cast<std::size_t>(to * kRate) && i < pcm.size();
           ++i)
        pcm[i] += static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 700 * i / kRate));
    return pcm;
  }
};

std::vector<double> Every(double period, double from, double to) {
  std::vector<double> times;
  // The start is included and the end is not: a period of 0.5 from 0.5 to 12 ends with a kick at
  // 11.5.
  for (double t = from; t < to; t += period) times.push_back(t);
  return times;
}

void FeedInChunks(RadioOnsets& onsets, const std::vector<float>& pcm, int chunk = 1000) {
  for (std::size_t at = 0; at < pcm.size(); at += static_cast<std::size_t>(chunk)) {
    // The last block is shorter when the length is not a multiple of the chunk, so no read goes
    // past the end.
    int length = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(chunk), pcm.size() - at));
    // The third argument is the stream time of the first sample in this block, not of its end.
    onsets.Feed(pcm.data() + at, length, static_cast<double>(at) / kRate);
  }
}

TEST(RadioOnsets, SilenceProducesNothing) {
  RadioOnsets onsets;
  FeedInChunks(onsets, Mix{.seconds = 10}.Render());
  EXPECT_TRUE(onsets.Ready.empty());
  EXPECT_TRUE(onsets.Beats.empty());
  // 120 is the tempo reported while no kick has been heard.
  EXPECT_EQ(onsets.Bpm(), 120);
}

TEST(RadioOnsets, TempoFollowsTheKicks) {
  struct Case {
    double period;
    double bpm;
  };
  // Fast pulses are folded down by an octave: kicks 0.25 s apart are 240 a minute and are reported
  // as 120, and 0.3 s apart are 200, reported as 100. The periods 0.5 and 0.6 are reported as they
  // are.
  for (auto c : {Case{0.5, 120}, Case{0.25, 120}, Case{0.3, 100}, Case{0.6, 100}}) {
    RadioOnsets onsets;
    FeedInChunks(onsets, Mix{.seconds = 12, .kicks = Every(c.period, 0.5, 12)}.Render());
    EXPECT_NEAR(onsets.Bpm(), c.bpm, 0.5) << c.period;
  }
}

TEST(RadioOnsets, KicksAreFoundWithinTwentyMillisecondsAfterTheSettling) {
  // Kicks in the middle of an analysis frame: the detector reports the end of the frame that rose.
  auto kicks = Every(0.5, 0.507, 20);
  RadioOnsets onsets;
  // Blocks of 777 samples keep the block edges from lining up with the kicks.
  FeedInChunks(onsets, Mix{.kicks = kicks}.Render(), 777);
  ASSERT_FALSE(onsets.Beats.empty());
  EXPECT_GE(onsets.Beats.front(), 3.8);
  for (double beat : onsets.Beats) {
    double nearest = *std::min_element(kicks.begin(), kicks.end(),
                                       [&](double a, double b) { return std::abs(a - beat) < std::abs(b - beat); });
    // A beat may lag its kick but not precede it, since the rise has to be heard first.
    EXPECT_GE(beat, nearest);
    EXPECT_LE(beat - nearest, 0.02);
  }
  // Kicks from 4.007 s to 19.507 s make 32, so at most two may be lost.
  EXPECT_GE(onsets.Beats.size(), 30u);  // nearly every kick from 3.8 s on
}

TEST(RadioOnsets, NotesFollowTheRulesOfEveryDifficulty) {
  Mix mix{.seconds = 30, .kicks = Every(0.5, 0.5, 30), .tones = {{8, 10}, {14, 15.5}, {20, 23}}};
  auto pcm = mix.Render();
  for (int difficulty = 0; difficulty <= 3; ++difficulty) {
    RadioOnsets onsets;
    onsets.SetDifficulty(difficulty);
    FeedInChunks(onsets, pcm);
    ASSERT_FALSE(onsets.Ready.empty()) << difficulty;
    int id = 0;
    for (const auto& note : onsets.Ready) {
      // Ids count up from 0 without gaps, in the order of Ready.
      EXPECT_EQ(note.id, id);
      EXPECT_EQ(note.event_id, id);
      ++id;
      EXPECT_GE(note.time, 3.8);
      EXPECT_GE(note.lane, 0);
      EXPECT_LE(note.lane, 3);
      if (note.kind == "hold" || note.kind == "hold_swipe") {
        EXPECT_EQ(note.voice, "radio-sustain");
      }
      if (difficulty == 0) {
        EXPECT_NE(note.kind, "swipe");
      }
    }
    for (std::size_t i = 1; i < onsets.Ready.size(); ++i)
      EXPECT_LE(onsets.Ready[i - 1].time, onsets.Ready[i].time) << difficulty;
    // While a hold or slide occupies a thumb, no note lands on that thumb and none is a swipe.
    int sustained = 0, slides = 0;
    for (const auto& held : onsets.Ready) {
      // Only notes with a length occupy a thumb; taps and swipes are passed over as holders.
      if (held.end_time <= held.time) continue;
      ++sustained;
      if (held.kind == "slide") ++slides;
      for (const auto& note : onsets.Ready) {
        // Both ends are exclusive, so a note struck together with the hold is allowed, and the
        // held note does not get compared with itself.
        if (note.time <= held.time || note.time >= held.end_time) continue;
        // Lanes 0 and 1 belong to one thumb and 2 and 3 to the other, which is what halving the
        // lane tells apart.
        EXPECT_NE(note.lane / 2, held.lane / 2) << difficulty << " at " << note.time;
        EXPECT_NE(note.kind, "swipe") << difficulty << " at " << note.time;
      }
    }
    // Without a sustained note the checks above would pass without having tested anything.
    EXPECT_GT(sustained, 0) << difficulty;
    if (difficulty == 3) {
      // On the highest difficulty slides alternate with the other sustained notes. The division
      // rounds down, so of three sustained notes one is a slide.
      EXPECT_EQ(slides, sustained / 2);
    }
  }
}

// The stream reaches the detector in whatever blocks the decoder hands out: the notes must be the
// same to the last bit however it was cut.
TEST(RadioOnsets, TheNotesDoNotDependOnHowTheStreamIsCutIntoBlocks) {
  Mix mix{.seconds = 30, .kicks = Every(0.3, 0.5, 30), .tones = {{8, 10}, {14, 15.5}, {20, 23}}};
  auto pcm = mix.Render();
  for (int difficulty = 0; difficulty <= 3; ++difficulty) {
    RadioOnsets whole;
    whole.SetDifficulty(difficulty);
    // The reference run gets the entire stream as a single block.
    whole.Feed(pcm.data(), static_cast<int>(pcm.size()), 0);
    ASSERT_GE(whole.Ready.size(), 20u) << difficulty;
    // The sizes run from one sample at a time to blocks that do not divide the stream evenly.
    // Times are compared exactly, so a note's time must not be computed from the block it arrived
    // in.
    for (int chunk : {1, 441, 1000, 2205, 7919}) {
      SCOPED_TRACE(testing::Message() << "difficulty " << difficulty << ", blocks of " << chunk);
      RadioOnsets cut;
      cut.SetDifficulty(difficulty);
      FeedInChunks(cut, pcm, chunk);
      ASSERT_EQ(cut.Ready.size(), whole.Ready.size());
      for (std::size_t i = 0; i < cut.Ready.size(); ++i) {
        EXPECT_EQ(cut.Ready[i].time, whole.Ready[i].time) << i;
        EXPECT_EQ(cut.Ready[i].end_time, whole.Ready[i].end_time) << i;
        EXPECT_EQ(cut.Ready[i].lane, whole.Ready[i].lane) << i;
        EXPECT_EQ(cut.Ready[i].kind, whole.Ready[i].kind) << i;
      }
      EXPECT_EQ(cut.Beats, whole.Beats);
    }
  }
}

TEST(RadioOnsets, DisablingPlacesPendingOnsetsAndThenStops) {
  auto pcm = Mix{.seconds = 12, .kicks = Every(0.5, 0.5, 12)}.Render();
  RadioOnsets onsets;
  // The cut lies 300 samples past 8 s, leaving the analysis partway through its work when it is
  // disabled.
  FeedInChunks(onsets, std::vector<float>(pcm.begin(), pcm.begin() + 8 * kRate + 300));
  std::size_t before = onsets.Ready.size();
  onsets.SetEnabled(false);
  std::size_t placed = onsets.Ready.size();
  // Switching off settles onsets that were still waiting, so Ready may grow during this call, but
  // not afterwards.
  EXPECT_GE(placed, before);
  // Emptied so that a beat found after disabling would show up below.
  onsets.Beats.clear();
  std::vector<float> rest(pcm.begin() + 8 * kRate + 300, pcm.end());
  // The time continues where the first part stopped, so the detector sees one unbroken stream.
  onsets.Feed(rest.data(), static_cast<int>(rest.size()), (8.0 * kRate + 300) / kRate);
  EXPECT_EQ(onsets.Ready.size(), placed);
  EXPECT_TRUE(onsets.Beats.empty());
  EXPECT_NEAR(onsets.Bpm(), 120, 0.5);  // the analysis ran on
}

TEST(RadioOnsets, GeneratedNotesAlwaysGrowAValidRadioSession) {
  Mix mix{.seconds = 40, .kicks = Every(0.5, 0.5, 40), .tones = {{6, 9}, {12, 13}, {18, 22}, {30, 33}}};
  auto pcm = mix.Render();
  for (int difficulty = 0; difficulty <= 3; ++difficulty) {
    ChartData endless;
    endless.duration = 31536000;  // the radio session runs for a year of ring time
    endless.notes = std::vector<NoteData>{};
    RhythmSession session(endless, 0.135, 0.135);
    RadioOnsets onsets;
    onsets.SetDifficulty(difficulty);
    std::size_t generated = 0;
    for (std::size_t at = 0; at < pcm.size(); at += 2205) {  // a tenth of a second per frame
      int length = static_cast<int>(std::min<std::size_t>(2205, pcm.size() - at));
      onsets.Feed(pcm.data() + at, length, static_cast<double>(at) / kRate);
      generated += onsets.Ready.size();
      // AppendRadio drops an unsuitable note silently, so the absence of an exception proves
      // little; the count compared at the end shows that none was dropped.
      EXPECT_NO_THROW(session.AppendRadio(onsets.Ready)) << difficulty;
      // The detector only adds to Ready. Without clearing it, the next pass would append the same
      // notes again.
      onsets.Ready.clear();
    }
    EXPECT_GT(generated, 20u) << difficulty;
    // Every generated note is one the session accepts as it is.
    EXPECT_EQ(static_cast<std::size_t>(session.Count()), generated) << difficulty;
  }
}

}  // namespace
}  // namespace tiko
