// The lounge's music player on the captured null output: where a start lands, how positions wrap
// and round, pause and resume, the loop count, the mute, the level meter and stems of unequal
// length looping together.

#include "game/online/lounge/TikoLoungeAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Object.h"
#include "game/audio/AudioClockRig.h"

namespace tiko {
namespace {

// The tests place two stems in a player, start it, step the rig's time and compare the captured
// output or the reported position with sample arithmetic. Most stems are silent but for one
// sample, so the index of that sample in the capture is the time it was heard. Stems have to be
// set before Begin, and Capture has to come right before the start being measured, because indices
// count from there.
constexpr int kRate = 48000;
// The delay between Begin or Resume and the first sound; expected times below add it.
constexpr double kLead = TikoLoungeAudio::kLead;
constexpr float kShare = TikoLoungeAudio::kVoiceShare;

// The place must lie inside the clip: at has to round to a sample below the length. Height 0 gives
// a silent stem that still has a length.
std::shared_ptr<engine::AudioClip> Impulses(double seconds, double at, float height = 1) {
  engine::PcmData pcm{1, kRate, {}};
  pcm.samples.assign(static_cast<std::size_t>(std::llround(seconds * kRate)), 0.0f);
  pcm.samples[static_cast<std::size_t>(std::llround(at * kRate))] = height;
  return engine::AudioClip::FromPcm("impulse", std::move(pcm));
}

std::shared_ptr<engine::AudioClip> Sine(double seconds, double hz, float amplitude) {
  engine::PcmData pcm{1, kRate, {}};
  for (long i = 0; i < std::lround(seconds * kRate); ++i)
    pcm.samples.push_back(amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * i / kRate)));
  return engine::AudioClip::FromPcm("sine", std::move(pcm));
}

struct LoungeRig : test::AudioClockRig {
  LoungeRig() : AudioClockRig("1/100") {
    player = engine::Object::Create("Live-Lounge separate music transport")->AddComponent<TikoLoungeAudio>();
  }
  // Stem 0 is the bed and stem 1 the drums; Ready is expected only with both in place.
  void Stems(std::shared_ptr<engine::AudioClip> bed, std::shared_ptr<engine::AudioClip> drums) {
    player->SetStem(0, std::move(bed), false);
    player->SetStem(1, std::move(drums), false);
    ASSERT_TRUE(player->Ready());
  }
  // Output samples (from the capture's start) that are not silent.
  static std::vector<std::pair<long, float>> Heard(const std::vector<float>& left) {
    std::vector<std::pair<long, float>> heard;
    for (std::size_t i = 0; i < left.size(); ++i)
      if (std::fabs(left[i]) > 1e-6f) heard.emplace_back(static_cast<long>(i), left[i]);
    return heard;
  }
  TikoLoungeAudio* player = nullptr;
};

TEST(LoungeAudio, BothVoicesStartOnOneSampleALeadAfterBegin) {
  LoungeRig rig;
  rig.Stems(Impulses(2, 0.5), Impulses(2, 0.5, 0.5f));
  rig.Capture();
  // The start at 0.4 is 0.1 s before the impulse, so it sounds 0.1 s after the lead. Voices one
  // sample apart would leave two entries in the list instead of one summed value.
  rig.player->Begin(0.4, 1);
  EXPECT_FALSE(rig.player->Audible()) << "not before the scheduled start";
  rig.Frames(0.3);
  auto heard = LoungeRig::Heard(rig.TakeLeft());
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].first, std::lround((kLead + 0.1) * kRate));
  EXPECT_FLOAT_EQ(heard[0].second, 1.5f * kShare);
  EXPECT_TRUE(rig.player->Audible());
}

TEST(LoungeAudio, StartPositionsWrapIntoTheSongAndRoundHalvesToEven) {
  LoungeRig rig;
  rig.Stems(Impulses(2, 1.0), Impulses(2, 1.0));
  struct Case {
    double source, wrapped;
  };
  // The song is 2 s long: -1 becomes 1, 4 becomes 0 and 2.5 becomes 0.5.
  for (const Case& c : {Case{-1, 1}, Case{2 + 2, 0}, Case{2 + 0.5, 0.5}}) {
    rig.player->Begin(c.source, 1);
    EXPECT_NEAR(rig.player->SourceTime(), c.wrapped, 1e-9) << c.source;
  }
  const engine::AudioMixer& mixer = rig.app.Audio().Mixer();
  // Half samples separate the rounding rules: 10.5 goes to 10 and 11.5 to 12, where rounding
  // halves up would give 11 for the first.
  rig.player->Begin(10.5 / kRate, 1);
  EXPECT_EQ(mixer.Position(rig.player->voices[0]), 10);
  rig.player->Begin(11.5 / kRate, 1);
  EXPECT_EQ(mixer.Position(rig.player->voices[1]), 12);
}

