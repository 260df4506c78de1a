// The failure road on the real headless game: a "ketra-lom" easy run played flawlessly but for one
// note near 12 s, so it knocks out; the sequence breaks the card, gathers it and brings up the
// revive page; a revive for V rewinds and counts back in, and the run finishes; the variants end
// the run through the record exit, play with reduced effects, lose focus mid-sequence, fail to
// save the payment, and cannot pay.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/online/LiveLoungeSession.h"
#include "core/progression/CurrencyRules.h"
#include "core/session/RhythmSession.h"
#include "engine/scene/Object.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/GameTestApp.h"
#include "game/audio/TikoAudioClock.h"
#include "game/audio/TikoAudioFocus.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/input/TikoInput.h"
#include "game/online/lounge/TikoLoungeAudio.h"
#include "game/run/RunTestApp.h"
#include "game/run/TikoFailureMotion.h"
#include "game/run/TikoRecordView.h"
#include "game/run/TikoReviveReveal.h"
#include "game/stage/TikoStage.h"
#include "game/ui/MapTouches.h"
#include "game/ui/TikoSongMap.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Plays a run into one deliberate miss and follows, frame by frame, the broken card, the revive
// page and the ways on from it. The fixture's steps build on each other: Boot sets the balance and
// the effects, PlayIntoTheMiss notes when the knock-out came, and WaitForRevivePage and Age
// measure from that moment. Times are read from the unscaled engine clock and compared within a
// frame or two, kStep being one frame at 120 a second. The FailureRoadRules tests check the
// prices, practice windows and percentages without booting a game.
constexpr double kStep = 1.0 / 120;

// The fields at the end hold results of the helpers: skipped, knockedAt and exitSeconds mean
// something only after PlayIntoTheMiss, pageAt only after WaitForRevivePage.
class FailureRoadTest : public test::RunDirectorTest {
 protected:
  // The default balance of 12 pays the first revive, which costs 5, and leaves 7; tests that must
  // not be able to pay pass 4.
  void Boot(bool reduced = false, int balance = 12) {
    RunDirectorTest::Boot();
    game->profile->vBalance = balance;
    game->profile->reducedEffects = reduced;
    // A player past the first steps: runs stop at their first miss.
    game->profile->records.push_back(TikoRecord{.key = "nakvedo:easy:r1:score-5", .score = 1});
  }

  // Starts the run and plays it flawlessly up to the first note from 12 s on (or the given note), which
  // passes unplayed.
  void PlayIntoTheMiss(int note = -1) {
    // A test that has to read the chart before it picks its note starts the run itself, and that
    // run is then continued.
    if (!game->playing) {
      game->RequestSelectedStart(false, false);
      ASSERT_TRUE(RunUntil([&] { return game->playing; }, 600)) << game->errorMessage;
    }
    app->SetRenderFrameInterval(1000000);
    const RhythmSession& s = *game->session;
    skipped = note;
    // Searches only when no note was given, since a given index already ends the loop condition.
    // The chart needs a note at 12 s or later.
    for (int n = 0; n < s.Count() && skipped < 0; ++n)
      if (s.TimeAt(n) >= 12) skipped = n;
    // The end of the range is not played: with note 37, notes 0 to 36 are hit and the combo stands
    // at 37 when the miss comes.
    Player().Range(0, skipped);
    ASSERT_TRUE(RunUntil([&] { return game->session->KnockedOut(); }, 120 * 30));
    // Taken on the first frame that shows the knock-out, so times measured from here can be off by
    // a frame.
    knockedAt = engine::Time::UnscaledTimeDouble();
    // The later cues follow the missed card's exit, so their expected times are this value plus a
    // fixed delay.
    exitSeconds = game->stage->MissedCardExitSeconds();
  }

  // Unscaled time runs on while the game is paused, and the whole failure sequence plays in that
  // state.
  double Age() const { return engine::Time::UnscaledTimeDouble() - knockedAt; }

