// The audio clock on the captured null output: every impulse of the stems sounds on the output
// sample whose audio time is the impulse's song time, after a start at a half-sample song time,
// a pause and resume, a brake and a rewind, an output rate change, a medley's boundary and ten
// minutes of play.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "core/chart/MedleyPlan.h"
#include "game/audio/AudioClockRig.h"

namespace tiko::test {
namespace {

constexpr double kEvery = 0.25;
constexpr double kFirst = 0.5;

struct Case {
  int clipRate;
  float rate;
  int tolerance;  // output samples
};

class AudioClockCapture : public ::testing::TestWithParam<Case> {};

TEST_P(AudioClockCapture, ImpulsesSoundWhereTheClockSaysTheyAre) {
  const Case c = GetParam();
  AudioClockRig rig;
  ImpulseGrid grid{c.clipRate, kEvery, kFirst};
  auto bed = ImpulseStem(c.clipRate, 40, kEvery, kFirst);
  rig.clock->Configure(bed, SilentStem(c.clipRate, 40));
  rig.clock->SetPlaybackRate(c.rate);
  EXPECT_EQ(rig.clock->Clock.Rate(), static_cast<double>(c.rate));
  auto heardSince = [&](const char* phase, int outputRate = 48000) {
    int heard =
        ExpectImpulsesOnTime(rig.TakeLeft(), rig.captureDsp, outputRate, rig.clock->Clock, grid, 0, c.tolerance);
    EXPECT_GE(heard, 4) << phase;
  };

  // A start at a half-sample song time with a lead of 2 s (divided by the rate).
  rig.Frames(0.1);
  rig.Capture();
  double half = (c.clipRate * 3 + 0.5) / c.clipRate;
  rig.clock->StartAt(half, 2, true);
  rig.Frames(2 / c.rate + 2);
  heardSince("start");

  // Pause, then resume with its lead-in.
  rig.clock->Pause();
  rig.Frames(0.3);
  rig.Capture();
  rig.clock->Resume();
  EXPECT_TRUE(rig.clock->IsResuming());
  rig.Frames(1.5 / c.rate + 2);
  EXPECT_FALSE(rig.clock->IsResuming());
  heardSince("resume");

  // A brake, then a rewind to an earlier point.
  rig.clock->BrakePause();
  rig.Frames(0.6);
  EXPECT_FALSE(rig.clock->Braking());
  rig.Capture();
  rig.clock->ResumeAt(4.2);
  rig.Frames(1.5 / c.rate + 2);
  heardSince("rewind");

  // The output reopens at 44.1 kHz while the music plays: DSP time goes on, and so does the music.
  rig.output->Mixer().ChangeRate(44100);
  rig.Frames(0.05);
  rig.Capture();
  rig.Frames(2);
  heardSince("new output rate", 44100);
}

INSTANTIATE_TEST_SUITE_P(RatesAndClips, AudioClockCapture,
                         ::testing::Values(Case{48000, 1.0f, 0}, Case{44100, 1.0f, 1}, Case{48000, 0.8f, 1},
                                           Case{44100, 0.8f, 1}, Case{48000, 0.5f, 1}, Case{44100, 0.5f, 1}));

TEST(AudioClockCaptureLong, AtMinuteTenTheImpulsesStillLandOnTheirSamples) {
  AudioClockRig rig;
  ImpulseGrid grid{44100, 10, 1};
  auto stem = ImpulseStem(44100, 500, 10, 1);  // both stems share it: one clip of 500 s is enough
  rig.clock->Configure(stem, stem);
  rig.clock->SetPlaybackRate(0.8f);
  rig.clock->StartAt(0.5, 0.15, true);
  // Ten minutes of output at rate 0.8 (480 s of the stems), rendered straight through.
  rig.output->AdvanceTo(590);
  rig.Capture();
  rig.output->AdvanceTo(603);  // impulse at song 481 sounds near minute ten
  int heard = ExpectImpulsesOnTime(rig.TakeLeft(), rig.captureDsp, 48000, rig.clock->Clock, grid, 0, 1);
  EXPECT_GE(heard, 1);
}

TEST(AudioClockCaptureLong, ASongWindowShiftsSongTimeByItsStart) {
  AudioClockRig rig;
  ImpulseGrid grid{48000, kEvery, kFirst};
  rig.clock->Configure(ImpulseStem(48000, 20, kEvery, kFirst), SilentStem(48000, 20));
  rig.clock->SetWindow(3.3, 10);
  rig.Frames(0.05);
  rig.Capture();
  rig.clock->StartAt(1, 0.5, false);
  rig.Frames(3);
  int heard = ExpectImpulsesOnTime(rig.TakeLeft(), rig.captureDsp, 48000, rig.clock->Clock, grid, 3.3, 0);
  EXPECT_GE(heard, 8);
  EXPECT_NEAR(rig.clock->SourcePosition(), 3.3 + rig.clock->AudioNow(), 1e-12);
}

// A recording of a minute for the medley: a tap every half second, bar lines every 5 s, one
// section, no vocals, so its hook is found where the medley's rules put it.
ChartData Recording(const char* id) {
  ChartData chart;
  chart.song_id = id;
  chart.title = id;
  chart.chart_revision = "full-1";
  chart.duration = 60;
  chart.source_start = 2;
  chart.notes.emplace();
  chart.beat_times.emplace();
  for (int i = 0; i < 120; ++i) {
    NoteData tap;
    tap.id = i;
    tap.time = 0.5 * i;
    tap.lane = i % 4;
    tap.kind = "tap";
    tap.voice = "kick";
    chart.notes->push_back(std::move(tap));
  }
  for (int i = 0; i * 1.25 < 60; ++i) chart.beat_times->push_back(1.25 * i);
  chart.sections = std::vector<SongSection>{SongSection{"Refrain", 0, 60, 0.8f}};
  return chart;
}

// Across the crossfade from the first segment to the second, every impulse heard (of either
// segment, at its gain) sounds on the output sample whose audio time is its medley time.
TEST(AudioClockCaptureMedley, ImpulsesOfBothSegmentsLandOnTheirSamplesAcrossABoundary) {
  AudioClockRig rig;
  auto plan = std::make_shared<const MedleyPlan>(std::vector<ChartData>{Recording("a"), Recording("b"), Recording("c")},
                                                 "2026-03-01", "hard");
  // Each segment's impulses on a grid of its own, so the two heard in the crossfade never merge.
  const std::array<double, 3> firsts{0.5, 0.57, 0.64};
  std::vector<TikoAudioClock::Clip> beds, drums;
  for (int i = 0; i < 3; ++i) {
    beds.push_back(ImpulseStem(48000, 70, kEvery, firsts[static_cast<std::size_t>(i)]));
    drums.push_back(SilentStem(48000, 70));
  }
  rig.clock->ConfigureMedley(beds, drums, plan);
  double boundary = plan->Starts()[1];
  rig.Frames(0.1);
  rig.Capture();
  rig.clock->StartAt(boundary - 1.5, 0.5, false);
  rig.Frames(4);
  std::vector<float> left = rig.TakeLeft();
  std::array<int, 2> heard{};
  for (std::size_t i = 1; i + 1 < left.size(); ++i) {
    if (!(left[i] > 0.02f && left[i] >= left[i - 1] && left[i] > left[i + 1])) continue;
    double song = rig.clock->Clock.AudioTime(rig.captureDsp + static_cast<double>(i) / 48000);
    double best = 1e9;
    int from = -1;
    for (int k = 0; k < 2; ++k) {
      if (plan->Gain(k, song) <= 0) continue;
      ImpulseGrid grid{48000, kEvery, firsts[static_cast<std::size_t>(k)]};
      double source = song - plan->Starts()[k] + plan->SourceStarts()[k];
      double off = (grid.Nearest(source) - source) * 48000;
      if (std::abs(off) < std::abs(best)) {
        best = off;
        from = k;
      }
    }
    ASSERT_GE(from, 0) << "an impulse outside both segments at song " << song;
    EXPECT_EQ(std::llround(best), 0) << "segment " << from << " at song " << song;
    ++heard[static_cast<std::size_t>(from)];
  }
  EXPECT_GE(heard[0], 3) << "the first segment before and in the crossfade";
  EXPECT_GE(heard[1], 6) << "the second segment in and after the crossfade";
}

}  // namespace
}  // namespace tiko::test
