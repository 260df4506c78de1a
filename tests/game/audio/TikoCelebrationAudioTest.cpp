// The celebration cues on the real mixer, heard through the captured null output: cool-downs and
// the accent gap, takes in turn, Gain × intensity, the three voices mixed together, stops on
// pause, focus loss and disable, and the loading of the built cues.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/TempFolder.h"
#include "engine/audio/AudioClip.h"
#include "engine/scene/Object.h"
#include "game/GameTestApp.h"
#include "game/audio/AudioFocusRig.h"
#include "game/audio/TikoCelebrationAudio.h"

namespace tiko::test {
namespace {

using Clip = TikoCelebrationAudio::Clip;

// A mono clip of `seconds` at 48 kHz whose every sample is `level`: what it plays is read off the
// output directly.
Clip Level(float level, double seconds = 0.3) {
  // At 48 kHz the default 0.3 s makes 14400 equal samples, so the peak of the output is simply
  // level times volume, with no waveform to allow for.
  engine::PcmData pcm{1, 48000, {}};
  pcm.samples.assign(static_cast<std::size_t>(seconds * 48000), level);
  return engine::AudioClip::FromPcm("level", std::move(pcm));
}

class CelebrationTest : public AudioServiceTest {
 protected:
  CelebrationTest() { audio = Make(); }
  // Every cue is replaced by a base clip at 0.25 with no further takes, so tests depend on the
  // built sounds only where they ask for them.
  TikoCelebrationAudio* Make() {
    auto* made = engine::Object::Create("Celebration audio")->AddComponent<TikoCelebrationAudio>();
    for (const char* name : TikoCelebrationAudio::Names) made->Replace(name, Level(0.25f));
    return made;
  }
  // Cool-downs, counters and playing voices belong to the component, so a new one clears them all.
  // The frame completes the removal; until the last line the old pointer must not be used.
  void Fresh() {
    engine::Object::Destroy(&audio->Owner());
    app.RunFrame();
    audio = Make();
  }
  // The loudest sample of the left channel rendered over the next `seconds`.
  float Peak(double seconds) {
    output->SetCapture(true);
    // This first call throws away what was captured earlier, so the peak covers only the frames
    // run next.
    output->TakeCaptured();
    Frames(seconds);
    std::vector<float> stereo = output->TakeCaptured();
    float peak = 0;
    // The samples are interleaved left and right; a step of two reads the left channel alone.
    for (std::size_t i = 0; i < stereo.size(); i += 2) peak = std::max(peak, std::abs(stereo[i]));
    return peak;
  }

  TikoCelebrationAudio* audio = nullptr;
};

// The field events is the total after both cues: 2 when the second was taken, 1 when it was
// dropped or the first was unknown.
struct CooldownCase {
  const char* first;
  double after;  // seconds
  const char* second;
  int events;
};

TEST_F(CelebrationTest, CooldownsAndTheAccentGapDropCuesThatComeTooSoon) {
  // The pairs bracket each limit. Medal repeats after 0.4 s but not 0.2 s; row may follow medal
  // after 0.3 s but not 0.2 s, which is the gap shared by accents; finale needs more than 3.4 s
  // and is ready by 3.6 s. Finale and training do not hold others back, and an unknown name
  // neither counts nor starts a gap.
  const std::vector<CooldownCase> cases{
      {"medal", 0.2, "medal", 1},   {"medal", 0.4, "medal", 2},     {"medal", 0.2, "row", 1},
      {"medal", 0.3, "row", 2},     {"medal", 0.0, "finale", 2},    {"finale", 0.0, "medal", 2},
      {"training", 0.0, "roll", 2}, {"finale", 0.2, "training", 2}, {"finale", 3.4, "finale", 1},
      {"finale", 3.6, "finale", 2}, {"roll", 0.1, "shimmer", 1},    {"nonsense", 0.0, "medal", 1},
  };
  for (const CooldownCase& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second + " after " + std::to_string(c.after));
    Fresh();
    audio->Cue(c.first, 1);
    Frames(c.after);
    audio->Cue(c.second, 1);
    EXPECT_EQ(audio->Events, c.events);
    // Every call is on record, a dropped one too.
    int asked = 0;
    for (const char* name : TikoCelebrationAudio::Names) asked += audio->Requested(name);
    // The sum runs over the known names only, so the unknown cue is missing from it and one
    // request remains.
    EXPECT_EQ(asked, std::string(c.first) == "nonsense" ? 1 : 2);
  }
}

TEST_F(CelebrationTest, TakesPlayInTurnAndMissingTakesAreTheBase) {
  audio->Replace("rewind", Level(0.1f), Level(0.2f), Level(0.3f));
  std::vector<float> heard;
  for (int i = 0; i < 4; ++i) {
    audio->Cue("rewind", 1);
    // Listening for 0.4 s outlasts both the 0.3 s clip and the cool-down, so no cue is dropped and
    // no two takes overlap.
    heard.push_back(Peak(0.4));
  }
  EXPECT_EQ(heard, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.1f})) << "the fourth cue is the base again";
  audio->Replace("crack", Level(0.4f));
  for (int i = 0; i < 3; ++i) {
    audio->Cue("crack", 1);
    EXPECT_FLOAT_EQ(Peak(0.4), 0.4f);
  }
}