  // The count covers the whole game so far, so a caller that wants the moment of a cue watches for
  // the number to rise.
  int CueCount(const std::string& name) const { return game->celebration->Played(name); }

  // Matches the whole string and gives null when nothing reads so, which lets tests also check
  // that a line is absent.
  engine::Text* TextReading(const std::string& value) const {
    for (engine::Text* t : game->menu->Owner().GetComponentsInChildren<engine::Text>(true))
      if (t->GetText() == value) return t;
    return nullptr;
  }

  // Only puts the touch into the script; the caller has to run frames before the game reacts to
  // it.
  void TapObject(engine::Object& object) {
    engine::Vector2 at = Centre(object);
    app->Script().Tap(3, at.x, at.y, engine::Time::RealTime(), 0.02);
  }

  // Runs until the revive page stands, revealed and usable.
  void WaitForRevivePage() {
    // The page is named in shellPage before its reveal has finished, so pageAt is taken at the
    // first wait and the second one waits for the transition to end.
    ASSERT_TRUE(RunUntil([&] { return game->shellPage == "revive"; }, 120 * 5));
    pageAt = Age();
    ASSERT_TRUE(RunUntil([&] { return !game->failureTransition; }, 120 * 5));
    Frame(60);
  }

  // Takes one frame of game time itself, so a loop that steps the game calls it in place of Frame
  // or allows for the extra step.
  void Shot(const std::string& name) {
    app->SetRenderFrameInterval(1);
    Frame();
    Screenshot(name);
    app->SetRenderFrameInterval(1000000);
  }

  int skipped = 0;
  double knockedAt = 0, pageAt = 0;
  float exitSeconds = 0;
};

TEST(FailureRoadRules, RevivePricesRiseByFive) {
  const int prices[] = {5, 10, 15};
  // The price is 5 × (used + 1), where used counts the revives already taken in the run.
  for (int used = 0; used < 3; ++used) EXPECT_EQ(CurrencyRules::ReviveCost(used), prices[used]) << used;
}

TEST(FailureRoadRules, PracticeWindowsCentreTheSpot) {
  struct Case {
    double at, from, until;
  } cases[] = {{10, 0, 30}, {190, 170, 200}, {100, 85, 115}};
  for (const Case& c : cases) {
    // The window is 30 s long and is moved, not cut, at the ends of the 200 s song: around 10 it
    // would be −5 to 25 and becomes 0 to 30, around 190 it would be 175 to 205 and becomes 170 to
    // 200.
    auto [from, until] = TikoGame::SpotWindow(c.at, 200);
    EXPECT_DOUBLE_EQ(from, c.from) << c.at;
    EXPECT_DOUBLE_EQ(until, c.until) << c.at;
  }
}

TEST(FailureRoadRules, ReachBeforePercent) {
  TikoGame game;
  struct Case {
    double before;
    int percent;
  } cases[] = {{0.015, 1}, {0.999, 99}, {0, 0}, {1, 0}, {0.5, 50}};
  // The share is cut down to whole percent, so 0.015 gives 1 and 0.999 gives 99. A full 1 gives 0,
  // the same as no reach at all.
  for (const Case& c : cases) {
    game.runReachBefore = c.before;
    EXPECT_EQ(game.ReachBeforePercent(), c.percent) << c.before;
  }
}

