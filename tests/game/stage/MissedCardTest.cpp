/*
 * Checks the stage's missed-card sequence: a card glides to the exit line, breaks into fragments,
 * dims the stage, and a rewind then carries it back to where its note stands at the resume time.
 * Most cases build a small session, call BeginMissedCard or BeginRewind, and then render at ages
 * or progresses they choose, so no real time has to pass. Path lengths, the fragment hash and the
 * clock hand-over are checked without a stage. The last case plays the whole chain on a built-in
 * chart, where the order matters: failure, missed card, revive, clearing, rewind, then the pooled
 * card again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "base/Json.h"
#include "base/TempFolder.h"
#include "core/motion/TikoMissedCardPath.h"
#include "core/time/SongClock.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/assets/Model.h"
#include "engine/assets/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Object.h"
#include "game/Allocations.h"
#include "game/stage/StageTestApp.h"
#include "game/stage/TikoMissedCard.h"
#include "game/stage/TikoStage.h"

namespace tiko::test {
namespace {

using engine::Vector3;

// Takes time before lane, while StageNote takes lane before time, so a call copied from one to the
// other needs its arguments swapped. The event id is set to the note id, which gives notes with
// distinct ids distinct events.
NoteData Note(int id, double time, int lane, const char* kind = "tap", int direction = 0) {
  NoteData note = StageNote(id, lane, time, kind, 0, direction);
  note.event_id = id;
  return note;
}

// Reads and writes internal state of the stage, such as the slots, the styles and the rewind
// start, so renaming those members breaks these cases.
class MissedCardTest : public StageTestApp {
 protected:
  void SetUp() override { Open("MissedCard", 180, 320); }

  // StopOnMiss is on by default because a missed note must knock the session out in the cases that
  // advance it. Cases that never call AdvanceFrame keep their notes pending whatever time they
  // render.
  std::unique_ptr<RhythmSession> Session(std::vector<NoteData> notes, bool stopOnMiss = true) {
    auto session = std::make_unique<RhythmSession>(StageChart(std::move(notes)), TikoStage::DefaultLateGood,
                                                   RhythmSession::EarlyGood);
    session->StopOnMiss = stopOnMiss;
    return session;
  }

  // Distance a card covers per second of song time. A note at 2 s seen at 1.9 s therefore stands K
  // * 0.1 before the hit position, and the expected depths below are built this way.
  float K() const { return stage->Travel / stage->ApproachSeconds; }
  TikoMissedCard& Card() { return *stage->missedCard; }
};

TEST(MissedCardPath, ExitLengthsAndRest) {
  struct Case {
    const char* name;
    float startZ, speed, exitSeconds, duration;
  } cases[] = {{"at the exit line", -3.305f, 10, 0, 1.65f},
               {"behind it", -5, 10, 0, 1.65f},
               {"fast approach", -1.35f, 100, 0.3f, 1.95f},
               {"slow approach", 0, 1, 0.52f, 2.17f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TikoMissedCardPath path(c.startZ, c.speed);
    EXPECT_FLOAT_EQ(path.ExitSeconds(), c.exitSeconds);
    EXPECT_FLOAT_EQ(path.Duration(), c.duration);
    // Ten seconds is past every duration in the table, so this reads the resting depth. A card
    // that started behind the line stays where it was: from -5 it rests at -5 and is not pulled
    // forward to the line.
    EXPECT_FLOAT_EQ(path.Z(10), std::min(c.startZ, TikoMissedCardPath::ExitZ));
  }
  EXPECT_FLOAT_EQ(TikoMissedCardPath::DepartingZ(-1.35f), -1.35f);
  // exp(−50.46) vanishes in float and double: the far end lands on the exit line itself.
  EXPECT_GE(TikoMissedCardPath::DepartingZ(-100), -3.305f);
}

// The reference multiplies in 64 bits and masks to 32, which spells out the wrap-around the real
// hash must reproduce. Its last step stays within 24 bits, so dividing by 16777215 gives a value
// from 0 to 1.
TEST(MissedCardPath, HashInWrappingArithmetic) {
  auto reference = [](std::uint32_t shard, std::uint32_t channel) {
    std::uint64_t h = (std::uint64_t{shard} * 374761393u + std::uint64_t{channel} * 668265263u + 1013u) & 0xFFFFFFFFu;
    h ^= h >> 13;
    h = (h * 1274126177u) & 0xFFFFFFFFu;
    return static_cast<double>((h & 0xFFFFFFu) ^ (h >> 16)) / 16777215.0;
  };
  // Shard 4000000000 makes the first product far exceed 32 bits, so a signed or saturating
  // multiplication would show up here.
  for (std::uint32_t shard : {0u, 1u, 23u, 4000000000u})
    for (std::uint32_t channel = 1; channel <= 7; ++channel)
      EXPECT_NEAR(TikoMissedCard::Hash(shard, channel), reference(shard, channel), 1e-6) << shard << "/" << channel;
  // Equal edges must give 0 even though the value, 1, lies beyond them; a plain division by their
  // distance would divide by zero.
  EXPECT_EQ(TikoMissedCard::SStep(0.3f, 0.3f, 1), 0);
  EXPECT_FLOAT_EQ(TikoMissedCard::SStep(0, 2, 1), 0.5f);
}

TEST_F(MissedCardTest, GeneratedModelShardsAndIvorySlots) {
  auto session = Session({Note(0, 2, 1)});
  stage->BeginMissedCard(*session, 0, 2);
  TikoMissedCard& card = Card();
  ASSERT_EQ(card.PieceCount(), 24);
  EXPECT_EQ(card.shards[card.ImpactShard()]->Name(), "Fracture 00");
  int nearest = 0;
  // The strict comparison keeps the lowest index when two fragments rest equally near the origin,
  // and CentreShard must settle a tie the same way.
  for (int i = 0; i < card.PieceCount(); ++i)
    if (card.rest[i].SqrMagnitude() < card.rest[nearest].SqrMagnitude()) nearest = i;
  EXPECT_EQ(card.CentreShard(), nearest);
  auto model = engine::Resources::LoadModel("Tiko/Models/MissFragments");
  // A fresh instance still carries the model's own material names, which the card has replaced on
  // its own renderers. The comparison relies on both listing their renderers in the same order.
  engine::Object* fresh = model->Instantiate();
  auto original = fresh->GetComponentsInChildren<engine::Renderer>(true);
  ASSERT_EQ(original.size(), card.pieceFaces.size());
  for (std::size_t r = 0; r < original.size(); ++r) {
    const auto& names = original[r]->SharedMaterials();
    const auto& slots = card.pieceFaces[r]->SharedMaterials();
    ASSERT_EQ(names.size(), slots.size());
    for (std::size_t j = 0; j < names.size(); ++j) {
      bool ivory = names[j]->Name().find("Ivory") != std::string::npos;
      // The ivory glaze takes the note colour, the broken core the glowing rim material.
      EXPECT_EQ(slots[j], names.size() == 1 || ivory ? card.face : card.edge) << names[j]->Name();
    }
  }
  engine::Object::Destroy(fresh);
}

TEST_F(MissedCardTest, CardBehindTheExitLineBreaksAtOnce) {
  auto session = Session({Note(0, 2, 1)});
  // At 40 s the note at 2 s is 38 s late, so the card starts far behind the exit line. The glide
  // is skipped and the duration is the bare 1.65 s.
  float duration = stage->BeginMissedCard(*session, 0, 40);
  EXPECT_FLOAT_EQ(duration, 1.65f);
  EXPECT_EQ(stage->MissedCardExitSeconds(), 0);
  stage->RenderMissedCard(0.01f);
  EXPECT_TRUE(stage->MissedCardBreaking());
  EXPECT_EQ(stage->failureCardIndex, 0);
  // A refused index returns a duration of 0 and also takes away the card that was showing, so a
  // stale one cannot stay on screen.
  EXPECT_EQ(stage->BeginMissedCard(*session, 5, 40), 0) << "not a note of the session";
  EXPECT_FALSE(stage->MissedCardVisible());
}

TEST_F(MissedCardTest, ReducedEffectsFlyShorterAndNeverShake) {
  auto session = Session({Note(0, 2, 1)});
  float spread[2];
  // The bool doubles as the index into spread: 0 holds full effects, 1 reduced. Starting at 40 s
  // removes the glide, so age 0.05 already lies within the break, where the shake is expected.
  for (bool reduced : {false, true}) {
    stage->ReducedEffects = reduced;
    stage->BeginMissedCard(*session, 0, 40);
    stage->RenderMissedCard(0.05f);
    Vector3 shaken = camera->Owner().Position();
    EXPECT_EQ(shaken == stage->cameraBasePosition, reduced) << "shake only with full effects";
    // By 0.9 s the dimming has passed its 0.42 s ramp and stands at its full 0.27 in both modes,
    // while the fragments' spread still differs by the factor 0.45.
    stage->RenderMissedCard(0.9f);
    spread[reduced] = stage->MissedCardSpread();
    EXPECT_NEAR(stage->FailureDim(), 0.27f, 1e-6f) << "dimming is the same";
  }
  EXPECT_NEAR(spread[1] / spread[0], 0.45f, 1e-4f);
}

// Notes 0.5 ms apart count as one chord and share the earlier time. At 1.9 s the card must stand
// at K * 0.1, where its own time of 2.0005 would give K * 0.1005.
TEST_F(MissedCardTest, ChordStartsFromItsEarlierNote) {
  auto session = Session({Note(0, 2, 1), Note(1, 2.0005, 2)});
  stage->Prepare(*session);
  stage->BeginMissedCard(*session, 1, 1.9);
  EXPECT_NEAR(stage->MissedCardZ(), K() * 0.1f, 1e-4f);
}

TEST_F(MissedCardTest, TheDeckFrontCutsPendingCardsOnceACardIsMissed) {
  // A swipe left behind: pending, its card eased past the deck front.
  auto session = Session({Note(0, 1.7, 0, "swipe", 1), Note(1, 2, 2)});
  stage->Prepare(*session);
  // Looks the slot up again on each call, since a render may assign it anew. EXPECT_GE does not
  // stop the test, so the max keeps a slot of -1 from indexing outside the pool.
  auto card = [&]() -> const TikoStage::Card& {
    int slot = stage->visualSlots[0];
    EXPECT_GE(slot, 0);
    return stage->pool[static_cast<std::size_t>(std::max(slot, 0))];
  };
  stage->Render(*session, 2);
  app->RunFrame();
  EXPECT_FALSE(card().exitSurface) << "kept whole while no card is missed";
  EXPECT_TRUE(card().icon.object->ActiveSelf());
  stage->BeginMissedCard(*session, 1, 2);
  stage->Render(*session, 2);
  app->RunFrame();
  EXPECT_TRUE(card().exitSurface) << "cut at the deck front during the failure";
  EXPECT_FALSE(card().icon.object->ActiveSelf());
}

TEST_F(MissedCardTest, GlyphsAndTones) {
  auto session = Session({Note(0, 2, 1, "tap"), Note(1, 3, 1, "swipe", -1), Note(2, 4, 0, "small")});
  stage->BeginMissedCard(*session, 0, 1.9);
  EXPECT_FALSE(Card().symbol->ActiveSelf()) << "a tap has no glyph";
  stage->BeginMissedCard(*session, 1, 2.9);
  EXPECT_TRUE(Card().symbol->ActiveSelf());
  EXPECT_EQ(Card().symbolMesh->GetMesh(), stage->swipeIcon);
  EXPECT_NEAR(Card().symbol->LocalEulerAngles().y, 180, 1e-3f) << "a left swipe shows its arrow turned";
  stage->encoreStyle = true;
  // In the encore style a tap and a small note must share one tone, so both are compared with the
  // same colour.
  for (int note : {0, 2}) {
    stage->BeginMissedCard(*session, note, session->TimeAt(note) - 0.1);
    engine::Color tone = Card().face->GetColor("_Color");
    EXPECT_EQ(tone, (engine::Color{1, 0.81f, 0.4f, 1}));
  }
}

// Going back from age 1.0 to 0.1 must not undo the camera framing, while the dimming follows the
// age down again. With x = 0.1 / 0.42, about 0.238, the smooth step gives about 0.143 and the
// dimming about 0.039.
TEST_F(MissedCardTest, FallingAgeKeepsTheFraming) {
  auto session = Session({Note(0, 2, 1)});
  stage->BeginMissedCard(*session, 0, 1.9);
  stage->RenderMissedCard(1.0f);
  float framing = stage->failureFraming;
  EXPECT_EQ(framing, 1);
  stage->RenderMissedCard(0.1f);
  EXPECT_EQ(stage->failureFraming, framing);
  float x = 0.1f / 0.42f;
  EXPECT_NEAR(stage->FailureDim(), 0.27f * x * x * (3 - 2 * x), 1e-6f);
  stage->ClearMissedCard();
  EXPECT_EQ(stage->FailureDim(), 0);
  EXPECT_EQ(camera->Owner().Position(), stage->cameraBasePosition);
}

TEST_F(MissedCardTest, DimmingReachesEveryStageColour) {
  auto session = Session({Note(0, 2, 1)});
  engine::Renderer* face = stage->backdropFace;
  // The same colour is set before and during the failure, so any difference in the stored style
  // comes from the failure's dimming.
  stage->SetColor(face, 0.8f, 0.4f, 0.2f, 1, 0, 1, -1, 0);
  engine::Color bright = stage->styles[face].color;
  stage->BeginMissedCard(*session, 0, 1.9);
  stage->RenderMissedCard(1.0f);
  stage->SetColor(face, 0.8f, 0.4f, 0.2f, 1, 0, 1, -1, 0);
  engine::Color dim = stage->styles[face].color;
  EXPECT_LT(dim.r, bright.r * 0.8f);
  EXPECT_LT(dim.r - dim.b, bright.r - bright.b) << "desaturated";
}

TEST_F(MissedCardTest, RewindPreviewTimesAndReducedOpening) {
  auto session = Session({Note(0, 2, 1)});
  stage->BeginRewind(*session, 0, 2.1, 1.3);
  struct Case {
    float progress;
    double drawn;
  } cases[] = {{0, 2.22}, {0.18f, 2.22}, {0.94f, 1.3}, {1, 1.3}};
  // The drawn time holds at 2.22, which is 0.12 s after the failure time of 2.1, up to progress
  // 0.18, and has reached the resume time 1.3 by 0.94. The 99 passed in is a clock time far from
  // both, so it would stand out if it were returned.
  for (const Case& c : cases) {
    stage->SetRewindPreviewProgress(c.progress);
    EXPECT_NEAR(stage->RewindVisualTime(99), c.drawn, 1e-9) << c.progress;
  }
  stage->SetRewindPreviewProgress(0.3f);
  stage->RenderRewind(-1);
  EXPECT_TRUE(Card().Rewinding()) << "a pinned preview keeps showing";
  EXPECT_NEAR(stage->RewindProgress(), 0.3f, 1e-6f);
  // Fragment openings, measured sideways and upwards, shrink to 45 % with reduced effects.
  auto opening = [&](bool reduced) {
    stage->ReducedEffects = reduced;
    stage->ClearMissedCard();
    stage->BeginRewind(*session, 0, 2.1, 1.3);
    stage->RenderRewind(0.2f);
    TikoMissedCard& card = Card();
    engine::Quaternion P = card.pieces->LocalRotation();
    Vector3 d = P * (card.shards[3]->LocalPosition() - card.rest[3]);
    return Vector3{d.x, d.y, 0};
  };
  Vector3 full = opening(false), reduced = opening(true);
  EXPECT_NEAR(reduced.x, 0.45f * full.x, 1e-4f);
  EXPECT_NEAR(reduced.y, 0.45f * full.y, 1e-4f);
  // A negative progress removes the pin. Moving the start back by one second puts the rewind past
  // its 0.92 s, so the next render has nothing left to show.
  stage->SetRewindPreviewProgress(-1);
  stage->rewindStartedAt -= 1;
  stage->RenderRewind(-1);
  EXPECT_FALSE(Card().Visible()) << "no rewind runs and no pin: the card goes";
}

TEST(RewindHandOver, SlowRateSteps) {
  // The revive resumes the clock with a 1.5 s lead-in of song time; the rewind draws its own time
  // for 0.92 s of real time, then hands over to the clock with no blend.
  struct Case {
    double rate, leadIn, drawnBack;
  } cases[] = {{1.0, 1.5, 0.58}, {0.8, 1.875, 0.764}};
  for (const Case& c : cases) {
    SongClock clock;
    clock.SetRate(c.rate);
    double toTime = 20, dsp = 100;
    // The lead-in is 1.5 s of song time, so at rate 0.8 it lasts 1.5 / 0.8 = 1.875 s of real time.
    // After 0.92 s, 0.955 s remain, which is 0.955 * 0.8 = 0.764 s of song before the resume time.
    clock.Schedule(dsp + 1.5 / c.rate, toTime, true);
    EXPECT_NEAR(clock.AudioTime(dsp + c.leadIn), toTime, 1e-9);
    EXPECT_NEAR(clock.AudioTime(dsp + 0.92), toTime - c.drawnBack, 1e-9) << c.rate;
  }
}

TEST_F(MissedCardTest, ReviveInTheFirstMomentsRewindsToTheStart) {
  auto session = Session({Note(0, 0.5, 2)});
  double t = 0;
  // The step is added after the frame that knocks the session out, so t ends one step later than
  // that frame.
  for (; t < 2 && !session->KnockedOut(); t += 1.0 / 60) session->AdvanceFrame(t);
  ASSERT_TRUE(session->KnockedOut());
  double failureTime = session->FailureTime();
  stage->BeginMissedCard(*session, 0, t);
  double toTime = session->Revive();
  // Going back 0.8 s from the note at 0.5 s would give -0.3, so the resume time is held at 0. The
  // rewind then ends with the card half a second before its hit, at K * 0.5.
  EXPECT_EQ(toTime, 0);
  stage->ClearMissedCard();
  stage->MarkFailure(-1);
  stage->RewindPresentation();
  stage->BeginRewind(*session, 0, failureTime, toTime);
  EXPECT_FLOAT_EQ(Card().RewindTargetZ(), K() * 0.5f);
  stage->SetRewindPreviewProgress(1);
  EXPECT_EQ(stage->RewindVisualTime(7), 0);
}

TEST_F(MissedCardTest, PoseAllocatesNothing) {
  auto session = Session({Note(0, 2, 1)});
  // Both the break and the rewind are posed before counting starts, so buffers that grow on first
  // use have reached their size. The count then covers direct poses as well as those made through
  // the stage.
  stage->BeginMissedCard(*session, 0, 1.9);
  stage->GatherMissedCard(0.9f, 0.4f, {0, 3, 5});
  stage->RenderMissedCard(1.2f);
  stage->BeginRewind(*session, 0, 2.1, 1.3);
  stage->RenderRewind(0.3f);
  stage->BeginMissedCard(*session, 0, 1.9);
  stage->RenderMissedCard(1.2f);
  stage->BeginRewind(*session, 0, 2.1, 1.3);
  stage->RenderRewind(0.3f);
  long long before = ThreadAllocations();
  stage->RenderMissedCard(1.25f);
  Card().Pose(1.3f);
  stage->RenderRewind(0.35f);
  Card().PoseRewind(0.4f);
  EXPECT_EQ(ThreadAllocations(), before);
  EXPECT_EQ(Card().shardTrailMeshes[1]->VertexCount(), 24);
  EXPECT_EQ(Card().filamentMeshes[1]->VertexCount(), 16);
}

// The run director's knock-out and revive, played by hand on a built-in song at a fixed step: the
// first note passes unplayed, its card breaks, and the revive's rewind ends where the note's pooled
// card stands at the resume time.
TEST_F(MissedCardTest, KnockOutAndReviveOnABuiltInSong) {
  auto text = engine::Resources::LoadText("Tiko/Charts/ketra-lom-normal");
  ASSERT_TRUE(text.has_value());
  RhythmSession session(JsonRead<ChartData>(*text), TikoStage::DefaultLateGood, RhythmSession::EarlyGood);
  session.StopOnMiss = true;
  const double step = 1.0 / 60;
  double t = session.TimeAt(0) - 1.0;
  // Starts one second before the first note. The limit of 400 frames, about 6.7 s, ends the loop
  // if no knock-out comes, and the assertion after it reports that.
  for (int frame = 0; frame < 400 && !session.KnockedOut(); ++frame, t += step) {
    session.AdvanceFrame(t);
    stage->Render(session, t);
    Frame();
  }
  ASSERT_TRUE(session.KnockedOut());
  int index = session.FailureIndex();
  double failureTime = session.FailureTime();
  float duration = stage->BeginMissedCard(session, index, t);
  stage->MarkFailure(session.LaneAt(index));
  float exit = stage->MissedCardExitSeconds();
  EXPECT_GE(exit, 0.3f);
  EXPECT_FLOAT_EQ(duration, exit + 1.65f);
  stage->Render(session, t);
  Frame();
  struct Shot {
    float age;
    const char* name;
  } shots[] = {{0.5f * exit, "missed-card-exit.png"},
               {exit + 0.08f, "missed-card-break.png"},
               {exit + 0.6f, "missed-card-flight.png"},
               {exit + 1.45f, "missed-card-fade.png"}};
  int next = 0;
  float brokeAt = -1;
  for (float age = 0; age <= duration; age += static_cast<float>(step)) {
    stage->Render(session, t);
    stage->RenderMissedCard(age);
    stage->FailurePulse(age / duration);
    if (brokeAt < 0 && stage->MissedCardBreaking()) brokeAt = age;
    // Testing next first keeps the index inside the four shots once the last one is taken.
    bool shoot = next < 4 && age >= shots[next].age;
    Frame(shoot ? shots[next++].name : "");
  }
  // Ages advance in whole steps, so the break can be seen up to one frame after the exit time.
  EXPECT_NEAR(brokeAt, exit, step + 1e-4);
  EXPECT_NEAR(stage->FailureDim(), 0.27f, 1e-6f);
  EXPECT_EQ(stage->MissedCardZ(), TikoMissedCardPath::ExitZ);

  double toTime = session.Revive();
  EXPECT_NEAR(toTime, std::max(0.0, session.TimeAt(index) - 0.8), 1e-9);
  stage->ClearMissedCard();
  stage->MarkFailure(-1);
  stage->RewindPresentation();
  stage->BeginRewind(session, index, failureTime, toTime);
  float K = this->K(), target = K * static_cast<float>(session.TimeAt(index) - toTime);
  EXPECT_FLOAT_EQ(Card().RewindTargetZ(), target);
  float shotsAt[] = {0, 0.44f, 0.66f, 0.94f};
  const char* names[] = {"rewind-000.png", "rewind-044.png", "rewind-066.png", "rewind-094.png"};
  next = 0;
  double begun = engine::Time::UnscaledTimeDouble();
  float lastZ = 0;
  while (engine::Time::UnscaledTimeDouble() - begun < 1.0) {
    // The clock begins 1.5 s before the resume time and runs at normal rate, as after a revive.
    // When the rewind ends at 0.92 s it stands 0.58 s before the resume time; the loop runs to 1 s
    // so that the hand-over falls inside it.
    double clock = toTime - 1.5 + (engine::Time::UnscaledTimeDouble() - begun);
    stage->Render(session, clock);
    bool shoot = next < 4 && stage->lastRewindProgress >= shotsAt[next] && Card().Rewinding();
    // The depth is kept only while the card is rewinding, so lastZ holds its final drawn position
    // after the card has gone.
    if (Card().Rewinding()) lastZ = stage->MissedCardZ();
    if (Card().Rewinding() && stage->lastRewindProgress >= 0.94f) {
      EXPECT_NEAR(stage->RewindVisualTime(-1), toTime, 1e-9);
    }
    Frame(shoot ? names[next++] : "");
  }
  EXPECT_EQ(next, 4);
  EXPECT_FALSE(Card().Visible()) << "the first frame after 0.92 s removes the rewind card";
  EXPECT_EQ(stage->rewindCardIndex, -1);
  EXPECT_NEAR(lastZ, target, 0.02f);
  // The pooled card at the resume time stands where the rewind put the missed card.
  stage->Render(session, toTime);
  Vector3 position, scale;
  ASSERT_TRUE(stage->TryCardPose(index, position, scale));
  EXPECT_NEAR(position.z, target, 1e-3f);
  EXPECT_EQ(stage->FailureDim(), 0);
}

}  // namespace
}  // namespace tiko::test
