// The calibration loop on the real headless game: a guided run with every tap 30 ms late measures
// the offset, applying it moves the clock and the profile and saves, and the same late taps then
// land on time; an ordinary run 25 ms late offers the one-tap correction, which a failing save
// leaves undone; an audio output change blocks the measured offset. The offset rules are a table.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/practice/TimingMeasurement.h"
#include "engine/scene/Object.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/GameTestApp.h"
#include "game/audio/TikoAudioClock.h"
#include "game/run/RunTestApp.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Turns a steady tapping delay into a clock offset: a scripted player hits the notes late, then
// the test applies the correction through the game's own calls and buttons. A positive mean error
// leads to a negative offset, so 30 ms late becomes −30 ms. The profile holds the offset as a
// float and the audio clock the same value as a double, and both have to move together. Boot
// watches the saves, and failSaves makes them throw.
class CalibrationTest : public test::RunDirectorTest {
 protected:
  void Boot() {
    RunDirectorTest::Boot();
    game->profile->ObserveSaves([this](AtomicWriteStep step) {
      // A save reports its steps here, so only Replaced is counted and one save adds one. The
      // exception leaves through the save itself, as a full disk would.
      if (step == AtomicWriteStep::Replaced) ++saves;
      if (failSaves) throw std::runtime_error("disk full");
    });
  }

  // Plays the requested run to its end with every touch `late` seconds after its note.
  void PlayLate(bool training, bool calibration, double late) {
    // `training` plays no part in a guided calibration.
    if (calibration)
      game->StartGuidedCalibration();
    else
      game->RequestSelectedStart(training, false);
    ASSERT_TRUE(RunUntil([&] { return game->playing; }, 600)) << game->errorMessage;
    // One drawn frame in a million keeps the long run fast; a test that wants a screenshot sets
    // the interval back to 1 and runs a frame first.
    app->SetRenderFrameInterval(1000000);
    test::FlawlessPlayer{.app = *app, .game = *game, .late = late, .byEar = true}.Range(0, game->session->Count());
    ASSERT_TRUE(RunUntil([&] { return !game->playing; }, 120 * 120)) << "the run never finished";
  }

  std::string ButtonText(engine::Button& button) {
    return button.Owner().GetComponentInChildren<engine::Text>(true)->GetText();
  }

  int saves = 0;
  bool failSaves = false;
};

TEST(CalibrationRules, OffsetsAndLabels) {
  // The offset to apply is the old one minus the mean error: 0 − 23.5 ms rounds to −24 ms, and 10
  // − 12 ms gives −2 ms. The row with an offset already set also names the resulting one.
  struct Label {
    double offset, mean;
    const char* text;
  } labels[] = {{0, 0.0235, "Gemessenen Abgleich übernehmen: \u221224 ms"},
                {0.01, 0.012, "Korrektur übernehmen (\u221212 ms → neu \u22122 ms)"}};
  for (const Label& l : labels) {
    TimingMeasurement m;
    for (int i = 0; i < 8; ++i) m.Add(l.mean);
    EXPECT_EQ(m.ActionLabel(l.offset), l.text);
  }
  // The rows sit on the edges: eight hits are needed, and a spread of 45 ms still passes while 46
  // ms does not.
  struct Reliability {
    int hits;
    double spread;
    bool reliable;
  } cases[] = {{7, 0, false}, {8, 0.045, true}, {8, 0.046, false}};
  for (const Reliability& c : cases) {
    TimingMeasurement m;
    // Alternating ±a around 0 gives a sample spread of a × sqrt(n / (n − 1)).
    double a = c.spread * std::sqrt((c.hits - 1.0) / c.hits);
    for (int i = 0; i < c.hits; ++i) m.Add(i % 2 == 0 ? a : -a);
    EXPECT_EQ(m.Reliable(), c.reliable) << c.hits << " hits, spread " << c.spread;
  }
  EXPECT_EQ(TikoGame::OffsetLabel(0.012), "+12 ms");
  EXPECT_EQ(TikoGame::OffsetLabel(-0.008), "\u22128 ms");
  EXPECT_EQ(TikoGame::OffsetLabel(0), "0 ms");
}