TEST_F(FailureRoadTest, CoinRowCentresTitleCoinAndCost) {
  Boot();
  engine::Button* button = game->ActionButton("", *game->menu, nullptr, 0.1f, 0.4f, 0.8f, 0.08f, true);
  game->CoinLabel(*button, "Weiterspielen", 15);
  auto place = [&](const char* name) {
    engine::RectTransform* r = engine::RectTransform::Of(*button->Owner().Find(name));
    return std::pair{r->AnchoredPosition().x, r->SizeDelta()};
  };
  auto [titleX, titleSize] = place("Title");
  auto [coinX, coinSize] = place("Coin");
  auto [costX, costSize] = place("Cost");
  // The row is title, coin of 41.6, gap of 11.2 and cost, centred on 0. With widths 300 and 40 it
  // is 392.8 wide and starts at −196.4; the centres are then −46.4 for the title, 124.4 for the
  // coin and 176.4 for the cost, which ends at +196.4.
  float w1 = titleSize.x, w2 = costSize.x, c = -(w1 + 41.6f + 11.2f + w2) / 2;
  EXPECT_FLOAT_EQ(titleX, c + w1 / 2);
  EXPECT_FLOAT_EQ(coinX, c + w1 + 20.8f);
  EXPECT_FLOAT_EQ(costX, c + w1 + 52.8f + w2 / 2);
  EXPECT_FLOAT_EQ(titleSize.y, 80);
  EXPECT_EQ(coinSize, (engine::Vector2{41.6f, 41.6f}));
  EXPECT_GT(w1, w2) << "\"Weiterspielen · \" is wider than \"15\"";
  EXPECT_EQ(button->Owner().Find("Cost")->GetComponent<engine::Text>()->GetText(), "15");
}

TEST_F(FailureRoadTest, VeilDarkensTowardsTheEdgesOfAWideRectangle) {
  Boot();
  engine::RectTransform* rect = game->FixedPanel("Veil test", *game->menu, {0, 0, 0, 0}, 0, 0.4f, 1, 0.2f);
  auto* veil = rect->Owner().AddComponent<TikoFailureVeil>();
  veil->SetColor({0.025f, 0.018f, 0.011f, 1});
  Frame();
  const auto& vertices = veil->Mesh().Vertices();
  // One centre vertex and 65 on the rim, the last closing the circle on the first, give 64
  // triangles.
  ASSERT_EQ(vertices.size(), 66u);
  EXPECT_EQ(veil->Mesh().Indices().size(), 64u * 3);
  engine::Rect r = rect->GetRect();
  // The expected alpha goes through the same conversion to a byte, so rounding cannot make the two
  // differ.
  EXPECT_EQ(vertices[0].color.a, engine::VertexHelper::ToColor32({0, 0, 0, 0.04f}).a);
  // Angle 0 is the right edge's middle, angle π (vertex 33) the left edge's: the rim lies on the
  // rectangle, not on an ellipse inside it.
  EXPECT_NEAR(vertices[1].position.x, r.x + r.width, 1e-3f);
  EXPECT_NEAR(vertices[33].position.x, r.x, 1e-3f);
  // Vertex 17 is 16 of 64 steps round from vertex 1, a quarter turn, and so the middle of the top
  // edge.
  EXPECT_NEAR(vertices[17].position.y, r.y + r.height, 1e-3f);
  EXPECT_EQ(vertices[1].color.a, engine::VertexHelper::ToColor32({0, 0, 0, 0.67f}).a);
}

