// The radio jam in sync with what is heard: a fresh player jams on easy from the programme's first
// song (a radio-only song: notes generated from the audio) into "vind-rost" (recognised: its own
// chart takes over), tapping each note at the programme's true onset. Every note is judged
// Perfect+ or Perfect; the jam is then ended and credited once.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/online/radio/RadioJamFixture.h"
#include "game/stage/TikoStageLyrics.h"

namespace tiko::test {
namespace {

class RadioJamSyncTest : public RadioJamFixture {
 protected:
  // The notes generated between two ring times, in microseconds: the detector's times carry the
  // rounding of the blocks it was fed in.
  std::multimap<long long, int> DetectedFrom(double from, double until) const {
    std::multimap<long long, int> notes;
    for (const auto& [time, lane] : received)
      if (time >= from && time < until) notes.emplace(std::llround(time * 1e6), lane);
    return notes;
  }
  void ExpectDetectedInTime() {
    ASSERT_GT(Counted(false), 25);
    for (const Judged& j : judged) {
      if (j.charted) continue;
      EXPECT_TRUE(j.grade == Grade::PerfectPlus || j.grade == Grade::Perfect) << "note at " << j.time;
      if (j.kick) {
        EXPECT_EQ(j.grade, Grade::PerfectPlus) << "kick at " << j.time;
        EXPECT_GE(j.error, -0.021) << "kick at " << j.time;
        EXPECT_LE(j.error, 0.001) << "kick at " << j.time;
      }
    }
  }

  static constexpr double kSecondSong = 79.7;  // where "vind-rost" starts on the ring
  static constexpr double kDetectorPart = 40;
  static constexpr double kStepsPart = 28;  // at each frame step
};

TEST_F(RadioJamSyncTest, EveryNoteIsHeardWhereItIsJudgedThroughDetectionAndRecognition) {
  Boot();
  FromProgrammeStart();
  const std::int32_t before = game->profile->vBalance;
  ASSERT_TRUE(StartJam()) << game->shellPage;
  EXPECT_EQ(game->shellPage, "radio-loading");
  EXPECT_FALSE(game->liveRadio->Local()) << game->liveRadio->Message();
  Play(kDetectorPart);
  ExpectDetectedInTime();

  ASSERT_TRUE(PlayUntil([&] { return game->liveRadio && game->liveRadio->Charted(); }, kSecondSong + 15))
      << game->liveRadio->Message();
  ASSERT_TRUE(PlayUntil([&] { return game->radioLyricsBound; }, 15));
  Play(0.3);  // the source line is written four times a second
  ASSERT_TRUE(game->radioLyricCue.has_value());
  EXPECT_EQ(game->radioLyricCue->Song.id, "vind-rost");
  EXPECT_EQ(game->radioSource->GetText().rfind("ORIGINAL-CHART", 0), 0u) << game->radioSource->GetText();
  Play(40);
  ASSERT_EQ(Misses(), 0);
  ASSERT_GT(Counted(true), 20);
  for (const Judged& j : judged) {
    if (!j.charted) continue;
    EXPECT_EQ(j.grade, Grade::PerfectPlus) << "charted note at " << j.time;
    EXPECT_LE(std::abs(j.error), 0.02) << "charted note at " << j.time;
  }
  EXPECT_TRUE(game->radioActive);
  // The status answer that names the new song may come late on a busy machine; the record counts
  // both songs once it is heard.
  ASSERT_TRUE(PlayUntil([&] { return game->radioPlayedTitles.size() >= 2; }, 30)) << game->liveRadio->Title();

  // The player ends the jam on the pause page and collects once.
  game->TogglePause();
  Frame();
  EXPECT_EQ(game->shellPage, "pause");
  ASSERT_TRUE(PressText("Session beenden & abkassieren"));
  EXPECT_EQ(game->shellPage, "radio-result");
  ASSERT_TRUE(game->lastRun.has_value());
  EXPECT_EQ(game->lastRun->song, "live-radio");
  EXPECT_EQ(game->lastRun->misses, 0);
  EXPECT_GT(game->lastRun->radioActiveSeconds, 60);
  EXPECT_GE(game->lastRun->radioTracks, 2);
  EXPECT_EQ(game->profile->vBalance, before + game->lastRun->vEarned);
  EXPECT_GT(game->lastRun->vEarned, 0);
  EXPECT_FALSE(game->radioActive);
  EXPECT_EQ(game->liveRadio, nullptr);
}

TEST_F(RadioJamSyncTest, TheDetectorPartIsTheSameAtEveryFrameStep) {
  std::map<std::string, std::multimap<long long, int>> notes;
  for (const char* step : {"1/120", "1/60", "1/240"}) {
    SCOPED_TRACE(step);
    if (game != nullptr) {
      TearDown();
      judged.clear();
      received.clear();
      SetUp();
    }
    Boot(step);
    FromProgrammeStart();
    ASSERT_TRUE(StartJam());
    Play(kStepsPart);
    ExpectDetectedInTime();
    notes[step] = DetectedFrom(6, kStepsPart - 3);
  }
  EXPECT_GT(notes["1/120"].size(), 25u);
  EXPECT_EQ(notes["1/60"], notes["1/120"]);
  EXPECT_EQ(notes["1/240"], notes["1/120"]);
}

}  // namespace
}  // namespace tiko::test
