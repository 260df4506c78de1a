// The contact input queue on scripted engine input: lanes, origins, movement in lane widths, keys,
// the mouse beside fingers, draining order, the 512 limit with merged moves, adoption and rebase.
#include "game/input/TikoInput.h"

#include <gtest/gtest.h>

#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/Object.h"

namespace tiko::test {
namespace {

using Phase = TikoInput::ContactPhase;
using engine::InputKind;

// Events are scripted into a headless app, the next frame turns them into contacts in the
// component's queue, and Drain hands these to the receiver, which collects them in drained. Some
// tests skip the script and call Enqueue to choose timestamps and contacts themselves.
struct InputTest : ::testing::Test {
  engine::App app{engine::AppIdentity{"TikoTests", "Input", "Input test"},
                  engine::LaunchOptions::Parse({"--headless", "--fixed-step", "1/100", "--window", "400x800"})};
  TikoInput* input = nullptr;
  std::vector<TikoInput::TapEvent> drained;

  void SetUp() override {
    app.Start();
    input = engine::Object::Create("Input")->AddComponent<TikoInput>();
    // Lanes are 100 px wide from x = 0; below y = 100 is off the lanes.
    input->ResolveLane = [](engine::Vector2 p) { return p.y < 100 || p.x >= 400 ? -1 : static_cast<int>(p.x / 100); };
    // Movement is divided by this width, so 100 px are 1 and 50 px are 0.5, sideways and up or
    // down alike.
    input->LanePixels = [] { return 100.0f; };
    app.RunFrame();
    input->SetAccepting(true);
  }
  double Now() const { return engine::Time::RealTime(); }
  void Event(InputKind kind, int finger, float x, float y, engine::Key key = engine::Key::None) {
    // Events added between two frames get the same stamp, 1 ms ahead of the clock, so their order
    // rests on arrival.
    app.Script().Add({.kind = kind, .finger = finger, .key = key, .x = x, .y = y, .timestamp = Now() + 0.001});
  }
  void Frame() { app.RunFrame(); }
  void Drain() {
    // The list holds the latest drain only, so each test can look at one step by itself.
    drained.clear();
    input->Drain([this](const TikoInput::TapEvent& e) { drained.push_back(e); });
  }
};

TEST_F(InputTest, ATouchGetsItsLaneOnceAndMovesInLaneWidths) {
  Event(InputKind::TouchDown, 7, 150, 300);
  Event(InputKind::TouchMove, 7, 250, 350);
  Event(InputKind::TouchUp, 7, 250, 350);
  Frame();
  Drain();
  ASSERT_EQ(drained.size(), 3u);
  EXPECT_EQ(drained[0].Phase, Phase::Begin);
  EXPECT_EQ(drained[1].Lane, 1);  // still the lane it began on
  // From x 150 to 250 is one lane width, and from y 300 to 350 half of one. The movement is
  // measured from where the touch began, while the lane stays as it was.
  EXPECT_FLOAT_EQ(drained[1].Horizontal, 1);
  EXPECT_FLOAT_EQ(drained[1].Vertical, 0.5f);
  EXPECT_EQ(drained[2].Phase, Phase::End);
  EXPECT_EQ(drained[0].Contact, 0);  // the finger's index, not the platform's id
  EXPECT_FALSE(input->IsHeld(0));
}

TEST_F(InputTest, OffTheLanesNothingAtAllNotEvenTheEnd) {
  Event(InputKind::TouchDown, 1, 150, 50);
  // The finger lifts at y 300, which is on a lane; the End is still left out because its Begin was
  // never queued.
  Event(InputKind::TouchUp, 1, 150, 300);
  Frame();
  Drain();
  EXPECT_TRUE(drained.empty());
}

TEST_F(InputTest, KeysAreContactsOfTheirLaneWithoutMovement) {
  Event(InputKind::KeyDown, 0, 0, 0, engine::Key::D);
  Event(InputKind::KeyUp, 0, 0, 0, engine::Key::D);
  Frame();
  Drain();
  ASSERT_EQ(drained.size(), 2u);
  for (const auto& e : drained) {
    // Keys use negative contact numbers, so they cannot be mistaken for fingers, whose indices
    // start at 0.
    EXPECT_EQ(e.Contact, -10);
    EXPECT_EQ(e.Lane, 0);
    EXPECT_EQ(e.Horizontal, 0);
  }
  EXPECT_EQ(drained[0].Phase, Phase::Begin);
  EXPECT_EQ(drained[1].Phase, Phase::End);
}

TEST_F(InputTest, EscapeAsksForAPauseEvenWhileClosed) {
  int pauses = 0;
  // The request has an event of its own and does not go through the queue, so closing the queue
  // does not hold it back.
  input->PauseRequested.Subscribe([&] { ++pauses; });
  input->SetAccepting(false);
  Event(InputKind::KeyDown, 0, 0, 0, engine::Key::Escape);
  Frame();
  EXPECT_EQ(pauses, 1);
}

TEST_F(InputTest, AMousePressWhileAFingerTouchesIsIgnored) {
  Event(InputKind::TouchDown, 1, 150, 300);
  // The finger must already be down when the mouse press arrives, hence a frame between the two.
  Frame();
  Event(InputKind::MouseDown, 0, 250, 300);
  Event(InputKind::MouseUp, 0, 250, 300);
  Frame();
  Drain();
  ASSERT_EQ(drained.size(), 1u);
  EXPECT_EQ(drained[0].Contact, 0);
}

TEST_F(InputTest, DrainGoesByTimestampThenArrivalAndStopsWhenClosed) {
  input->Enqueue({.Lane = 0, .Contact = -10, .Timestamp = 2.0});
  input->Enqueue({.Lane = 1, .Contact = -11, .Timestamp = 1.0});
  input->Enqueue({.Lane = 2, .Contact = -12, .Timestamp = 1.0});
  input->Enqueue({.Lane = 3, .Contact = -13, .Timestamp = 3.0});
  input->Enqueue({.Lane = 0, .Contact = -10, .Timestamp = 4.0, .Phase = Phase::End});
  std::vector<int> lanes;
  input->Drain([&](const TikoInput::TapEvent& e) {
    lanes.push_back(e.Lane);
    // The sorted order is lanes 1, 2, 0, 3 and then the End. Closing from inside the receiver at
    // the third event leaves two undelivered, and opening again must not bring them back.
    if (lanes.size() == 3) input->SetAccepting(false);
  });
  EXPECT_EQ(lanes, (std::vector<int>{1, 2, 0}));
  input->SetAccepting(true);
  lanes.clear();
  input->Drain([&](const TikoInput::TapEvent& e) { lanes.push_back(e.Lane); });
  EXPECT_TRUE(lanes.empty());  // the two left behind were discarded
}

TEST_F(InputTest, AReceiverErrorIsLoggedAndTheNextEventFollows) {
  input->Enqueue({.Lane = 0, .Contact = -10, .Timestamp = 1.0});
  input->Enqueue({.Lane = 1, .Contact = -11, .Timestamp = 2.0});
  int seen = 0;
  input->Drain([&](const TikoInput::TapEvent&) {
    // The exception stays inside Drain, so one faulty event does not cost the player those behind
    // it.
    if (++seen == 1) throw std::runtime_error("receiver fault");
  });
  EXPECT_EQ(seen, 2);
}

TEST_F(InputTest, AtTheLimitMovesMergeAndOnlyWhatCannotMergeOverflows) {
  int overflows = 0;
  input->Overflow.Subscribe([&] { ++overflows; });
  input->Enqueue({.Lane = 0, .Contact = 0, .Timestamp = 0});
  // The Begin and 511 moves fill the queue to exactly 512.
  for (std::size_t i = 1; i < TikoInput::kLimit; ++i)
    input->Enqueue({.Lane = 0, .Contact = 0, .Timestamp = 0.001 * i, .Phase = Phase::Move, .Horizontal = 0.1f});
  ASSERT_EQ(input->Queued(), TikoInput::kLimit);
  // A move for the same contact is folded into its last queued move, so the length stays at the
  // limit and nothing is lost.
  input->Enqueue({.Lane = 0, .Contact = 0, .Timestamp = 1, .Phase = Phase::Move, .Horizontal = 0.9f});
  EXPECT_EQ(input->Queued(), TikoInput::kLimit);
  EXPECT_EQ(overflows, 0);
  // A move of a contact with nothing queued has nothing to merge into.
  input->Enqueue({.Lane = 1, .Contact = 1, .Timestamp = 1, .Phase = Phase::Move});
  EXPECT_EQ(overflows, 1);
  // An overflow closes the input and empties the queue, so the receiver never gets a sequence with
  // a hole in it.
  EXPECT_FALSE(input->Accepting());
  EXPECT_EQ(input->Queued(), 0u);
}

TEST_F(InputTest, AMergedMoveKeepsItsPlaceAndNeverPassesAnEnd) {
  int overflows = 0;
  input->Overflow.Subscribe([&] { ++overflows; });
  for (std::size_t i = 0; i + 1 < TikoInput::kLimit; ++i)
    input->Enqueue({.Lane = 0, .Contact = 5, .Timestamp = 0.001 * i, .Phase = Phase::Move});
  input->Enqueue({.Lane = 0, .Contact = 5, .Timestamp = 0.6, .Phase = Phase::End});
  // The queue holds 511 moves and the End. Merging would have to reach back past the End and place
  // later movement before it, so this counts as an overflow instead.
  input->Enqueue({.Lane = 0, .Contact = 5, .Timestamp = 0.7, .Phase = Phase::Move});
  EXPECT_EQ(overflows, 1);
}

TEST_F(InputTest, AFingerDownWhileClosedIsAdoptedAndMeasuredFromThere) {
  input->SetAccepting(false);
  Event(InputKind::TouchDown, 3, 120, 300);
  Frame();
  input->SetAccepting(true);
  Event(InputKind::TouchMove, 3, 180, 300);
  Frame();
  Drain();
  // The finger is tracked while the input is closed, but its moves are not queued until it is
  // adopted.
  EXPECT_TRUE(drained.empty());
  auto adopted = input->AdoptHeldFingers();
  ASSERT_EQ(adopted.size(), 1u);
  EXPECT_EQ(adopted[0].Id, 0);
  EXPECT_EQ(adopted[0].Lane, 1);
  Event(InputKind::TouchMove, 3, 280, 300);
  Frame();
  Drain();
  ASSERT_EQ(drained.size(), 1u);
  // The origin is the position at adoption: 280 - 180 is one lane width, whereas from the first
  // touch at 120 it would be 1.6.
  EXPECT_FLOAT_EQ(drained[0].Horizontal, 1);
}

TEST_F(InputTest, RebaseKeepsTheEndAndDropsOnlyMoves) {
  Event(InputKind::TouchDown, 3, 120, 300);
  Event(InputKind::TouchMove, 3, 220, 300);
  Frame();
  Drain();
  Event(InputKind::TouchMove, 3, 320, 300);
  Frame();
  // The move to 320 is still queued here. Rebase drops it, puts the contact on lane 3 and takes
  // the present position as the new origin.
  input->Rebase(0, 3);
  EXPECT_EQ(input->LaneOf(0), 3);
  Event(InputKind::TouchUp, 3, 320, 300);
  Frame();
  Drain();
  ASSERT_EQ(drained.size(), 1u);
  EXPECT_EQ(drained[0].Phase, Phase::End);
  EXPECT_EQ(drained[0].Lane, 3);
  // Measured from the new origin at 320 the End has not moved; from the first touch at 120 it
  // would report 2.
  EXPECT_FLOAT_EQ(drained[0].Horizontal, 0);
}

}  // namespace
}  // namespace tiko::test
