// Audio focus in a run of the real game: a loss that Android posts on its looper pauses the run
// for the call and gives focus back, a resume during the call is refused with the same words, and
// a focus that cannot be set up leaves the run playing.

#include <gtest/gtest.h>

#include <string>

#include "base/Log.h"
#include "game/audio/TikoAudioClock.h"
#include "game/audio/TikoAudioFocus.h"
#include "game/run/RunFixture.h"

namespace tiko::test {
namespace {

constexpr const char* kSystemPause = "Pausiert · Anruf oder Systemton";

class AudioFocusRunTest : public RunFixture {
 protected:
  DesktopBridges::AudioFocus& Android() { return *Platform().audioFocus; }
};

TEST_F(AudioFocusRunTest, ALossFromTheLooperPausesTheRunAndACallRefusesTheResume) {
  Boot();
  StartRun();
  ASSERT_TRUE(RunUntil([&] { return game->audioClock->AudioNow() > 4; }, 120 * 10));
  EXPECT_TRUE(game->audioFocus->Wanted());
  int abandons = Android().abandons;
  Android().PostFromLooper(-2);
  Frame();
  EXPECT_TRUE(game->paused);
  EXPECT_EQ(game->lastPauseReason, kSystemPause);
  EXPECT_EQ(game->audioFocus->LastChange(), -2);
  EXPECT_FALSE(game->audioFocus->Wanted());
  EXPECT_EQ(Android().abandons, abandons + 1);
  EXPECT_FALSE(game->audioClock->IsRunning());

  Android().mode = 2;  // in a call
  game->TogglePause();
  EXPECT_TRUE(game->paused) << "the resume is refused";
  EXPECT_EQ(game->lastPauseReason, kSystemPause);
  Android().mode = 0;
  Frame(30);
  game->TogglePause();
  EXPECT_FALSE(game->paused);
  EXPECT_TRUE(game->resuming);
}

TEST_F(AudioFocusRunTest, AFocusThatCannotBeSetUpLeavesTheRunPlaying) {
  LogCapture log;
  Boot("1/120", {"--bridge-missing", PlatformClasses::AudioFocus});
  EXPECT_FALSE(game->audioFocus->NativeReady());
  StartRun();
  Frame(120 * 4);
  EXPECT_TRUE(game->playing);
  EXPECT_FALSE(game->paused);
  EXPECT_GT(game->audioClock->AudioNow(), 1);
  int errors = 0;
  for (const auto& line : log.Lines())
    errors += line.text.rfind("Android-Audiofokus konnte nicht registriert werden: ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(errors, 1);
}

}  // namespace
}  // namespace tiko::test