TEST(LoungeAudio, ResumeContinuesAtThePausedPositionALeadAfterTheCall) {
  LoungeRig rig;
  rig.Stems(Impulses(4, 1.0), Impulses(4, 1.0));
  rig.player->Begin(0.5, 1);
  rig.Frames(0.12 + 0.3);  // the start sounds, then 0.3 s play: the bed is at 0.8
  rig.player->Pause();
  EXPECT_NEAR(rig.player->SourceTime(), 0.8, 1.0 / kRate + 1e-9);
  rig.Frames(0.5);
  EXPECT_NEAR(rig.player->SourceTime(), 0.8, 1.0 / kRate + 1e-9) << "a paused player keeps its place";
  // The capture starts after the pause, so the index counts from Resume. The place is 0.8 and the
  // impulse 1.0, which leaves 0.2 s after the lead.
  rig.Capture();
  rig.player->Resume(1);
  rig.Frames(0.5);
  auto heard = LoungeRig::Heard(rig.TakeLeft());
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_NEAR(static_cast<double>(heard[0].first) / kRate, kLead + 0.2, 1.5 / kRate);
}

TEST(LoungeAudio, TheLoopCountGrowsPerWrapButNeverWhilePausedOrMuted) {
  LoungeRig rig;
  rig.Stems(Impulses(3, 0.2), Impulses(3, 0.2));  // a wrap is a jump back of more than a second
  rig.player->Begin(0, 1);
  // 7.5 s of a 3 s song pass its end at 3 and at 6, hence two loops.
  rig.Frames(0.12 + 7.5);
  EXPECT_EQ(rig.player->Loop(), 2);
  rig.player->Pause();
  // Four seconds are longer than the song, so a count that went on during the pause would have
  // grown.
  rig.Frames(4);
  EXPECT_EQ(rig.player->Loop(), 2);
  rig.player->Resume(0);
  rig.Frames(0.5);
  EXPECT_FALSE(rig.player->Audible()) << "muted";
  rig.Capture();
  // The song stood at about 1.5 s, so the muted stretch crosses its end and would add a loop if it
  // counted.
  rig.Frames(3.5);
  EXPECT_TRUE(LoungeRig::Heard(rig.TakeLeft()).empty()) << "gain 0 is silent";
  EXPECT_EQ(rig.player->Loop(), 2);
}

TEST(LoungeAudio, TheLevelIsFourTimesTheBedsRms) {
  LoungeRig rig;
  // The drums are silent, so the level can come from the bed alone. At 375 Hz a period is exactly
  // 128 samples.
  rig.Stems(Sine(2, 375, 0.25f), Impulses(2, 1.9, 0));
  rig.player->Begin(0, 1);
  rig.Frames(0.5);
  // A sine's RMS is its amplitude divided by the square root of 2. The second check states the
  // result as a plain number, so a changed voice share is noticed too.
  EXPECT_NEAR(rig.player->Level, 4 * 0.25 * kShare / std::numbers::sqrt2, 2e-3);
  EXPECT_NEAR(rig.player->Level, 0.502, 1e-3);
}

TEST(LoungeAudio, AShorterDrumStemKeepsItsBeatOnTheSameSampleEveryLoop) {
  LoungeRig rig;
  // Looping on its own length, the drum would hit at 0.3, 1.25 and 2.2. Tied to the 1 s bed it
  // hits at 0.3, 1.3, 2.3 and 3.3.
  rig.Stems(Impulses(1, 0.9, 0), Impulses(0.95, 0.3));
  rig.Capture();
  rig.player->Begin(0, 1);
  rig.Frames(3.5);
  auto heard = LoungeRig::Heard(rig.TakeLeft());
  ASSERT_EQ(heard.size(), 4u);
  long first = std::lround((kLead + 0.3) * kRate);
  for (std::size_t loop = 0; loop < heard.size(); ++loop)
    EXPECT_EQ(heard[loop].first, first + static_cast<long>(loop) * kRate) << "loop " << loop;
}

TEST(LoungeAudio, StopLetsGoOfBothStems) {
  LoungeRig rig;
  rig.Stems(Impulses(1, 0.5), Impulses(1, 0.5));
  rig.player->Begin(0, 1);
  // Stop gives up the stems as well as the playback, so they must be set again before another
  // Begin has any effect.
  rig.player->Stop();
  EXPECT_FALSE(rig.player->Ready());
  EXPECT_FALSE(rig.player->playing);
  rig.player->Begin(0, 1);
  EXPECT_FALSE(rig.player->playing) << "nothing to play";
}

}  // namespace
}  // namespace tiko