TEST_F(CalibrationTest, StepsClampAtThreeHundredAndRoundToWholeMilliseconds) {
  Boot();
  game->SetOffset(0.295);
  // 295 + 10 ms would be 305, so the step ends at the limit.
  game->AdjustCalibration(0.01);
  EXPECT_FLOAT_EQ(game->profile->offset, 0.3f);
  game->AdjustCalibration(0.01);
  EXPECT_FLOAT_EQ(game->profile->offset, 0.3f) << "+300 ms stays";
  // Compared with the float widened to double, because 0.3f is not the double 0.3 and this check
  // is exact.
  EXPECT_EQ(game->audioClock->Clock.OffsetSeconds, static_cast<double>(game->profile->offset));
  game->SetOffset(0.0235);
  EXPECT_FLOAT_EQ(game->profile->offset, 0.024f) << "whole milliseconds, ties to even";
  game->SetOffset(-0.0235);
  EXPECT_FLOAT_EQ(game->profile->offset, -0.024f);
  EXPECT_EQ(game->shellPage, "calibration");
  Frame(30);
  app->SetRenderFrameInterval(1);
  Frame();
  Screenshot("calibration.png");
}

TEST_F(CalibrationTest, AGuidedRunMeasuresAppliesAndThenLandsOnTime) {
  Boot();
  PlayLate(true, true, 0.03);
  EXPECT_TRUE(game->calibrationRun);
  ASSERT_TRUE(game->CanApplyCalibration()) << game->CalibrationAdvice();
  EXPECT_EQ(game->CalibrationActionLabel(), "Gemessenen Abgleich übernehmen: \u221230 ms");
  // Booting and playing may have saved already, so only the difference counts.
  int before = saves;
  game->ApplyCalibration();
  EXPECT_TRUE(game->calibrationApplied);
  EXPECT_EQ(saves, before + 1);
  EXPECT_FLOAT_EQ(game->profile->offset, -0.03f);
  EXPECT_EQ(game->audioClock->Clock.OffsetSeconds, static_cast<double>(-0.03f));
  EXPECT_EQ(game->shellPage, "calibration");
  EXPECT_FALSE(game->CanApplyCalibration()) << "applied once";
  // The same 30 ms delay again: with the clock moved by −30 ms the mean error comes out at zero.
  PlayLate(true, true, 0.03);
  EXPECT_EQ(game->TimingSummary(), "Im Mittel genau im Takt");
}

TEST_F(CalibrationTest, AFailedSaveKeepsTheMeasuredOffsetAndTheOffer) {
  Boot();
  PlayLate(true, true, 0.03);
  failSaves = true;
  // Unlike the one-tap correction, the guided one does not take the offset back when its save
  // fails.
  game->ApplyCalibration();
  failSaves = false;
  EXPECT_FALSE(game->calibrationApplied);
  EXPECT_FLOAT_EQ(game->profile->offset, -0.03f) << "kept in memory";
  EXPECT_TRUE(game->CanApplyCalibration()) << "the offer stays";
}

TEST_F(CalibrationTest, AnOrdinaryLateRunOffersTheOneTapCorrection) {
  Boot();
  PlayLate(false, false, 0.025);
  ASSERT_TRUE(game->CanApplySmartCalibration());
  EXPECT_EQ(game->SmartCalibrationLabel(), "Im Schnitt +25 ms spät · Mit 1 Tipp abgleichen");
  game->BuildSmartCalibration(*game->menu);
  // The reference is kept over both attempts, so the button has to change its label in place; a
  // rebuilt button would leave it dangling.
  engine::Button& button = *game->smartCalibrationButton;
  failSaves = true;
  game->ApplySmartCalibration();
  failSaves = false;
  EXPECT_FLOAT_EQ(game->profile->offset, 0) << "a failed save restores the offset";
  EXPECT_EQ(game->audioClock->Clock.OffsetSeconds, 0);
  EXPECT_EQ(ButtonText(button), "Abgleich nicht gespeichert · Erneut versuchen");
  EXPECT_TRUE(button.Interactable());
  game->ApplySmartCalibration();
  EXPECT_FLOAT_EQ(game->profile->offset, -0.025f);
  EXPECT_EQ(game->audioClock->Clock.OffsetSeconds, static_cast<double>(-0.025f));
  EXPECT_EQ(ButtonText(button), "Abgleich übernommen · Neu \u221225 ms");
  EXPECT_FALSE(button.Interactable());
}