TEST_F(CelebrationTest, VolumeIsGainTimesIntensityBothClamped) {
  struct VolumeCase {
    float gain, intensity, peak;
  };
  // With a clip at 0.5, 0.8 × 0.5 × 0.5 gives 0.2. A gain of 2 counts as 1 and gives 0.25, as does
  // an intensity of 3 with a gain of 0.5; a negative gain and a NaN intensity both give silence.
  const std::vector<VolumeCase> cases{{1, 1, 0.5f},     {0.8f, 0.5f, 0.2f}, {2, 0.5f, 0.25f},
                                      {0.5f, 3, 0.25f}, {-1, 1, 0},         {1, NAN, 0}};
  for (const VolumeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.gain) + " x " + std::to_string(c.intensity));
    audio->Replace("confirm", Level(0.5f));
    audio->Gain = c.gain;
    audio->Cue("confirm", c.intensity);
    EXPECT_FLOAT_EQ(Peak(0.4), c.peak);
  }
}

TEST_F(CelebrationTest, ASilentCueStillCountsAndStartsItsCooldowns) {
  audio->Cue("medal", 0);
  EXPECT_FALSE(audio->Audible());
  // Listening also moves the clock by 0.2 s, which is still inside the accent gap, so the row
  // below must be dropped.
  EXPECT_EQ(Peak(0.2), 0.0f);
  EXPECT_EQ(audio->Events, 1);
  EXPECT_EQ(audio->LastCue, "medal");
  audio->Cue("row", 1);
  EXPECT_EQ(audio->Events, 1) << "the accent gap began with the silent cue";
}

TEST_F(CelebrationTest, TheThreeVoicesMixAndStopApart) {
  // The clips last 5 s, longer than each check, and their levels differ so that the sum tells
  // which voices sound: 0.6 is all three, 0.4 is the finale and the medal without the roll.
  audio->Replace("finale", Level(0.1f, 5));
  audio->Replace("roll", Level(0.2f, 5));
  audio->Replace("medal", Level(0.3f, 5));
  // The roll keeps the accent gap too: the medal follows once it has passed.
  auto cueAll = [&] {
    audio->Cue("roll", 1);
    Frames(0.3);
    audio->Cue("medal", 1);
    audio->Cue("finale", 1);
  };
  cueAll();
  EXPECT_TRUE(audio->Audible());
  EXPECT_TRUE(audio->Rolling());
  EXPECT_NEAR(Peak(0.1), 0.6f, 1e-6);
  audio->StopRoll();
  EXPECT_FALSE(audio->Rolling());
  EXPECT_NEAR(Peak(0.1), 0.4f, 1e-6);
  audio->StopAll();
  EXPECT_FALSE(audio->Audible());
  EXPECT_EQ(Peak(0.1), 0.0f);

  // Sent to the background, losing focus, disabled: every voice stops.
  const std::vector<std::pair<const char*, std::function<void()>>> stops{
      {"pause", [&] { app.SetPaused(true); }},
      {"focus", [&] { app.SetFocused(false); }},
      {"disable", [&] { audio->SetEnabled(false); }},
  };
  for (const auto& [name, stop] : stops) {
    SCOPED_TRACE(name);
    // The settings of the previous round are undone first. After the last round nothing undoes
    // them, so the component is still disabled when the crack is cued below.
    app.SetPaused(false);
    app.SetFocused(true);
    audio->SetEnabled(true);
    Frames(3.6);  // past every cool-down
    cueAll();
    EXPECT_NEAR(Peak(0.05), 0.6f, 1e-6);
    stop();
    // One frame lets the change of the app's state reach the component before it is checked.
    app.RunFrame();
    EXPECT_FALSE(audio->Audible());
    EXPECT_EQ(Peak(0.05), 0.0f);
  }
  audio->Cue("crack", 1);
  // Twelve is three cues for each of four cueAll calls, one at the start and three in the loop;
  // the crack would have made it thirteen.
  EXPECT_EQ(audio->Events, 12) << "a disabled component ignores cues";
}

