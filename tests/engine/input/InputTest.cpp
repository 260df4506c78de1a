/*
 * Feeds hand-made events into the input state and checks the touches, key presses and per-frame
 * event list that come out. Events enter as ready InputEvents through Apply, as raw SDL events
 * that HandleSdlEvent converts first, or from an InputScript whose Deliver releases everything due
 * up to a given time. BeginFrame is the border between frames: it empties the event list and drops
 * touches that have ended, so the tests call it wherever a later frame is meant. The script file
 * tests parse JSON into such a script and check either the refusal message or the delivered order.
 */
#include "engine/input/Input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "base/Errors.h"

namespace engine {
namespace {

// Leaves index at its default, because Input assigns the finger index when the event is applied.
InputEvent TouchAt(InputKind kind, std::int64_t finger, float x, float y, double at) {
  return {.kind = kind, .finger = finger, .x = x, .y = y, .timestamp = at};
}

TEST(Input, FingersKeepTheirIndexWhileDownAndReuseTheLowestFreeOne) {
  Input input;
  input.Apply(TouchAt(InputKind::TouchDown, 101, 10, 10, 1.0));
  input.Apply(TouchAt(InputKind::TouchDown, 202, 20, 20, 1.0));
  ASSERT_EQ(input.Touches().size(), 2u);
  EXPECT_EQ(input.Touches()[0].index, 0);
  EXPECT_EQ(input.Touches()[1].index, 1);
  input.BeginFrame();
  // The lifted finger stays in the list as Ended for the rest of this frame, so code polling
  // touches can still see it go. Index 0 is taken again after the next BeginFrame.
  input.Apply(TouchAt(InputKind::TouchUp, 101, 10, 10, 1.1));
  EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Ended);
  input.BeginFrame();
  // Finger 303 comes down after 202 but is listed before it: the list follows the index, not the
  // order of arrival.
  input.Apply(TouchAt(InputKind::TouchDown, 303, 30, 30, 1.2));
  ASSERT_EQ(input.Touches().size(), 2u);
  EXPECT_EQ(input.Touches()[0].finger, 303);  // took index 0 again
  EXPECT_EQ(input.Touches()[0].index, 0);
  EXPECT_EQ(input.Touches()[1].finger, 202);
  // Finger 202 had no event since its first frame, so BeginFrame has turned it Stationary.
  EXPECT_EQ(input.Touches()[1].phase, TouchPhase::Stationary);
}

TEST(Input, TouchEventsCarryTheirFingerIndexAndOtherEventsNone) {
  Input input;
  input.Apply(TouchAt(InputKind::TouchDown, 101, 10, 10, 1.0));
  input.Apply(TouchAt(InputKind::TouchDown, 202, 20, 20, 1.0));
  input.Apply(TouchAt(InputKind::TouchMove, 202, 25, 20, 1.01));
  input.Apply(TouchAt(InputKind::TouchUp, 101, 10, 10, 1.02));
  // The index of 3 given here must not survive: Input overwrites it with -1 because a key has no
  // finger.
  input.Apply({.kind = InputKind::KeyDown, .index = 3, .key = Key::D, .timestamp = 1.03});
  input.Apply({.kind = InputKind::MouseDown, .timestamp = 1.04});
  std::vector<int> indices;
  for (const InputEvent& event : input.FrameEvents()) indices.push_back(event.index);
  // Finger 101 holds index 0 and 202 holds index 1, and the lifting event of 101 still reports 0.
  EXPECT_EQ(indices, (std::vector<int>{0, 1, 1, 0, -1, -1}));
}

TEST(Input, MovesAccumulateDeltasAndAFrameKeepsEveryEventInOrder) {
  Input input;
  input.Apply(TouchAt(InputKind::TouchDown, 1, 100, 100, 2.0));
  // Puts the touch down in an earlier frame, so that the two moves alone make up this frame's
  // events and delta.
  input.BeginFrame();
  input.Apply(TouchAt(InputKind::TouchMove, 1, 110, 95, 2.01));
  input.Apply(TouchAt(InputKind::TouchMove, 1, 130, 90, 2.02));
  const Touch& touch = input.Touches()[0];
  EXPECT_EQ(touch.phase, TouchPhase::Moved);
  // The delta covers the whole frame, not the last move: 10 + 20 = 30 across and -5 - 5 = -10
  // down, while the timestamp is that of the latest move.
  EXPECT_FLOAT_EQ(touch.deltaX, 30);
  EXPECT_FLOAT_EQ(touch.deltaY, -10);
  EXPECT_EQ(touch.timestamp, 2.02);
  ASSERT_EQ(input.FrameEvents().size(), 2u);
  EXPECT_EQ(input.FrameEvents()[1].timestamp, 2.02);
  input.Apply(TouchAt(InputKind::TouchCancel, 1, 130, 90, 2.03));
  EXPECT_TRUE(input.Touches()[0].canceled);
}

// With multi-touch off, the second finger's down and up are dropped from the event list as well as
// from the touches, so both counts stay at 1.
TEST(Input, SingleFingerModeTracksOnlyTheFirstFinger) {
  Input input;
  input.SetMultiTouch(false);
  input.Apply(TouchAt(InputKind::TouchDown, 1, 0, 0, 0));
  input.Apply(TouchAt(InputKind::TouchDown, 2, 5, 5, 0));
  input.Apply(TouchAt(InputKind::TouchUp, 2, 5, 5, 0));
  EXPECT_EQ(input.Touches().size(), 1u);
  EXPECT_EQ(input.FrameEvents().size(), 1u);
}

TEST(Input, SdlEventsArriveInDrawablePixelsFromTheBottomLeftWithRealTimeStamps) {
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
  Input input;
  SDL_Event down{};
  down.type = SDL_FINGERDOWN;
  down.tfinger.fingerId = 7;
  down.tfinger.x = 0.25f;
  down.tfinger.y = 0.25f;
  down.tfinger.timestamp = SDL_GetTicks();
  // 5.0 is the current real time and 1080 × 1920 the drawable size. SDL gives finger positions as
  // fractions from the top left, so x is 0.25 × 1080 = 270 and y is flipped to (1 - 0.25) × 1920 =
  // 1440. The tick was read just before, so the stamp must fall close to 5.0; 2 ms leaves room for
  // whole-millisecond ticks.
  input.HandleSdlEvent(down, 5.0, 1080, 1920);
  ASSERT_EQ(input.Touches().size(), 1u);
  EXPECT_FLOAT_EQ(input.Touches()[0].x, 270);
  EXPECT_FLOAT_EQ(input.Touches()[0].y, 1440);
  EXPECT_NEAR(input.Touches()[0].timestamp, 5.0, 0.002);

  SDL_Event synthesized{};  // a mouse click SDL made up from that touch
  synthesized.type = SDL_MOUSEBUTTONDOWN;
  synthesized.button.which = SDL_TOUCH_MOUSEID;
  synthesized.button.button = SDL_BUTTON_LEFT;
  input.HandleSdlEvent(synthesized, 5.0, 1080, 1920);
  // If this event were let through, one tap would count as both a touch and a click.
  EXPECT_FALSE(input.MousePressed(0));

  // Android's back button arrives as SDLK_AC_BACK and must act as Escape. BeginFrame starts each
  // pass so that the second key has to register by itself.
  for (SDL_Keycode code : {SDLK_ESCAPE, SDLK_AC_BACK}) {
    input.BeginFrame();
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = code;
    key.key.timestamp = SDL_GetTicks();
    input.HandleSdlEvent(key, 6.0, 1080, 1920);
    EXPECT_TRUE(input.KeyPressed(Key::Escape)) << code;
  }
  SDL_Quit();
}

TEST(Input, ScriptsDeliverTimedEventsThroughTheSamePath) {
  Input input;
  InputScript script;
  // Expands to a touch down at 1.0 and a touch up at 1.0 + 0.1 = 1.1.
  script.Tap(1, 540, 300, 1.0, 0.1);
  script.Add({.kind = InputKind::KeyDown, .key = Key::J, .timestamp = 0.5});
  // Only the key at 0.5 is due by 0.6, although it was added after the tap.
  script.Deliver(input, 0.6);
  EXPECT_TRUE(input.KeyPressed(Key::J));
  EXPECT_TRUE(input.Touches().empty());
  input.BeginFrame();
  script.Deliver(input, 1.05);
  ASSERT_EQ(input.Touches().size(), 1u);
  // The event keeps its scripted time, not the 1.05 at which it was delivered.
  EXPECT_EQ(input.Touches()[0].timestamp, 1.0);
  // No BeginFrame comes before this, so the touch is still listed when its end arrives.
  script.Deliver(input, 2.0);
  EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Ended);
  EXPECT_TRUE(script.Done());
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A script text to be refused; line breaks inside the text count towards the line number that the
// message must name.
struct ScriptCase {
  const char* name;
  const char* text;
  const char* refusal;  // part of the message
};

TEST(InputScriptFile, RefusesABadScriptWithItsLineAndField) {
  const ScriptCase cases[] = {
      {"not json", "[\n{\"at\": 1,,}\n]", "line 2"},
      {"not an array", "{\"at\": 1}", "must be an array"},
      {"missing time", "[\n  {\"kind\": \"tap\", \"x\": 1, \"y\": 2}\n]", "line 2, field \"at\": missing"},
      {"unknown kind",
       "[{\"at\": 1, \"kind\": \"keyUp\", \"key\": \"D\"},\n{\"at\": 1, \"kind\": \"hop\", \"x\": 1, \"y\": 1}]",
       "line 2, field \"kind\""},
      {"text coordinate", "[\n\n{\"at\": 1, \"kind\": \"tap\", \"x\": \"left\", \"y\": 1}]", "line 3, field \"x\""},
      {"unknown key", "[{\"at\": 1, \"kind\": \"keyDown\", \"key\": \"Q\"}]", "line 1, field \"key\""},
      {"unknown field", "[{\"at\": 1, \"kind\": \"keyUp\", \"key\": \"D\", \"speed\": 2}]", "field \"speed\""},
      {"negative time", "[{\"at\": -1, \"kind\": \"keyUp\", \"key\": \"D\"}]", "field \"at\""},
      {"bad button", "[{\"at\": 1, \"kind\": \"mouseDown\", \"x\": 1, \"y\": 1, \"button\": 4}]", "field \"button\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputScript script;
    try {
      script.AddJson(c.text, "test.json");
      // Does not stop the test, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const tiko::ArgumentError& error) {
      EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
    }
    // In the "unknown kind" case the first entry is valid, so this also shows that entries ahead
    // of the bad one are not kept.
    EXPECT_TRUE(script.Done());  // a refused script adds nothing
  }
}

// The entries are written out of time order, and four of them give five events because the tap
// becomes a down at 0.1 and an up at 0.1 + 0.1 = 0.2. The move at 0.15 therefore lands between the
// two, and the mouse release written first comes out last.
TEST(InputScriptFile, ReadsEveryKindInTimeOrder) {
  InputScript script;
  script.AddJson(R"([{"at": 0.3, "kind": "mouseUp", "x": 5, "y": 6, "button": 1},
    {"at": 0.1, "kind": "tap", "x": 10, "y": 20, "finger": 2, "hold": 0.1},
    {"at": 0.15, "kind": "touchMove", "x": 11, "y": 21, "finger": 2},
    {"at": 0.25, "kind": "keyDown", "key": "J"}])",
                 "inline");
  Input input;
  script.Deliver(input, 1.0);
  const auto& events = input.FrameEvents();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].kind, InputKind::TouchDown);
  EXPECT_EQ(events[0].finger, 2);
  EXPECT_EQ(events[1].kind, InputKind::TouchMove);
  EXPECT_EQ(events[2].kind, InputKind::TouchUp);
  EXPECT_DOUBLE_EQ(events[2].timestamp, 0.2);
  EXPECT_EQ(events[3].key, Key::J);
  EXPECT_EQ(events[4].button, 1);
  EXPECT_FLOAT_EQ(events[4].y, 6);
}

}  // namespace
}  // namespace engine
