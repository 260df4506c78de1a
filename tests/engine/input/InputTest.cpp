#include "engine/input/Input.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace engine {
namespace {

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
  input.Apply(TouchAt(InputKind::TouchUp, 101, 10, 10, 1.1));
  EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Ended);
  input.BeginFrame();
  input.Apply(TouchAt(InputKind::TouchDown, 303, 30, 30, 1.2));
  ASSERT_EQ(input.Touches().size(), 2u);
  EXPECT_EQ(input.Touches()[0].finger, 303);  // took index 0 again
  EXPECT_EQ(input.Touches()[0].index, 0);
  EXPECT_EQ(input.Touches()[1].finger, 202);
  EXPECT_EQ(input.Touches()[1].phase, TouchPhase::Stationary);
}

TEST(Input, TouchEventsCarryTheirFingerIndexAndOtherEventsNone) {
  Input input;
  input.Apply(TouchAt(InputKind::TouchDown, 101, 10, 10, 1.0));
  input.Apply(TouchAt(InputKind::TouchDown, 202, 20, 20, 1.0));
  input.Apply(TouchAt(InputKind::TouchMove, 202, 25, 20, 1.01));
  input.Apply(TouchAt(InputKind::TouchUp, 101, 10, 10, 1.02));
  input.Apply({.kind = InputKind::KeyDown, .index = 3, .key = Key::D, .timestamp = 1.03});
  input.Apply({.kind = InputKind::MouseDown, .timestamp = 1.04});
  std::vector<int> indices;
  for (const InputEvent& event : input.FrameEvents()) indices.push_back(event.index);
  EXPECT_EQ(indices, (std::vector<int>{0, 1, 1, 0, -1, -1}));
}

TEST(Input, MovesAccumulateDeltasAndAFrameKeepsEveryEventInOrder) {
  Input input;
  input.Apply(TouchAt(InputKind::TouchDown, 1, 100, 100, 2.0));
  input.BeginFrame();
  input.Apply(TouchAt(InputKind::TouchMove, 1, 110, 95, 2.01));
  input.Apply(TouchAt(InputKind::TouchMove, 1, 130, 90, 2.02));
  const Touch& touch = input.Touches()[0];
  EXPECT_EQ(touch.phase, TouchPhase::Moved);
  EXPECT_FLOAT_EQ(touch.deltaX, 30);
  EXPECT_FLOAT_EQ(touch.deltaY, -10);
  EXPECT_EQ(touch.timestamp, 2.02);
  ASSERT_EQ(input.FrameEvents().size(), 2u);
  EXPECT_EQ(input.FrameEvents()[1].timestamp, 2.02);
  input.Apply(TouchAt(InputKind::TouchCancel, 1, 130, 90, 2.03));
  EXPECT_TRUE(input.Touches()[0].canceled);
}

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
  EXPECT_FALSE(input.MousePressed(0));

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
  script.Tap(1, 540, 300, 1.0, 0.1);
  script.Add({.kind = InputKind::KeyDown, .key = Key::J, .timestamp = 0.5});
  script.Deliver(input, 0.6);
  EXPECT_TRUE(input.KeyPressed(Key::J));
  EXPECT_TRUE(input.Touches().empty());
  input.BeginFrame();
  script.Deliver(input, 1.05);
  ASSERT_EQ(input.Touches().size(), 1u);
  EXPECT_EQ(input.Touches()[0].timestamp, 1.0);
  script.Deliver(input, 2.0);
  EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Ended);
  EXPECT_TRUE(script.Done());
}

}  // namespace
}  // namespace engine
