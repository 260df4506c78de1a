// The stage under a whole run of the real game: "ketra-lom" hard on the audio clock at the fixed
// step, drawn at visual time by the run director, struck by scripted perfect touches.

#include <gtest/gtest.h>

#include <string>

#include "base/Log.h"
#include "core/session/RhythmSession.h"
#include "game/Allocations.h"
#include "game/BuiltInRun.h"
#include "game/GameTestApp.h"
#include "game/audio/TikoAudioClock.h"
#include "game/run/FlawlessPlayer.h"
#include "game/stage/TikoStage.h"

namespace tiko {
namespace {

// Chords as the stage pairs them: a note and the next one less than a millisecond later.
int Chords(const RhythmSession& session) {
  int chords = 0;
  for (int i = 0; i + 1 < session.Count(); ++i)
    if (session.TimeAt(i + 1) - session.TimeAt(i) < 0.001) ++chords, ++i;
  return chords;
}

class StagePlayTest : public test::GameTest {};

TEST_F(StagePlayTest, KetraLomHardDrawsEveryFrameAndCelebratesEachChordOnce) {
  Start();
  Frame(3);
  int struck = 0;
  game->stage->ChordStruck.Subscribe([&] { ++struck; });
  LogCapture log;
  ASSERT_TRUE(test::StartBuiltInRun(*app, *game, "ketra-lom", 2)) << game->errorMessage;
  const RhythmSession& session = *game->session;
  ASSERT_EQ(Chords(session), 4) << "the hard chart has four chords";
  test::FlawlessPlayer{*app, *game}.Notes();

  int steadyChecks = 0;
  for (int frame = 0; game->playing && frame < 200 * 120; ++frame) {
    Frame();
    // Once the stage has drawn this run for a while, drawing the same moment again allocates nothing.
    if (frame % 240 != 0 || game->audioClock->AudioNow() < 5 || game->completionUntil > 0) continue;
    double visual = game->audioClock->VisualNow();
    game->stage->Render(session, visual);
    long long before = test::ThreadAllocations();
    game->stage->Render(session, visual);
    EXPECT_EQ(test::ThreadAllocations(), before) << "at song time " << visual;
    ++steadyChecks;
  }
  EXPECT_FALSE(game->playing) << "the run finished";
  EXPECT_GT(steadyChecks, 15);
  ASSERT_TRUE(game->lastRun.has_value());
  EXPECT_EQ(game->lastRun->misses, 0);
  EXPECT_EQ(game->lastRun->score, game->lastRun->maxScore);
  EXPECT_EQ(struck, 4) << "each chord celebrated once";
  EXPECT_EQ(game->stage->ChordImpulses, 4);
  for (const LogCapture::Line& line : log.Lines()) EXPECT_NE(line.level, LogLevel::Warning) << line.text;
}

}  // namespace
}  // namespace tiko