TEST_F(FailureRoadTest, RewindBannerNamesTheJumpAndTheKeptCombo) {
  Boot();
  PlayIntoTheMiss(37);
  game->session->Revive();
  ASSERT_EQ(game->session->Combo(), 37) << "the combo of the moment of failure";
  game->StartRewindHud(83.5, 82.7);
  // Both times drop their fraction: 83.5 s reads 1:23 and 82.7 s reads 1:22, while the jump of 0.8
  // s keeps one decimal.
  EXPECT_EQ(game->hudRewindTitle->GetText(), "◄◄  ZURÜCKSPULEN · −0,8 s  (1:23 → 1:22)");
  EXPECT_EQ(game->hudRewindSub->GetText(), "KACHEL GOLDEN GEHEILT · 37er KOMBO BLEIBT ERHALTEN");
  // Without a session there is no combo to name. It is moved back afterwards because the rest of
  // the test runs frames on it.
  auto saved = std::move(game->session);
  game->StartRewindHud(83.5, 82.7);
  EXPECT_EQ(game->hudRewindSub->GetText(), "KACHEL GOLDEN GEHEILT · ZURÜCK IN DEINEN FLOW") << "no combo to keep";
  game->session = std::move(saved);
  game->hud->Owner().SetActive(true);
  // No frame has run since the second StartRewindHud, so this is also the moment at which the
  // banner started.
  double started = engine::Time::UnscaledTimeDouble();
  float fillAtHalf = -1;
  // The banner is stepped by hand: full until 1.05 s, then fading, and switched off at 1.35 s. The
  // bar belongs to the 0.92 s rewind, so it is half full at 0.46 s.
  while (game->hudRewindPanel->Owner().ActiveSelf()) {
    Frame();
    game->UpdateRewindHud(-1);
    double age = engine::Time::UnscaledTimeDouble() - started;
    if (age <= 1.05) {
      EXPECT_FLOAT_EQ(game->hudRewindGroup->Alpha(), 1) << age;
    }
    if (fillAtHalf < 0 && age >= 0.46) fillAtHalf = game->hudRewindFill->AnchorMax().x;
    ASSERT_LT(age, 1.4);
  }
  EXPECT_NEAR(engine::Time::UnscaledTimeDouble() - started, 1.35, kStep + 1e-6);
  EXPECT_NEAR(fillAtHalf, 0.5f, 0.02f) << "half way back at half the rewind";
}