TEST_F(CalibrationTest, TheResultPageOffersTheOneTapFixAfterASteadilyLateRun) {
  Boot();
  PlayLate(false, false, 0.03);
  ASSERT_TRUE(RunUntil([&] { return game->shellPage == "result"; }, 120 * 10));
  engine::Object* receipt = Find("Result receipt");
  ASSERT_NE(receipt, nullptr);
  engine::Object* fix = FindBelow(*receipt, "Timing direkt abgleichen");
  ASSERT_NE(fix, nullptr) << "the offer sits in the receipt";
  EXPECT_EQ(fix->GetComponentInChildren<engine::Text>(true)->GetText(),
            "Im Schnitt +30 ms spät · Mit 1 Tipp abgleichen");
  EXPECT_FALSE(FindBelow(*receipt, "Personal result insight")->ActiveSelf()) << "the insight makes room";
  Frame(240);  // the reward motion has settled
  app->SetRenderFrameInterval(1);
  Frame();
  Screenshot("result-timing-fix.png");
  app->SetRenderFrameInterval(1 << 20);
  const int before = saves;
  Tap(*fix);
  EXPECT_FLOAT_EQ(game->profile->offset, -0.03f);
  EXPECT_EQ(game->audioClock->Clock.OffsetSeconds, static_cast<double>(-0.03f));
  EXPECT_EQ(saves, before + 1);
  EXPECT_EQ(ButtonText(*fix->GetComponent<engine::Button>()), "Abgleich übernommen · Neu \u221230 ms");
  Tap(*fix);
  EXPECT_EQ(saves, before + 1) << "a second tap saves nothing";
}

TEST_F(CalibrationTest, NoOneTapCorrectionWhenTheRunGivesNoCause) {
  Boot();
  PlayLate(false, false, 0.017);
  EXPECT_FALSE(game->CanApplySmartCalibration()) << "17 ms is on time enough";
  // The finished run is edited one value at a time: a slow rate refuses even a 25 ms error, then
  // normal speed accepts it, which proves that the rate was the cause.
  game->runRate = 0.9f;
  game->lastRun->meanError = 0.025;
  EXPECT_FALSE(game->CanApplySmartCalibration()) << "played at 90 %";
  game->runRate = 1;
  EXPECT_TRUE(game->CanApplySmartCalibration());
  game->errorSamples = 19;
  EXPECT_FALSE(game->CanApplySmartCalibration()) << "19 samples";
  // Back to enough samples, so that the changed offset is the one reason left for the refusal.
  game->errorSamples = 20;
  game->SetOffset(0.005);
  EXPECT_FALSE(game->CanApplySmartCalibration()) << "the offset changed since the run began";
}

TEST_F(CalibrationTest, AnOutputChangeBlocksTheMeasuredOffset) {
  Boot();
  game->StartGuidedCalibration();
  ASSERT_TRUE(RunUntil([&] { return game->playing; }, 600));
  // No note has been played here, so it is the advice text that ties the refusal to the output
  // change.
  app->Audio().OutputChanged.Raise();
  Frame();
  EXPECT_EQ(game->CalibrationAdvice(), "Audioausgabe gewechselt. Bitte erneut abgleichen.");
  EXPECT_FALSE(game->CanApplyCalibration());
}

}  // namespace
}  // namespace tiko
