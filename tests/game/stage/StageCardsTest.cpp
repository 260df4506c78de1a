// The cards of a judging session on the built stage, read back from poses, shown flags and the
// stage's frame statistics: a passage denser than the pool, chords, settled cards, note windows,
// held holds and the beat bars' uploads.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/Log.h"
#include "core/session/Judgement.h"
#include "core/session/RhythmSession.h"
#include "engine/render/Mesh.h"
#include "game/stage/StageTestApp.h"
#include "game/stage/TikoStage.h"

namespace tiko::test {
namespace {

// Each test builds its own chart, hands it to Play, then moves the song by passing times to Draw.
// The stage stays the same across several Play calls, while the judged states live in the session.
class StageCardsTest : public StageTestApp {
 protected:
  void SetUp() override {
    Open("StageCards", 270, 480);
    stage->EndPresentation();
  }
  // This runs before the fixture is destroyed, so the app goes while the session it last drew
  // still exists.
  void TearDown() override { app.reset(); }

  // Replaces the session, so judgements start afresh. The stage learns of the new one at the next
  // Draw.
  void Play(const ChartData& chart) {
    session = std::make_unique<RhythmSession>(chart, TikoStage::DefaultLateGood, RhythmSession::EarlyGood);
  }
  // Draws the session at that song time and runs one frame of the app.
  void Draw(double songTime) {
    // The song time comes from the caller, not from the app's clock, so a test can jump ahead or
    // repeat a moment exactly.
    stage->Render(*session, songTime);
    app->RunFrame();
  }
  // Hits a note's lane at the time as the run director does: judge, then strike.
  void Hit(int lane, double time) {
    // The session picks and judges the note on this lane. Strike then gets that grade, and the
    // next Draw sees the note as already judged.
    Judgement j = session->Tap(lane, time);
    stage->Strike(lane, false, false, 0, j.Grade, true);
  }
  // visualSlots maps a note's index to its place in the pool; a negative entry means that the note
  // has no card now.
  bool Drawn(int note) const { return stage->visualSlots[static_cast<std::size_t>(note)] >= 0; }
  // Valid only while Drawn(note) is true: a negative slot cast to size_t would index far outside
  // the pool.
  const TikoStage::Card& CardOf(int note) const {
    return stage->pool[static_cast<std::size_t>(stage->visualSlots[static_cast<std::size_t>(note)])];
  }