// The main road: knock-out, the sequence's cues and page, a paid revive with its rewind and
// count-in, and the revived note played on to the finish.
TEST_F(FailureRoadTest, AMissRevivesForVAndFinishesCredited) {
  Boot();
  PlayIntoTheMiss();
  EXPECT_EQ(game->session->FailureIndex(), skipped);
  EXPECT_TRUE(game->paused);
  EXPECT_TRUE(game->failureTransition);
  EXPECT_FALSE(game->input->Accepting());
  double frozen = game->audioClock->AudioNow();
  double shimmerAt = -1, revealAt = -1;
  bool midShot = false;
  while (game->failureTransition) {
    // Read before the frame, so that a rise dates the shimmer to the frame that played it.
    int shimmers = CueCount("shimmer");
    Frame();
    EXPECT_EQ(game->audioClock->AudioNow(), frozen) << "the song clock stands at the miss";
    // The voices may still sound while they are being braked, so silence is required only from
    // here on.
    if (Age() > 0.43) {
      EXPECT_FALSE(app->Audio().Mixer().IsPlaying(game->audioClock->BackingVoice())) << "braked to silence";
      EXPECT_FALSE(app->Audio().Mixer().IsPlaying(game->audioClock->DrumVoice()));
    }
    if (shimmerAt < 0 && CueCount("shimmer") > shimmers) shimmerAt = Age();
    if (revealAt < 0 && game->shellPage == "revive") revealAt = Age();
    if (revealAt > 0 && !midShot && Age() >= revealAt + 0.3) {
      midShot = true;
      Shot("revive-page-reveal.png");
    }
    ASSERT_LT(Age(), 4);
  }
  EXPECT_EQ(CueCount("crack"), 1);
  // The three times are offsets from the end of the card's exit: gathering at 0.9 s, the page at
  // 1.3 s and the end of the transition at 1.81 s, which is when the loop above stopped.
  EXPECT_NEAR(shimmerAt, exitSeconds + 0.9, 0.02 + kStep);
  EXPECT_NEAR(revealAt, exitSeconds + 1.3, kStep + 1e-6);
  EXPECT_NEAR(Age(), exitSeconds + 1.81, 2 * kStep);
  Frame(120);
  Shot("revive-page.png");
  // Lanes count from 0 in the session and from 1 on the page.
  int lane = game->session->LaneAt(skipped) + 1;
  EXPECT_NE(TextReading("VERPASST BEI 0:12  ·  SPUR " + std::to_string(lane)), nullptr);
  EXPECT_NE(TextReading("Weiterspielen · "), nullptr);
  // The price is a text of its own, because the coin image stands between it and the title.
  EXPECT_NE(TextReading("5"), nullptr);
  EXPECT_NE(TextReading("Spult kurz zurück · deine Kombo bleibt"), nullptr);
  engine::Object* revive = Find("Revive with V");
  ASSERT_NE(revive, nullptr);
  EXPECT_TRUE(revive->GetComponent<engine::Button>()->Interactable());

  // Revive with V.
  TapObject(*revive);
  ASSERT_TRUE(RunUntil([&] { return game->revivesUsed == 1; }, 30));
  double revivedAt = engine::Time::UnscaledTimeDouble();
  EXPECT_EQ(game->profile->vBalance, 7);
  // The payment is marked under a key made of the run's id and a 0 for its first revive.
  EXPECT_TRUE(game->profile->Marked("v:revive:" + game->runId + ":0"));
  EXPECT_EQ(CueCount("rewind"), 1);
  // Starts at the missed note itself, since the rewind goes back before it and it has to be hit
  // this time.
  Player().Range(skipped, game->session->Count());
  std::vector<std::string> shown;
  double rewindSeconds = 0, inputBack = -1;
  bool rewindShot = false, bannerShot = false;
  // Waits for both the end of the resume and the return of the input, because they are measured
  // separately.
  while (game->resuming || inputBack < 0) {
    // Overwritten while the rewind is active, so the last value kept is its length.
    if (game->stage->RewindActive()) rewindSeconds = engine::Time::UnscaledTimeDouble() - revivedAt;
    std::string text = game->resumeText->GetText();
    // A text is added only when it differs from the last one, so a number that stands for many
    // frames is listed once.
    if (!text.empty() && (shown.empty() || shown.back() != text)) shown.push_back(text);
    if (inputBack < 0 && game->input->Accepting()) inputBack = engine::Time::UnscaledTimeDouble() - revivedAt;
    // One branch is taken in a pass, and each of them advances the game by a frame, so the
    // screenshots do not disturb the timing.
    if (!rewindShot && game->stage->RewindProgress() >= 0.44f) {
      rewindShot = true;
      Shot("revive-rewind-044.png");
    } else if (!bannerShot && engine::Time::UnscaledTimeDouble() - revivedAt >= 1.0) {
      bannerShot = true;
      Shot("revive-banner.png");
    } else {
      Frame();
    }
    ASSERT_LT(engine::Time::UnscaledTimeDouble() - revivedAt, 3);
  }
  EXPECT_NEAR(rewindSeconds, 0.92, 2 * kStep);
  EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1"}));
  EXPECT_NEAR(inputBack, 1.5, 2 * kStep);
  ASSERT_TRUE(RunUntil([&] { return !game->playing; }, 120 * 120)) << "the run never finished";
  const TikoRun& run = game->lastRun.value();
  EXPECT_EQ(run.revives, 1);
  // The revive takes the miss back: the note was hit on the second try, so the run counts none.
  EXPECT_EQ(run.misses, 0);
  EXPECT_FALSE(run.aborted);
  ASSERT_NE(game->profile->ExactBest(run.key), nullptr);
  EXPECT_EQ(game->profile->ExactBest(run.key)->score, run.score);
}

