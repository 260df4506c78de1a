// The audio clock's rules: its failures (state unchanged), leads, cue rounding, pre-roll, pause
// and lead-in, frozen time words, clamps, fade, brake, spin-down and output changes.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "base/Errors.h"
#include "content/AudioCodecs.h"
#include "game/audio/AudioClockRig.h"

namespace tiko::test {
namespace {

using Clip = std::shared_ptr<engine::AudioClip>;

// Each frame is 0.01 s, so Frames(0.5) runs 50 of them. The references bind to the rig's clock and
// mixer, so the rig has to stay the first member.
struct ClockTest : ::testing::Test {
  AudioClockRig rig{"1/100"};
  TikoAudioClock& clock = *rig.clock;
  engine::AudioMixer& mixer = rig.output->Mixer();
  double Dsp() const { return rig.output->DspNow(); }
  // Both stems get the same rate and length, as Configure demands. The low default rate keeps 20 s
  // down to 20000 samples a clip and makes a sample exactly a millisecond.
  void Song(double seconds = 20, int rate = 1000) {
    clock.Configure(SilentStem(rate, seconds), SilentStem(rate, seconds));
  }
};

// Turns a throwing call into its message. An empty result means the call went through, which is
// how the tables below write an accepted case.
std::string Failure(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

// The cases share one clock and run in table order: the first two need it still without a song, so
// they must stay ahead of the case whose stems are accepted. The stem lengths bracket the
// tolerance, as a difference of 0.02 s passes and one of 0.04 s is refused.
TEST_F(ClockTest, FailuresNameTheirCause) {
  struct Case {
    const char* name;
    std::function<void(TikoAudioClock&)> call;
    const char* message;
  };
  const Case cases[] = {
      {"start before a song", [](TikoAudioClock& c) { c.StartAt(0, 1, true); }, "Choose a song first."},
      {"window without audio", [](TikoAudioClock& c) { c.SetWindow(0, 1); }, "Invalid musical window."},
      {"no drums", [](TikoAudioClock& c) { c.Configure(SilentStem(1000, 1), nullptr); }, "Missing musical stems."},
      {"rates differ", [](TikoAudioClock& c) { c.Configure(SilentStem(1000, 1), SilentStem(2000, 1)); },
       "Musical stems must share a sample rate and duration."},
      {"120.00 and 120.04 s", [](TikoAudioClock& c) { c.Configure(SilentStem(100, 120.00), SilentStem(100, 120.04)); },
       "Musical stems must share a sample rate and duration."},
      {"120.00 and 120.02 s accepted",
       [](TikoAudioClock& c) { c.Configure(SilentStem(100, 120.00), SilentStem(100, 120.02)); }, ""},
      {"medley of two",
       [](TikoAudioClock& c) {
         c.ConfigureMedley({nullptr, nullptr}, {nullptr, nullptr}, nullptr);
       },
       "Three loaded stem pairs are required."},
  };
  for (const Case& c : cases) EXPECT_EQ(Failure([&] { c.call(clock); }), c.message) << c.name;
}

TEST_F(ClockTest, AWindowMustLieInsideTheRecording) {
  Song(20);
  // The pairs are start and length. 15 + 5.1 ends 0.1 s past the 20 s recording; NaN is listed
  // because it fails every ordered comparison and could slip through a plain range check.
  for (auto window : {std::pair{-0.1, 5.0}, {0.0, 0.0}, {15.0, 5.1}, {NAN, 1.0}, {0.0, INFINITY}})
    EXPECT_EQ(Failure([&] { clock.SetWindow(window.first, window.second); }), "Invalid musical window.")
        << window.first << " " << window.second;
  // An overhang of 0.05 s is still tolerated.
  EXPECT_EQ(Failure([&] { clock.SetWindow(15, 5.05); }), "");
}

TEST_F(ClockTest, AStartThatFailsLeavesABrakeRunning) {
  Song();
  clock.StartAt(1, 0.15, true);
  rig.Frames(0.5);
  clock.BrakePause();
  // Taking the clip's samples away makes the next start throw. No frame runs after the brake
  // begins, so it can't have ended by itself, and only a start that changed state before its
  // checks could have cancelled it.
  mixer.Clip(clock.BackingVoice())->Unload();
  EXPECT_EQ(Failure([&] { clock.StartAt(1, 1, true); }), "Song audio is still loading.");
  EXPECT_TRUE(clock.Braking());
}

TEST_F(ClockTest, LeadsAreAtLeastAFifthOfASecondDividedByTheRate) {
  struct Case {
    float rate;
    double lead, soundsAfter;
  };
  // The lead is raised to 0.15 s first and divided by the rate afterwards: 0.1 at rate 0.8 becomes
  // 0.15 / 0.8 = 0.1875 s, and 2 at rate 0.5 becomes 4 s.
  for (Case c : {Case{1, 0.01, 0.15}, Case{1, 2, 2}, Case{0.5f, 2, 4}, Case{0.8f, 0.1, 0.1875}}) {
    Song();
    clock.SetPlaybackRate(c.rate);
    double now = Dsp();
    clock.StartAt(5, c.lead, false);
    // The clock is asked about DSP times still ahead, 2 ms either side of the expected moment, so
    // no frames need to run.
    EXPECT_FALSE(clock.Clock.IsAdvancing(now + c.soundsAfter - 0.002)) << c.rate << " " << c.lead;
    EXPECT_TRUE(clock.Clock.IsAdvancing(now + c.soundsAfter + 0.002)) << c.rate << " " << c.lead;
    EXPECT_EQ(clock.AudioNow(), 5.0);
  }
}

TEST_F(ClockTest, CuesRoundHalfToEvenAndStopAtTheLastSample) {
  Song(20, 1024);  // halves of a sample are exact binary fractions
  struct Case {
    double song, anchored;
  };
  // 2 s is sample 2048, so the first two cases ask for samples 2053.5 and 2054.5 and both land on
  // the even 2054; rounding halves away from zero would give 2055 for the second. The last lies
  // far past the end and is held at sample 20479.
  for (Case c :
       {Case{2 + 5.5 / 1024, 2 + 6.0 / 1024}, Case{2 + 6.5 / 1024, 2 + 6.0 / 1024}, Case{1e6, 20 - 1.0 / 1024}}) {
    clock.StartAt(c.song, 1, false);
    EXPECT_NEAR(clock.AudioNow(), c.anchored, 1e-12) << c.song;
  }
}

// With the last argument true, song time starts at 10 − 2 = 8 and reaches 10 when the lead is
// over. With false it waits at 10 through the lead.
TEST_F(ClockTest, PrerollRunsSongTimeUpToTheStartPoint) {
  Song();
  clock.StartAt(10, 2, true);
  EXPECT_NEAR(clock.AudioNow(), 8, 0.01);
  rig.Frames(2.0);
  EXPECT_NEAR(clock.AudioNow(), 10, 0.01);
  clock.StartAt(10, 2, false);
  EXPECT_EQ(clock.AudioNow(), 10);
}

TEST_F(ClockTest, APauseInsideTheLeadInKeepsTheResumePoint) {
  Song();
  clock.StartAt(6, 0.15, true);
  rig.Frames(1);
  clock.Pause();
  clock.Resume();
  // Resume steps back 1.5 s for its lead-in, so adding 1.5 gives the point where play was paused.
  // A second pause must return to that point and not to the one reached in the lead-in, or
  // repeated pauses would creep backwards through the song.
  double resumePoint = clock.AudioNow() + 1.5;
  rig.Frames(0.5);
  EXPECT_TRUE(clock.IsResuming());
  clock.Pause();
  EXPECT_NEAR(clock.AudioNow(), resumePoint, 1e-9);
  clock.Resume();
  EXPECT_NEAR(clock.ResumeRemaining(), 1.5, 0.001);
  EXPECT_NEAR(clock.AudioNow(), resumePoint - 1.5, 0.001);
}

TEST_F(ClockTest, ResumingFromTheOpeningLeadStartsAtZero) {
  Song();
  clock.StartAt(0, 2, true);
  rig.Frames(0.5);
  clock.Pause();
  EXPECT_LT(clock.AudioNow(), 0);
  // The negative target is held at 0. The lead-in takes 1.5 of the 1.6 s that follow, which leaves
  // song time at 0.1.
  clock.ResumeAt(-3);
  rig.Frames(1.6);
  EXPECT_NEAR(clock.AudioNow(), 0.1, 0.02);
}

TEST_F(ClockTest, WhilePausedEveryTimeWordIsTheFrozenJudgementTime) {
  Song();
  clock.Clock.OffsetSeconds = 0.05;
  clock.SetPlaybackRate(0.8f);
  clock.StartAt(3, 0.15, true);
  rig.Frames(1);
  clock.Pause();
  double frozen = clock.Now();
  // The offset counts in real seconds, so it is scaled by the rate: 0.05 × 0.8 = 0.04 song
  // seconds. The factor stays a float because the double 0.8 differs by about 6e-10 here, more
  // than the tolerance.
  EXPECT_NEAR(frozen, clock.AudioNow() + 0.05 * 0.8f, 1e-12);
  rig.Frames(0.3);
  EXPECT_EQ(clock.Now(), frozen);
  // Input stamps far before and far after the pause must give the frozen time too.
  EXPECT_EQ(clock.AtInput(-100), frozen);
  EXPECT_EQ(clock.AtInput(1e6), frozen);
  EXPECT_EQ(clock.VisualNow(), frozen);
}

TEST_F(ClockTest, RateAndBalanceAreClamped) {
  for (auto [in, out] : {std::pair{0.3f, 0.5f}, {1.2f, 1.0f}, {0.75f, 0.75f}}) {
    clock.SetPlaybackRate(in);
    EXPECT_EQ(clock.PlaybackRate(), out);
    EXPECT_EQ(clock.Clock.Rate(), static_cast<double>(out));
  }
  for (auto [in, out] : {std::pair{-1, 0}, {5, 2}, {1, 1}}) {
    clock.SetMonitorMix(in);
    EXPECT_EQ(clock.MonitorMix(), out);
  }
}

TEST_F(ClockTest, TheMusicFadesInOverItsFirstSongSeconds) {
  Song();
  clock.MasterGain = 0.9f;
  clock.StartAt(0.06, 0.15, false);
  // Without pre-roll the clock waits at 0.06, where the fade stands at one half. By song time 5
  // below, the fade is complete and only the gains and the monitor mix count.
  EXPECT_NEAR(mixer.Volume(clock.BackingVoice()), 0.5 * 0.9 * 0.71, 1e-6);
  clock.SetMonitorMix(1);
  clock.StartAt(5, 0.15, false);
  EXPECT_NEAR(mixer.Volume(clock.BackingVoice()), 0.9 * 0.71 * 0.42, 1e-6);
  EXPECT_NEAR(mixer.Volume(clock.DrumVoice()), 0.9 * 0.71 * 1.18, 1e-6);
}

TEST_F(ClockTest, HalfwayThroughABrakeThePitchAndVolumeFall) {
  Song();
  clock.StartAt(2, 0.15, true);
  rig.Frames(1);
  double frozen = clock.AudioNow();
  clock.BrakePause();
  // The brake lasts 0.42 s. Song time freezes as soon as it begins, while the voice goes on
  // sounding and slows down.
  rig.Frames(0.21);  // r = (0.42 − 0.21) / 0.42
  EXPECT_FALSE(clock.IsRunning());
  EXPECT_EQ(clock.AudioNow(), frozen);
  EXPECT_NEAR(mixer.Pitch(clock.BackingVoice()), 0.34, 1e-5);
  EXPECT_NEAR(mixer.Volume(clock.BackingVoice()), 0.71 * std::sqrt(0.5), 1e-5);
  EXPECT_TRUE(mixer.IsPlaying(clock.BackingVoice()));
  // 0.51 s in all is past the brake's end. The pitch must be back at 1 by then, or the voice would
  // keep the slowed pitch.
  rig.Frames(0.3);
  EXPECT_FALSE(clock.Braking());
  EXPECT_FALSE(mixer.IsPlaying(clock.BackingVoice()));
  EXPECT_EQ(mixer.Pitch(clock.BackingVoice()), 1.0f);
}

TEST_F(ClockTest, ASpinDownLastsAtLeastATenthAndItsGainIsClamped) {
  Song();
  clock.SpinDown(3, 0.05, 1.5f);
  ASSERT_TRUE(clock.Spinning());
  engine::VoiceId voice = clock.SpinVoice(0);
  rig.app.RunFrame();
  EXPECT_LT(mixer.Pitch(voice), 0.62f);
  EXPECT_GT(mixer.Volume(voice), 0.5f);  // (1 − t²) × 0.55 with the gain held at 1
  // One frame and 0.06 s make 0.07 s, beyond the 0.05 asked for but inside the minimum of 0.1. The
  // next 0.06 s pass that minimum.
  rig.Frames(0.06);
  EXPECT_TRUE(clock.Spinning());
  rig.Frames(0.06);
  EXPECT_FALSE(clock.Spinning());
  // A radio set up from a single clip without drums starts no spin-down.
  clock.ConfigureRadio(SilentStem(1000, 5), nullptr);
  clock.SpinDown(1, 1, 1);
  EXPECT_FALSE(clock.Spinning());
}

TEST_F(ClockTest, AnOutputChangePausesOnlyARunningClock) {
  int raised = 0;
  clock.OutputChanged.Subscribe([&] { ++raised; });
  // Raised before any song is configured, the change must still be passed on to subscribers.
  rig.output->OutputChanged.Raise();
  EXPECT_EQ(raised, 1);
  Song();
  clock.StartAt(1, 0.15, true);
  rig.output->OutputChanged.Raise();
  EXPECT_EQ(raised, 2);
  EXPECT_FALSE(clock.IsRunning());
}

TEST_F(ClockTest, StopSetsAudioTimeToZero) {
  Song();
  clock.StartAt(4, 0.15, true);
  rig.Frames(0.5);
  clock.Stop();
  EXPECT_EQ(clock.AudioNow(), 0);
  EXPECT_FALSE(mixer.IsPlaying(clock.BackingVoice()));
}

TEST_F(ClockTest, ARateChangeWhilePlayingKeepsSongTimeContinuous) {
  Song();
  clock.StartAt(2, 0.15, true);
  rig.Frames(1);
  double before = clock.AudioNow();
  clock.SetPlaybackRate(0.5f);
  // Until the sample the pitch changes on (at most a block ahead) the clock runs at the new rate.
  EXPECT_NEAR(clock.AudioNow(), before, 256.0 / 48000 * 0.5);
  rig.Frames(1);
  EXPECT_NEAR(clock.AudioNow(), before + 0.5, 0.01);
}

// A compressed stem of silence, decoded only when asked.
Clip EncodedStem(int rate, double seconds) {
  // This struct takes the rate before the channel count, the reverse of the engine's PcmData in
  // the rig.
  content::Pcm pcm{rate, 1, std::vector<float>(static_cast<std::size_t>(rate * seconds), 0.0f)};
  return engine::AudioClip::FromBytes("encoded", content::EncodeOgg(pcm, 0.4f, "stem"));
}

TEST(ClockOnRealTime, StemsDecodingOnWorkersAreCheckedOnceBothAreIn) {
  AudioClockRig rig(nullptr);
  TikoAudioClock& clock = *rig.clock;
  Clip bed = EncodedStem(48000, 20), drums = EncodedStem(44100, 20);
  // The rates differ, but that isn't known until both clips are decoded, so Configure has to
  // accept them. Its answer is kept here and checked after the wait.
  const std::string configured = Failure([&] { clock.Configure(bed, drums); });
  // The limit keeps a stuck decode from hanging the test; the load state checks after the loop
  // then fail.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while ((bed->LoadState() == engine::ClipLoadState::Loading || drums->LoadState() == engine::ClipLoadState::Loading) &&
         std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(bed->LoadState(), engine::ClipLoadState::Loaded);
  ASSERT_EQ(drums->LoadState(), engine::ClipLoadState::Loaded);
  const char* refusal = "Musical stems must share a sample rate and duration.";
  EXPECT_EQ(configured, "") << "the stems were still decoding";
  EXPECT_EQ(Failure([&] { clock.CheckStems(); }), refusal);
  // A start repeats the stem check, so a mismatched pair can't begin to play even if nobody called
  // CheckStems.
  EXPECT_EQ(Failure([&] { clock.StartAt(5, 1, true); }), refusal);
  EXPECT_FALSE(clock.IsRunning());
}

}  // namespace
}  // namespace tiko::test