  std::unique_ptr<RhythmSession> session;
};

TEST_F(StageCardsTest, APassageDenserThanThePoolDrawsTheFirstSixtyFourAndSaysSoOnce) {
  std::vector<NoteData> notes;
  // Seventy notes 10 ms apart, from 1.00 to 1.69, are six more than the pool's 64 slots.
  for (int i = 0; i < 70; ++i) notes.push_back(StageNote(i, i % 4, 1.0 + 0.01 * i));
  Play(StageChart(notes));
  LogCapture log;
  // Three frames overflow in the same way, so a count of one below shows that the warning is not
  // repeated per frame.
  for (int frame = 0; frame < 3; ++frame) EXPECT_NO_THROW(Draw(0.5 + 0.01 * frame));
  EXPECT_EQ(stage->previouslyVisible, TikoStage::PoolSize);
  EXPECT_TRUE(Drawn(0));
  EXPECT_TRUE(Drawn(63));
  EXPECT_FALSE(Drawn(64)) << "the 65th card waits for a free slot";
  int told = 0;
  for (const LogCapture::Line& line : log.Lines())
    told += line.text.find("Visible card capacity exceeded.") != std::string::npos;
  EXPECT_EQ(told, 1);
  // Once the first cards are hit and gone, the later ones get their slots.
  for (int i = 0; i < 10; ++i) Hit(i % 4, 1.0 + 0.01 * i);
  // With ten of the 70 notes hit, 60 remain, which fit the 64 slots together.
  Draw(1.35);
  Draw(1.5);
  EXPECT_TRUE(Drawn(64));
  EXPECT_TRUE(Drawn(69));
}

TEST_F(StageCardsTest, AChordWaitsForItsPartnerThenCelebratesOnce) {
  Play(StageChart({StageNote(0, 0, 1.0), StageNote(1, 1, 1.0), StageNote(2, 2, 2.5)}));
  int struck = 0;
  // The handler refers to a local, so the event must not fire after the test body returns.
  stage->ChordStruck.Subscribe([&] { ++struck; });
  Draw(0.5);
  EXPECT_EQ(stage->VisibleChordBridges, 1);
  Hit(0, 0.98);
  Draw(0.99);
  // The first-hit card stays with its pending partner, unshrunk.
  ASSERT_TRUE(Drawn(0));
  ASSERT_TRUE(Drawn(1));
  EXPECT_FLOAT_EQ(CardOf(0).tile->LocalPosition().z, CardOf(1).tile->LocalPosition().z);
  // Zero is the strike line. At 0.99 the chord is still 10 ms away, so both cards must lie beyond
  // it.
  EXPECT_GT(CardOf(0).tile->LocalPosition().z, 0);
  EXPECT_FLOAT_EQ(CardOf(0).tile->LocalScale().z, CardOf(1).tile->LocalScale().z);
  EXPECT_EQ(struck, 0);
  Hit(1, 1.0);
  Draw(1.0);
  EXPECT_EQ(struck, 1);
  EXPECT_EQ(stage->ChordImpulses, 1);
  // The index is the lane. Lane 0 was tapped 20 ms early and still earns the same grade as the
  // exact tap on lane 1.
  EXPECT_EQ(stage->burstGrades[0], 2.0f) << "both lanes burst as PerfectPlus";
  EXPECT_EQ(stage->burstGrades[1], 2.0f);
  Draw(1.02);
  Draw(1.05);
  EXPECT_EQ(struck, 1) << "once per chord";
}

TEST_F(StageCardsTest, AMissedPartnerTakesTheBridgeAway) {
  Play(StageChart({StageNote(0, 0, 1.0), StageNote(1, 1, 1.0), StageNote(2, 2, 2.5)}));
  Draw(0.8);
  EXPECT_EQ(stage->VisibleChordBridges, 1);
  Hit(0, 1.0);
  session->Advance(1.6);  // the partner's late window has passed
  ASSERT_EQ(session->StateAt(1), NoteState::Miss);
  Draw(1.6);
  EXPECT_EQ(stage->VisibleChordBridges, 0);
}

TEST_F(StageCardsTest, SettledCardsVanishAtOnceWhenHidden) {
  struct Case {
    bool hide;
    bool drawnAfterHit;
  } cases[] = {{false, true}, {true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hide);
    Play(StageChart({StageNote(0, 0, 1.0), StageNote(1, 2, 1.5)}));
    // Both cases draw the same hit 30 ms later and differ in this flag alone. Note 1 is not judged
    // yet, so it stays in both.
    stage->HideSettled = c.hide;
    Draw(0.9);
    Hit(0, 1.0);
    Draw(1.03);  // within the plain hit's 0.12 s
    EXPECT_EQ(Drawn(0), c.drawnAfterHit);
    EXPECT_TRUE(Drawn(1));
  }
  stage->HideSettled = false;
}

TEST_F(StageCardsTest, ANoteWindowShowsOnlyItsNotes) {
  Play(StageChart({StageNote(0, 0, 1.0), StageNote(1, 1, 1.2), StageNote(2, 2, 1.4), StageNote(3, 3, 1.6)}));
  // The window runs from 1.1 up to but not including 1.4. Of the times 1.0, 1.2, 1.4 and 1.6, just
  // 1.2 falls inside.
  stage->NoteWindowStart = 1.1;
  stage->NoteWindowEnd = 1.4;
  Draw(0.5);
  EXPECT_EQ(stage->previouslyVisible, 1);
  EXPECT_FALSE(Drawn(0));
  EXPECT_TRUE(Drawn(1));
  EXPECT_FALSE(Drawn(2)) << "the window's end is open";
  stage->NoteWindowStart = -1e300;
  stage->NoteWindowEnd = 1e300;
  Draw(0.5);
  EXPECT_EQ(stage->previouslyVisible, 4);
}

TEST_F(StageCardsTest, AHeldHoldStaysAtTheStrikeLineWithItsRibbonAndAura) {
  Play(StageChart({StageNote(0, 1, 1.0, "hold", 2.0)}));
  Draw(0.9);
  // The hold is pressed without a Strike, so its ribbon and aura must come from the session's
  // state.
  session->Press(5, 1, 1.0);
  Draw(1.3);
  ASSERT_EQ(session->StateAt(0), NoteState::Active);
  ASSERT_TRUE(Drawn(0));
  // The hold's start is 0.3 s past, yet its card does not run on beyond the line, since the hold
  // lasts until 2.0.
  EXPECT_FLOAT_EQ(CardOf(0).tile->LocalPosition().z, 0);
  EXPECT_EQ(stage->HeldRibbons, 1);
  EXPECT_TRUE(CardOf(0).aura.object->ActiveSelf());
  EXPECT_TRUE(CardOf(0).tail.object->ActiveSelf());
  stage->ReducedEffects = true;
  Draw(1.35);
  EXPECT_FALSE(CardOf(0).aura.object->ActiveSelf()) << "no aura with reduced effects";
  stage->ReducedEffects = false;
}

TEST_F(StageCardsTest, BeatBarsSendOnlyWhatMoved) {
  Play(StageChart({StageNote(0, 0, 5.0)}));
  auto beats = std::make_shared<std::vector<double>>();
  for (int k = 0; k < 40; ++k) beats->push_back(0.5 * k);
  stage->SetBeats(beats);
  Draw(1.0);
  int bars = stage->VisibleBeatBars;
  ASSERT_GT(bars, 4);
  Draw(1.05);
  // A bar has four vertices. The count is per frame, not a running total, which is why repeating
  // 1.05 brings it to zero.
  EXPECT_EQ(stage->BeatVerticesUploaded, 4 * bars) << "every drawn bar moved";
  Draw(1.05);
  EXPECT_EQ(stage->BeatVerticesUploaded, 0) << "a still stage sends no bar";
  EXPECT_EQ(stage->VisibleBeatBars, bars);
  stage->SetBeats(nullptr);
}

}  // namespace
}  // namespace tiko::test