TEST_F(FailureRoadTest, AStoppingMissClearsTheLastHitsBadge) {
  Boot();
  game->difficulty = 2;  // notes close together
  game->RequestSelectedStart(false, false);
  ASSERT_TRUE(RunUntil([&] { return game->playing; }, 600)) << game->errorMessage;
  // A note right after a hit: the hit's badge (0.64 s) is still up when the note is missed (0.34 s late).
  const RhythmSession& s = *game->session;
  int note = -1;
  // The gap is at most 0.25 s, so the miss is settled no later than 0.59 s after the hit, inside
  // the badge's 0.64 s. Notes at the same time are left out, and the one before has to be a plain
  // tap.
  for (int n = 4; n < s.Count() && note < 0; ++n)
    if (s.TimeAt(n) - s.TimeAt(n - 1) <= 0.25 && s.TimeAt(n) > s.TimeAt(n - 1) && s.KindAt(n - 1) == "tap") note = n;
  ASSERT_GE(note, 0) << "the chart has two notes close together";
  PlayIntoTheMiss(note);
  // Checks first and steps afterwards, so the badge has to be gone on the very frame of the
  // knock-out.
  for (int frame = 0; frame < 30; ++frame, Frame()) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(game->centralFeedback->GetText(), "");
    EXPECT_EQ(game->centralBadge->Alpha(), 0);
    EXPECT_EQ(game->timingAlpha->Alpha(), 0);
  }
}

TEST_F(FailureRoadTest, EndingPlaysTheRecordExitIntoTheFailedResult) {
  Boot();
  PlayIntoTheMiss();
  WaitForRevivePage();
  engine::Object* end = Find("Auftritt beenden");
  ASSERT_NE(end, nullptr);
  TapObject(*end);
  ASSERT_TRUE(RunUntil([&] { return game->exitRunning; }, 30));
  double began = engine::Time::UnscaledTimeDouble();
  EXPECT_TRUE(game->audioClock->Spinning());
  Frame(20);
  // Twenty frames are about 0.17 s, well inside the 1.25 s of the exit.
  PressEscape();
  EXPECT_TRUE(game->exitRunning) << "the record exit cannot be interrupted";
  EXPECT_EQ(game->shellPage, "revive");
  EXPECT_NE(TextReading("Auftritt beendet"), nullptr);
  ASSERT_TRUE(RunUntil([&] { return !game->exitRunning; }, 240));
  EXPECT_NEAR(engine::Time::UnscaledTimeDouble() - began, 1.25, 0.05);
  EXPECT_EQ(game->shellPage, "result");
  ASSERT_TRUE(game->resultRecord);
  EXPECT_FLOAT_EQ(game->resultRecord->Alpha(), 0) << "hidden while the record flies onto it";
  Frame(80);
  EXPECT_FLOAT_EQ(game->resultRecord->Alpha(), 1);
  Shot("failed-result.png");
  const TikoRun& run = game->lastRun.value();
  EXPECT_TRUE(run.aborted);
  // The record that Boot adds is for another song, so it cannot answer for this run's key.
  EXPECT_EQ(game->profile->ExactBest(run.key), nullptr) << "an aborted run is not credited";
  EXPECT_NE(TextReading("Abgebrochene Auftritte zählen nicht für XP, V und Rekorde."), nullptr);

  // The timing map: the run up to the miss, the miss under the playhead, the 30 s around it as the
  // window; a drag on it practises that spot.
  engine::Object* object = Find("Failed run timing map");
  ASSERT_NE(object, nullptr);
  TikoSongMap& map = *object->GetComponent<TikoSongMap>();
  double t = game->session->FailureTime();
  EXPECT_TRUE(map.IsTimingMap);
  EXPECT_TRUE(map.ShowPlayhead);
  EXPECT_DOUBLE_EQ(map.Position, t);
  auto [w0, w1] = TikoGame::SpotWindow(t, map.Duration);
  EXPECT_DOUBLE_EQ(map.WindowStart, w0);
  EXPECT_DOUBLE_EQ(map.WindowEnd, w1);
  // The place in the song as a share of the bins: a miss at 12 s of 200 s falls 6 % of the way
  // along. The clamp keeps a miss at the very end in the last bin.
  int bin = std::clamp(static_cast<int>(t / map.Duration * TikoSongMap::TimingBins), 0, TikoSongMap::TimingBins - 1);
  EXPECT_EQ(map.BinStates[static_cast<std::size_t>(bin)], 3) << "the miss";
  EXPECT_NE(std::find(map.BinStates.begin(), map.BinStates.end(), 1), map.BinStates.end()) << "the played notes";
  std::vector<double> sought;
  // The old handler is copied into the new one before it is replaced. It still has to be called,
  // because the practice run starts through it.
  map.Seek = [&, seek = map.Seek](double seconds) {
    sought.push_back(seconds);
    seek(seconds);
  };
  test::DragMap(app->Script(), map, w0 + 2, t, 9, engine::Time::RealTime());
  ASSERT_TRUE(RunUntil([&] { return game->playing; }, 600)) << game->errorMessage;
  ASSERT_FALSE(sought.empty());
  EXPECT_NEAR(sought.front(), w0 + 2, 0.05) << "the press seeks where it lands";
  EXPECT_TRUE(game->practice) << "the spot is practised";
  EXPECT_DOUBLE_EQ(game->practiceUntil - game->practiceFrom, 30);
}