TEST_F(CelebrationTest, ClipRmsIsTheRootMeanSquareOfTheBaseClip) {
  engine::PcmData square{2, 48000, {}};
  // Both channels swing between 1 and -1 every 50 samples, so each square is 1 and the root mean
  // square is exactly 1.
  for (int i = 0; i < 4800; ++i) square.samples.insert(square.samples.end(), 2, i % 100 < 50 ? 1.0f : -1.0f);
  engine::PcmData sine{1, 48000, {}};
  for (int i = 0; i < 48000; ++i)
    sine.samples.push_back(static_cast<float>(std::sin(2 * std::numbers::pi * 441 * i / 48000.0)));
  audio->Replace("medal", engine::AudioClip::FromPcm("square", std::move(square)));
  audio->Replace("roll", engine::AudioClip::FromPcm("sine", std::move(sine)));
  EXPECT_DOUBLE_EQ(audio->ClipRms("medal"), 1);
  // One second of 441 Hz holds whole periods only, so the mean of the squares is one half without
  // a remainder from a cut period.
  EXPECT_NEAR(audio->ClipRms("roll"), std::sqrt(0.5), 1e-6);
  EXPECT_EQ(audio->ClipRms("nonsense"), 0);
  // The three bytes are no audio file, yet making the clip succeeds; the failure shows only when
  // ClipRms reads the samples, and there it becomes 0.
  auto unread = engine::AudioClip::FromBytes("broken", {1, 2, 3});
  audio->Replace("row", unread);
  EXPECT_EQ(audio->ClipRms("row"), 0) << "samples that cannot be read";
}

TEST_F(CelebrationTest, TheBuiltCuesLoadWithTheirTakes) {
  auto* built = engine::Object::Create("Built cues")->AddComponent<TikoCelebrationAudio>();
  for (std::size_t cue = 0; cue < TikoCelebrationAudio::Count; ++cue) {
    SCOPED_TRACE(TikoCelebrationAudio::Names[cue]);
    EXPECT_GT(built->ClipRms(TikoCelebrationAudio::Names[cue]), 0.001);
    // Different clips here mean that each take has a file of its own, since a missing take would
    // share the base clip.
    EXPECT_NE(built->Take(cue, 1), built->Take(cue, 0));
    EXPECT_NE(built->Take(cue, 2), built->Take(cue, 0));
  }
  // The fixture's own component has been given no cue, so all that is heard comes from the built
  // one.
  built->Cue("finale", 1);
  EXPECT_GT(Peak(0.3), 0.01f) << "a built cue is heard";
}

TEST_F(CelebrationTest, AMissingBaseCueFailsTheLoadAndAMissingTakeFallsBack) {
  namespace fs = std::filesystem;
  TempFolder copy;
  fs::path root = engine::Resources::Root();
  fs::copy(root, copy.Path(), fs::copy_options::recursive);
  fs::remove(fs::path(copy.Path()) / "Tiko/Celebration/crack-3.ogg");
  // The root has to change before the component is made, because its clips are already there when
  // Take is called with no explicit Load.
  engine::Resources::SetRoot(copy.Path());
  auto* partial = engine::Object::Create("Partial cues")->AddComponent<TikoCelebrationAudio>();
  EXPECT_EQ(partial->Take(8, 2), partial->Take(8, 0)) << "crack-3 falls back to crack";
  EXPECT_NE(partial->Take(8, 1), partial->Take(8, 0));
  fs::remove(fs::path(copy.Path()) / "Tiko/Celebration/medal.ogg");
  auto* broken = engine::Object::Create("Broken cues")->AddComponent<TikoCelebrationAudio>();
  try {
    // Load is called directly because creating the component did not let the exception out to the
    // test.
    broken->Load();
    ADD_FAILURE() << "the load went through";
  } catch (const InvalidOperation& error) {
    EXPECT_STREQ(error.what(), "Missing celebration cue: medal");
  }
  // The root is shared by the whole process and the copy goes with the TempFolder, so later tests
  // need the original back.
  engine::Resources::SetRoot(root);
}

class CelebrationBootTest : public GameTest {};

TEST_F(CelebrationBootTest, AMissingBaseCueStopsTheBoot) {
  namespace fs = std::filesystem;
  TempFolder assets;
  fs::copy(*engine::Resources::FolderBesideProgram(), assets.Path(), fs::copy_options::recursive);
  fs::remove(fs::path(assets.Path()) / "Tiko/Celebration/levelup.ogg");
  Start({"--assets-dir", assets.Path()});
  // The boot catches the load's exception: frames go on running, and the failure is visible only
  // in booted and errorMessage.
  Frame(3);
  EXPECT_FALSE(game->booted);
  EXPECT_EQ(game->errorMessage, "Missing celebration cue: levelup");
}

}  // namespace
}  // namespace tiko::test