TEST_F(FailureRoadTest, ReducedEffectsShowThePageInItsEndState) {
  Boot(true);
  PlayIntoTheMiss();
  WaitForRevivePage();
  // The page comes at the same time as with full effects, although the gathering before it is left
  // out.
  EXPECT_NEAR(pageAt, exitSeconds + 1.3, kStep + 1e-6);
  EXPECT_EQ(CueCount("shimmer"), 0) << "the card does not gather";
  EXPECT_FALSE(game->hud->Owner().ActiveSelf());
  auto* reveal = game->reviveRoot->Owner().GetComponent<TikoReviveReveal>();
  ASSERT_NE(reveal, nullptr);
  EXPECT_TRUE(reveal->done);
  EXPECT_FLOAT_EQ(game->reviveRecord->Alpha(), 1);
}

TEST_F(FailureRoadTest, FocusLossMidSequencePausesAndWeiterOpensTheRevivePage) {
  Boot();
  PlayIntoTheMiss();
  // A quarter of a second, so the sequence is still running: the page comes no earlier than 1.3 s
  // after the miss.
  Frame(30);
  Platform().audioFocus->PostFromLooper(-1);
  Frame();
  EXPECT_FALSE(game->failureTransition);
  EXPECT_EQ(game->shellPage, "pause");
  // The pause does not undo the knock-out, which is why going on leads to the revive page and not
  // back into the run.
  EXPECT_TRUE(game->session->KnockedOut());
  engine::Text* weiter = TextReading("Weiter");
  ASSERT_NE(weiter, nullptr);
  // The text is only the label, so its parent is what gets tapped.
  TapObject(*weiter->Owner().Parent());
  Frame(4);
  EXPECT_EQ(game->shellPage, "revive");
}

TEST_F(FailureRoadTest, AThrowingSaveKeepsTheVAndShowsTheErrorLine) {
  Boot();
  PlayIntoTheMiss();
  WaitForRevivePage();
  // Throws at the first step reported, so the payment cannot be written; revive and balance must
  // then both stay as they were.
  game->profile->ObserveSaves([](AtomicWriteStep) { throw std::runtime_error("disk full"); });
  TapObject(*Find("Revive with V"));
  Frame(8);
  game->profile->ObserveSaves(nullptr);
  EXPECT_EQ(game->revivesUsed, 0);
  EXPECT_EQ(game->profile->vBalance, 12);
  EXPECT_EQ(game->shellPage, "revive");
  EXPECT_NE(TextReading("V konnten nicht sicher gespeichert werden. Bitte erneut versuchen."), nullptr);
}

TEST_F(FailureRoadTest, FourVCannotPayAndTheLoungeLeads) {
  Boot(false, 4);
  PlayIntoTheMiss();
  WaitForRevivePage();
  EXPECT_FALSE(Find("Revive with V")->GetComponent<engine::Button>()->Interactable());
  EXPECT_NE(TextReading("Nicht genug V · Üben bleibt kostenlos"), nullptr);
  engine::Color lounge = Find("Revive Live-Lounge")->GetComponent<engine::Image>()->GetColor();
  EXPECT_EQ(lounge, game->gold) << "the lounge is the primary way on";
}

TEST_F(FailureRoadTest, ALoungeVoucherPaysTheReviveFreeAndTheNextCostsMore) {
  Boot(false, 4);
  PlayIntoTheMiss();
  WaitForRevivePage();
  // The voucher is valid for this knock-out because it carries its context; the page is shown
  // again to take notice of it.
  game->profile->loungeReviveVoucher = game->LoungeContext();
  game->ShowRevive(false);
  Frame(2);
  EXPECT_NE(TextReading("Gratis weiterspielen"), nullptr);
  EXPECT_EQ(TextReading("Weiterspielen · "), nullptr) << "no coin with a voucher";
  engine::Object* revive = Find("Revive with V");
  ASSERT_TRUE(revive->GetComponent<engine::Button>()->Interactable()) << "whatever the balance";
  TapObject(*revive);
  ASSERT_TRUE(RunUntil([&] { return game->revivesUsed == 1; }, 30));
  EXPECT_EQ(game->profile->vBalance, 4);
  EXPECT_TRUE(game->profile->loungeReviveVoucher.empty());
  // A free revive counts as used, so the next one costs 10 and not 5.
  EXPECT_EQ(CurrencyRules::ReviveCost(game->revivesUsed), 10) << "the next V revive of this run";
}

// The revive page's lounge: a minute of the failed song from where the run broke off stores the
// voucher of this knock-out, and the fade back revives the run with it, the V untouched.
class LoungeReviveTest : public FailureRoadTest {};

TEST_F(LoungeReviveTest, AMinuteRevivesTheRunWithItsVoucherAndTheVUnchanged) {
  Boot(false, 4);
  PlayIntoTheMiss();
  WaitForRevivePage();
  // Kept from before the lounge opens, to compare with the voucher that it stores.
  std::string context = game->LoungeContext();
  ASSERT_FALSE(context.empty());
  double broke = game->audioClock->SourcePosition();
  Find("Revive Live-Lounge")->GetComponent<engine::Button>()->onClick.Raise();
  ASSERT_TRUE(game->LoungeOpen());
  EXPECT_EQ(game->shellPage, "lounge");
  EXPECT_FALSE(game->hud->Owner().ActiveSelf()) << "the HUD is hidden";
  ASSERT_TRUE(RunUntil([&] { return game->loungeAudio->Audible(); }, 600));
  EXPECT_NEAR(game->loungeAudio->SourceTime(), broke, 0.5) << "the song goes on where the run broke off";
  // Seventy seconds of frames, enough for the minute and some delay at the start.
  ASSERT_TRUE(RunUntil([&] { return game->lounge->Claimed(); }, 120 * 70));
  EXPECT_EQ(game->profile->loungeReviveVoucher, context);
  EXPECT_EQ(game->loungeStatus->GetText(), "Gratis weiter · Groove-Bonus beim nächsten Mal");
  Frame(35);
  Shot("lounge-fade.png");  // 0.3 s into the fade back to the run
  ASSERT_TRUE(RunUntil([&] { return !game->LoungeOpen(); }, 120));
  EXPECT_EQ(game->revivesUsed, 1);
  EXPECT_EQ(game->profile->vBalance, 4) << "no groove bonus, no V spent";
  // Stored when the minute was complete and used up by the time the lounge closed, so it cannot
  // pay twice.
  EXPECT_TRUE(game->profile->loungeReviveVoucher.empty()) << "the voucher paid the revive";
  EXPECT_TRUE(game->playing);
}

}  // namespace
}  // namespace tiko
