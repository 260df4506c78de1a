/*
 * Drives an EventSystem by hand with pointer, wheel, text and key calls and checks which object
 * reacts. SetUp builds one page: a clickable body, a clipped scroll list holding a plain row and a
 * button, and a second button under a CanvasGroup. A test sends a press, moves and a release,
 * often through Tap, then reads counters, values and positions; frames run in between where
 * layout, tint or inertia has to catch up. Pointer positions are pixels on a 540 by 960 screen,
 * while sizes and anchored positions are canvas units, two to a pixel, so dragging 60 pixels is
 * worth 120 units.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/Log.h"
#include "engine/app/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TestFonts.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestApp.h"

namespace engine {
namespace {

// Counts the clicks that reach an object.
class ClickCounter : public Behaviour, public PointerClickHandler {
 public:
  int clicks = 0;
  void OnPointerClick(PointerEventData&) override { ++clicks; }
};

// Records the pointer events that reach it, to show that every handler on an object gets them.
class PressWatcher : public Behaviour, public PointerDownHandler, public PointerUpHandler, public SubmitHandler {
 public:
  int downs = 0, ups = 0, submits = 0;
  void OnPointerDown(PointerEventData&) override { ++downs; }
  void OnPointerUp(PointerEventData&) override { ++ups; }
  void OnSubmit() override { ++submits; }
};

// Maps the middle of the rectangle to world space and drops z. The result serves as a pointer
// position because world x and y on the test canvas are screen pixels. It reflects the layout at
// the time of the call, so ask again after the object has moved.
Vector2 Centre(Object& object) {
  RectTransform& r = *RectTransform::Of(object);
  Rect local = r.GetRect();
  Vector3 world = r.LocalToWorld(local.Center());
  return {world.x, world.y};
}

// The page shared by the tests below. Scroll positions in it can be worked out by hand: the view
// is 0.6 of 1920 units, 1152 high, and the content is 2304, so the list can travel 1152 units.
class EventTest : public test::UiTest {
 protected:
  void SetUp() override {
    // Runs first because the panels below hang from canvasObject, which comes from the base
    // fixture.
    UiTest::SetUp();
    events = Object::Create("EventSystem")->AddComponent<EventSystem>();
    // The last four numbers are left, bottom, width and height as shares of the parent, here the
    // whole canvas.
    body = Panel("Page body", canvasObject, Color(0, 0, 0, 1), 0, 0, 1, 1);
    bodyClicks = body->Owner().AddComponent<ClickCounter>();
    // A list between 0.2 and 0.8 of the height, its content twice as tall.
    Image* area = Panel("Scroll area", &body->Owner(), Color(0, 0, 0, 0), 0, 0.2f, 1, 0.6f);
    // Keeps rows that have scrolled out of the area from taking pointers; ClipsAndMasksLimitHits
    // depends on it.
    area->Owner().AddComponent<RectClip>();
    scroll = area->Owner().AddComponent<ScrollRect>();
    scroll->horizontal = false;
    // With clamping the content stops exactly at its ends, so tests can compare with fixed
    // positions: 0 at the top and 1152 at the bottom.
    scroll->movementType = MovementType::Clamped;
    // The share of the velocity that is left after one second of gliding.
    scroll->decelerationRate = 0.1f;
    scroll->scrollSensitivity = 45;
    content = Box("Scroll content", &area->Owner(), 0, 0, 1, 0);
    // Anchors and pivot sit on the top edge, so the anchored y is the distance scrolled: 0 shows
    // the top, and larger values move the content up.
    content->SetAnchors({0, 1}, {1, 1});
    content->SetPivot({0.5f, 1});
    content->SetSizeDelta({0, 2304});
    scroll->content = content;
    // Has no click handler of its own, so a click on it climbs through the list to the
    // ClickCounter on the body.
    row = Panel("Plain row", &content->Owner(), Color(0.2f, 0.2f, 0.2f, 1), 0, 0.9f, 1, 0.08f);
    Image* face = Panel("Spielen", &content->Owner(), Color(0.1f, 0.2f, 0.3f, 1), 0.1f, 0.8f, 0.8f, 0.08f);
    button = face->Owner().AddComponent<Button>();
    button->onClick.Subscribe([this] { ++buttonClicks; });
    // A button under a canvas group, above the list.
    Image* grouped = Panel("Grouped", &body->Owner(), Color(0.3f, 0.3f, 0.3f, 1), 0.1f, 0.85f, 0.3f, 0.1f);
    // The group sits on the same object as the button, so its switches act on that button and
    // leave the list and the body alone.
    group = grouped->Owner().AddComponent<CanvasGroup>();
    groupButton = grouped->Owner().AddComponent<Button>();
    groupButton->onClick.Subscribe([this] { ++groupClicks; });
    Frame(2);
  }

  // Presses at one point, optionally drags by move, and releases at the end point, all with
  // pointer 0. No frame runs in between, so whatever the caller checks right after it was done by
  // the event calls themselves.
  void Tap(Vector2 at, Vector2 move = {}) {
    events->PointerDown(0, at);
    if (move != Vector2{}) {
      // Four equal steps rather than one jump, so a drag starts partway and still gets moves after
      // it has begun. A move of {0, 60} goes through 15, 30, 45 and 60 pixels.
      for (int i = 1; i <= 4; ++i) events->PointerMove(0, at + move * (static_cast<float>(i) / 4));
    }
    events->PointerUp(0, at + move);
  }

  // These point into the objects that SetUp creates; the fixture does not delete them itself.
  EventSystem* events = nullptr;
  Image* body = nullptr;
  ClickCounter* bodyClicks = nullptr;
  ScrollRect* scroll = nullptr;
  RectTransform* content = nullptr;
  Image* row = nullptr;
  Button* button = nullptr;
  CanvasGroup* group = nullptr;
  Button* groupButton = nullptr;
  int buttonClicks = 0, groupClicks = 0;
};

// Sends the same gesture helper at different targets and checks three outcomes at once: button
// clicks, body clicks and whether the list moved. A click must land on one of the two or, after a
// drag, on neither.
TEST_F(EventTest, RoutingTable) {
  struct Case {
    const char* name;
    const char* target;
    Vector2 move;
    int button, body;
    bool scrolled;
  } cases[] = {
      {"tap on a button clicks it and only it", "Spielen", {0, 0}, 1, 0, false},
      {"tap on a plain row reaches the page body", "Plain row", {0, 0}, 0, 1, false},
      {"a small wobble is still a tap", "Spielen", {0, 4}, 1, 0, false},
      {"a drag from a button scrolls the list and does not click", "Spielen", {0, 60}, 0, 0, true},
      {"a drag from a plain row scrolls and does not click", "Plain row", {0, 60}, 0, 0, true},
  };
  for (const Case& c : cases) {
    buttonClicks = 0;
    bodyClicks->clicks = 0;
    content->SetAnchoredPosition({0, 0});
    // A drag in an earlier case leaves velocity behind, which would go on moving the list during
    // the next frame and shift the targets.
    scroll->StopMovement();
    Frame();
    // The centre is looked up here, after the reset and the frame, so it matches where the target
    // is now.
    Tap(Centre(*canvasObject->FindDeep(c.target)), c.move);
    EXPECT_EQ(buttonClicks, c.button) << c.name;
    EXPECT_EQ(bodyClicks->clicks, c.body) << c.name;
    // One unit of slack separates real scrolling from rounding; the 60 pixel drags can move the
    // content by up to 120 units.
    EXPECT_EQ(content->AnchoredPosition().y > 1, c.scrolled) << c.name;
  }
}

// Shows that the two switches of a group differ: without interactable the button stays in the way
// but does nothing, and without blocksRaycasts it is not hit at all.
TEST_F(EventTest, CanvasGroupsDisableAndLetPointersThrough) {
  Vector2 at = Centre(groupButton->Owner());
  Tap(at);
  EXPECT_EQ(groupClicks, 1);
  group->SetInteractable(false);
  Tap(at);
  EXPECT_EQ(groupClicks, 1);         // disabled: hit, but no click
  EXPECT_EQ(bodyClicks->clicks, 0);  // and the button still takes the tap
  // Switched back on first, so that the next result comes from blocksRaycasts alone.
  group->SetInteractable(true);
  group->SetBlocksRaycasts(false);
  Tap(at);
  EXPECT_EQ(groupClicks, 1);
  EXPECT_EQ(bodyClicks->clicks, 1);  // the tap passes through to the body
}

TEST_F(EventTest, ClipsAndMasksLimitHits) {
  // The row scrolled above the list's clip is not hit there; the body is.
  content->SetAnchoredPosition({0, 200});
  Frame();
  Vector2 above = Centre(row->Owner());
  // Confirms the setup before the hit test. The row's middle lies 138 units below the content's
  // top, so after scrolling by 200 it is 62 units, or about 31 pixels, above the clip edge at 768.
  EXPECT_GT(above.y, 960 * 0.8f);
  EXPECT_EQ(EventSystem::Raycast(above), &body->Owner());
  // The button, lower in the same content, is still inside the clip and keeps taking hits.
  EXPECT_EQ(EventSystem::Raycast(Centre(button->Owner())), &button->Owner());
}

// A handler can clear useDragThreshold when the press announces a possible drag. The flag must
// take effect before the first move, since a movement of 2 pixels would otherwise count as a
// wobble: RoutingTable shows that even 4 pixels stay a tap.
TEST_F(EventTest, ThresholdCanBeSwitchedOffPerPointer) {
  class NoThreshold : public Behaviour, public InitializePotentialDragHandler, public DragHandler {
   public:
    int drags = 0;
    void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
    void OnDrag(PointerEventData&) override { ++drags; }
  };
  Image* knob = Panel("Knob", &body->Owner(), Color::White(), 0.5f, 0.9f, 0.2f, 0.05f);
  auto* handler = knob->Owner().AddComponent<NoThreshold>();
  Frame();
  Vector2 at = Centre(knob->Owner());
  events->PointerDown(0, at);
  events->PointerMove(0, at + Vector2(2, 0));
  EXPECT_EQ(handler->drags, 1);
  events->PointerUp(0, at + Vector2(2, 0));
}

// Follows the tint through hover, press and disabled. Pointer -1 moves over the button without
// being pressed, which is what makes it hover.
TEST_F(EventTest, HoverTintsTheButtonAndPressTintsItMore) {
  Image* face = button->Owner().GetComponent<Image>();
  // With no fade the tint reaches its target within one frame and can be compared exactly.
  button->colors.fadeDuration = 0;
  // Above 1 on purpose: the tint must keep such a brightening factor instead of cutting it to 1.
  button->colors.highlightedColor = Color(1.2f, 1.2f, 1.2f, 1);
  button->colors.pressedColor = Color(0.91f, 0.73f, 0.46f, 1);
  Vector2 at = Centre(button->Owner());
  events->PointerMove(-1, at);
  Frame();
  EXPECT_FLOAT_EQ(face->Tint().r, 1.2f);
  events->PointerDown(-1, at);
  Frame();
  EXPECT_FLOAT_EQ(face->Tint().g, 0.73f);
  events->PointerUp(-1, at);
  // Moves the pointer off the button, so the disabled tint is not mixed up with hover or press.
  events->PointerMove(-1, {1, 1});
  button->SetInteractable(false);
  Frame();
  EXPECT_FLOAT_EQ(face->Tint().a, button->colors.disabledColor.a);
  EXPECT_EQ(face->GetColor(), Color(0.1f, 0.2f, 0.3f, 1));  // the colour itself stays
}

// Checks the glide against its formula, then its natural stop, its stop at the end of the list,
// and the two direct ways to move: normalized position and wheel.
TEST_F(EventTest, ScrollInertiaDecaysSettlesAndClamps) {
  scroll->SetVelocity({0, 3000});
  Frame();
  // velocity × rate ^ dt, then the move.
  float expected = 3000 * std::pow(0.1f, 1.0f / 60);
  EXPECT_NEAR(scroll->Velocity().y, expected, 0.5);
  EXPECT_NEAR(content->AnchoredPosition().y, expected / 60, 0.5);
  // Ten seconds, after which the velocity must be exactly 0 and not just small.
  Frame(600);
  EXPECT_EQ(scroll->Velocity().y, 0);
  float settled = content->AnchoredPosition().y;
  EXPECT_GT(settled, 100);
  // A glide past the end stops at the end: content 2304 high in a view of 1152.
  scroll->SetVelocity({0, 100000});
  Frame(120);
  EXPECT_NEAR(content->AnchoredPosition().y, 2304 - 1152, 0.5);
  // Normalized positions count from the bottom: 0 is the end of the list and 1 its top.
  EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0, 1e-3);
  scroll->SetVerticalNormalizedPosition(1);
  EXPECT_NEAR(content->AnchoredPosition().y, 0, 0.5);
  // The wheel scrolls by its sensitivity; wheel down moves the list on.
  events->Scroll(Centre(scroll->Owner()), {0, -2});
  EXPECT_NEAR(content->AnchoredPosition().y, 90, 0.5);
}

// Velocity comes from the drag itself here. Each move of 12 pixels is followed by a frame of 1/60
// s, which makes 720 pixels or about 1440 units per second, well above the 500 asked for.
TEST_F(EventTest, DragReleaseGivesInertiaThatStops) {
  Vector2 at = Centre(row->Owner());
  events->PointerDown(0, at);
  for (int i = 1; i <= 10; ++i) {
    events->PointerMove(0, at + Vector2(0, 12.0f * static_cast<float>(i)));
    // Without a frame after each move the whole drag would happen in no time and there would be no
    // speed to measure.
    Frame();
  }
  events->PointerUp(0, at + Vector2(0, 120));
  EXPECT_GT(scroll->Velocity().y, 500);
  float released = content->AnchoredPosition().y;
  // Four seconds are enough for the glide to end; the list must have moved on after the release
  // and then stand still.
  Frame(240);
  EXPECT_GT(content->AnchoredPosition().y, released);
  EXPECT_EQ(scroll->Velocity().y, 0);
}

// Starts with content of 300 units in a view of 1152, where there is nothing to scroll, then makes
// it long again and checks that bar and list follow each other in both directions.
TEST_F(EventTest, ShortContentStaysAtTheTopWithItsBarHidden) {
  content->SetSizeDelta({0, 300});
  Image* track = Panel("List position", &body->Owner(), Color(0.3f, 0.35f, 0.36f, 0.24f), 0.985f, 0.2f, 0.009f, 0.6f);
  Image* thumb = Panel("Scroll thumb", &track->Owner(), Color(0.91f, 0.73f, 0.46f, 1), 0, 0, 1, 1);
  auto* bar = track->Owner().AddComponent<Scrollbar>();
  bar->direction = ScrollbarDirection::BottomToTop;
  bar->handleRect = RectTransform::Of(thumb->Owner());
  scroll->verticalScrollbar = bar;
  scroll->verticalScrollbarVisibility = ScrollbarVisibility::AutoHide;
  // Drags downwards, away from the top, which clamping must refuse.
  Tap(Centre(row->Owner()), {0, -200});
  Frame(60);
  EXPECT_NEAR(content->AnchoredPosition().y, 0, 0.5);
  EXPECT_FALSE(track->Owner().ActiveSelf());
  content->SetSizeDelta({0, 2304});
  Frame(2);
  EXPECT_TRUE(track->Owner().ActiveSelf());
  // The handle's size is the visible share of the content: 1152 / 2304 = 0.5. The value is 1
  // because the list is at its top and the bar runs from bottom to top.
  EXPECT_NEAR(bar->Size(), 0.5f, 1e-3);
  EXPECT_NEAR(bar->Value(), 1, 1e-3);
  bar->SetValue(0);  // the bar drives the list: the bottom end
  EXPECT_NEAR(content->AnchoredPosition().y, 2304 - 1152, 0.5);
}

// A slider that leaves vertical drags to the list around it, as a settings page needs.
class PageFriendlySlider : public Slider, public BeginDragHandler, public EndDragHandler {
 public:
  // Borrowed, and may be null, in which case the slider keeps every drag. It must stay alive for
  // as long as a drag handed to it lasts.
  ScrollRect* page = nullptr;
  // Who owns the current drag: 0 nobody yet, 1 this slider, 2 the page. It is chosen once in
  // OnBeginDrag and holds until the next press.
  int gesture = 0;
  // The plain slider switches the threshold off here. Keeping it gives the finger some distance to
  // show its direction before OnBeginDrag decides.
  void OnInitializePotentialDrag(PointerEventData&) override {}  // keeps the threshold
  void OnPointerDown(PointerEventData& e) override {
    gesture = 0;
    // Goes past Slider to its base, because the slider's press would set the value at once, even
    // if the finger then turned out to scroll the page.
    Selectable::OnPointerDown(e);  // NOLINT(bugprone-parent-virtual-call): the slider's own press waits for the drag
  }
  void OnBeginDrag(PointerEventData& e) override {
    // Compares the distance covered since the press. A tie goes to the slider, as only a clearly
    // larger vertical part picks the page.
    Vector2 d = e.position - e.pressPosition;
    if (page != nullptr && std::abs(d.y) > std::abs(d.x)) {
      gesture = 2;
      // The page did not see this press, since the slider took it, so it gets the preparing call
      // first and then the start of the drag.
      page->OnInitializePotentialDrag(e);
      page->OnBeginDrag(e);
    } else {
      gesture = 1;
      // Makes up for the press held back in OnPointerDown, so that the OnDrag calls that follow
      // continue a press the slider knows.
      Slider::OnPointerDown(e);
    }
  }
  void OnDrag(PointerEventData& e) override {
    if (gesture == 1) Slider::OnDrag(e);
    // No null check is needed: gesture becomes 2 only after page was found to be set.
    if (gesture == 2) page->OnDrag(e);
  }
  void OnEndDrag(PointerEventData& e) override {
    if (gesture == 2) page->OnEndDrag(e);
  }
};

TEST_F(EventTest, ASliderSubclassCanHandVerticalDragsToItsPage) {
  RectTransform* track = Box("Lautstärke", &content->Owner(), 0.1f, 0.7f, 0.8f, 0.05f);
  track->Owner().AddComponent<Image>();
  RectTransform* fill = Box("Fill", &track->Owner(), 0, 0, 0, 1);
  auto* slider = track->Owner().AddComponent<PageFriendlySlider>();
  slider->fillRect = fill;
  slider->page = scroll;
  Frame();
  Vector2 at = Centre(track->Owner());
  Tap(at, {0, 80});  // vertical: the page scrolls, the value stays
  EXPECT_EQ(slider->Value(), 0);
  EXPECT_GT(content->AnchoredPosition().y, 40);
  content->SetAnchoredPosition({0, 0});
  scroll->StopMovement();
  Frame();
  // The first gesture scrolled the track away and the reset brought it back, so its centre is
  // taken again.
  at = Centre(track->Owner());
  Tap(at, {100, 5});  // horizontal: the slider follows the finger
  // The track is 0.8 × 540 = 432 pixels wide and the press is at its middle, so 100 pixels to the
  // right give 0.5 + 0.23 = about 0.73.
  EXPECT_NEAR(slider->Value(), 0.5f + 100.0f / 432, 0.01);
  EXPECT_NEAR(content->AnchoredPosition().y, 0, 0.5);
}

// A plain slider takes its value from the pointer's x along the track, at the press as well as
// during the drag, and moves the anchors of its fill and handle to match.
TEST_F(EventTest, SliderFollowsPressAndDrag) {
  RectTransform* track = Box("Slider", &body->Owner(), 0.1f, 0.05f, 0.8f, 0.05f);
  track->Owner().AddComponent<Image>();
  RectTransform* fillArea = Box("Fill area", &track->Owner(), 0, 0, 1, 1);
  RectTransform* fill = Box("Fill", &fillArea->Owner(), 0, 0, 0, 1);
  fill->Owner().AddComponent<Image>();
  RectTransform* handleArea = Box("Handle area", &track->Owner(), 0, 0, 1, 1);
  RectTransform* handle = Box("Handle", &handleArea->Owner(), 0, 0, 0, 1);
  handle->SetSizeDelta({20, 0});
  auto* slider = track->Owner().AddComponent<Slider>();
  slider->fillRect = fill;
  slider->handleRect = handle;
  slider->SetRange(0, 100);
  slider->SetWholeNumbers(true);
  std::vector<float> changes;
  slider->onValueChanged.Subscribe([&](float v) { changes.push_back(v); });
  Frame();
  // The track spans x 54..486 on screen.
  float x0 = 54, w = 432, y = Centre(track->Owner()).y;
  events->PointerDown(0, {x0 + w * 0.25f, y});
  EXPECT_EQ(slider->Value(), 25);
  // Less than 3 pixels further. The position stands for 25.6, which whole numbers turn into 26.
  events->PointerMove(0, {x0 + w * 0.256f, y});  // no threshold: moves at once
  EXPECT_EQ(slider->Value(), 26);
  // The 30 pixels upwards must not matter, as the slider is horizontal.
  events->PointerMove(0, {x0 + w * 0.75f, y + 30});
  events->PointerUp(0, {x0 + w * 0.75f, y + 30});
  EXPECT_EQ(slider->Value(), 75);
  // One entry per real change: the release at the same spot adds none.
  EXPECT_EQ(changes, (std::vector<float>{25, 26, 75}));
  EXPECT_NEAR(fill->AnchorMax().x, 0.75f, 1e-6);
  EXPECT_NEAR(handle->AnchorMin().x, 0.75f, 1e-6);
  slider->SetValueWithoutNotify(10);
  EXPECT_EQ(changes.size(), 3u);
  EXPECT_EQ(slider->Value(), 10);
  // Beyond the range of 0 to 100, so the value is held at 100.
  slider->SetValue(140);
  EXPECT_EQ(slider->Value(), 100);
}

// Runs three edits on one field: one confirmed with Return, one cancelled with Escape and one that
// read-only refuses. The lists collect the events in order, so a missing or extra event shows up
// as well as a wrong text.
TEST_F(EventTest, InputFieldEditsEndsAndCancels) {
  Image* panel = Panel("Name", &body->Owner(), Color(0.1f, 0.1f, 0.1f, 1), 0.1f, 0.9f, 0.8f, 0.05f);
  Text* text = Box("Text", &panel->Owner(), 0.035f, 0.08f, 0.93f, 0.84f)->Owner().AddComponent<Text>();
  text->SetFont(test::DejaVu());
  Text* hint = Box("Hint", &panel->Owner(), 0.035f, 0.08f, 0.93f, 0.84f)->Owner().AddComponent<Text>();
  hint->SetFont(test::DejaVu());
  hint->SetText("Name eingeben");
  auto* field = panel->Owner().AddComponent<InputField>();
  field->textComponent = text;
  field->placeholder = hint;
  field->characterLimit = 5;
  field->SetTextWithoutNotify("Ab");
  std::vector<std::string> changes, ends;
  std::vector<bool> cancels;
  field->onValueChanged.Subscribe([&](const std::string& v) { changes.push_back(v); });
  field->onEndEdit.Subscribe([&](const std::string& v, bool cancelled) {
    ends.push_back(v);
    cancels.push_back(cancelled);
  });
  Frame();
  Tap(Centre(panel->Owner()));
  EXPECT_TRUE(field->IsFocused());
  events->TextInput("cd");
  // The limit of 5 counts characters, not bytes: "Abcd" leaves room for one, and "Ä" fits although
  // it takes two bytes in UTF-8. Backspace then removes it whole.
  events->TextInput("ÄÖÜ");  // only one more fits
  events->Key(SDLK_BACKSPACE);
  EXPECT_EQ(field->GetText(), "Abcd");
  EXPECT_EQ(changes, (std::vector<std::string>{"Abcd", "AbcdÄ", "Abcd"}));
  Frame();
  Object* caret = text->Owner().FindDeep("Caret");
  ASSERT_NE(caret, nullptr);
  EXPECT_TRUE(caret->ActiveSelf());
  const TextLayoutResult& laid = text->Layout();
  ASSERT_EQ(laid.lines.size(), 1u);
  auto corners = RectTransform::Of(*caret)->WorldCorners();
  // The caret's lower-left corner is brought into the text's own coordinates, so it can be
  // compared with the end of the laid-out line, where the caret belongs after typing.
  Vector2 caretLocal = RectTransform::Of(text->Owner())->WorldToLocal(corners[0]);
  EXPECT_NEAR(caretLocal.x, laid.lines[0].x + laid.lines[0].width, 0.05);
  events->Key(SDLK_RETURN);
  EXPECT_FALSE(field->IsFocused());
  EXPECT_FALSE(caret->ActiveSelf());
  // A second edit cancelled with Escape brings back the text without a change event.
  Tap(Centre(panel->Owner()));
  events->TextInput("x");
  events->Key(SDLK_ESCAPE);
  EXPECT_EQ(field->GetText(), "Abcd");
  EXPECT_EQ(text->GetText(), "Abcd");
  // The fourth change is the typed "x"; going back to "Abcd" adds no fifth. Both edits still
  // report an end, told apart by the cancelled flag.
  EXPECT_EQ(changes.size(), 4u);
  EXPECT_EQ(ends, (std::vector<std::string>{"Abcd", "Abcd"}));
  EXPECT_EQ(cancels, (std::vector<bool>{false, true}));
  // The placeholder shows only while the text is empty.
  EXPECT_FALSE(hint->Enabled());
  field->SetText("");
  EXPECT_TRUE(hint->Enabled());
  // Read-only fields do not start editing.
  field->readOnly = true;
  Tap(Centre(panel->Owner()));
  EXPECT_FALSE(field->IsFocused());
}

// The caret is an object under the text and can be destroyed from outside, so the field must cope
// with it being gone both during an edit and when the edit ends.
TEST_F(EventTest, ACaretClearedAwayIsRemadeWhileEditingAndNotAfter) {
  Image* panel = Panel("Name", &body->Owner(), Color(0.1f, 0.1f, 0.1f, 1), 0.1f, 0.9f, 0.8f, 0.05f);
  Text* text = Box("Text", &panel->Owner(), 0.035f, 0.08f, 0.93f, 0.84f)->Owner().AddComponent<Text>();
  text->SetFont(test::DejaVu());
  auto* field = panel->Owner().AddComponent<InputField>();
  field->textComponent = text;
  Frame();
  Tap(Centre(panel->Owner()));
  ASSERT_TRUE(field->IsFocused());
  // Cleared while editing: the next frame makes a fresh caret instead of touching the old one.
  Object* first = text->Owner().FindDeep("Caret");
  ASSERT_NE(first, nullptr);
  Object::Destroy(first);
  Frame();
  Object* second = text->Owner().FindDeep("Caret");
  ASSERT_NE(second, nullptr);
  // Gone again when the edit ends: ending it makes none.
  Object::Destroy(second);
  // Called with no frame since the destruction, so ending the edit has to deal with a caret that
  // was just taken away.
  field->DeactivateInputField();
  Frame();
  EXPECT_EQ(text->Owner().FindDeep("Caret"), nullptr);
}

TEST_F(EventTest, AnExceptionInAClickHandlerIsLoggedAndTheFrameGoesOn) {
  // Subscribed after the counter from SetUp, so the click is counted before this one throws.
  button->onClick.Subscribe([] { throw std::runtime_error("kaputt"); });
  // Must exist before the tap, as it collects what is logged from now on.
  tiko::LogCapture capture;
  Tap(Centre(button->Owner()));
  Frame();
  EXPECT_EQ(buttonClicks, 1);
  ASSERT_FALSE(capture.Lines().empty());
  EXPECT_NE(capture.Lines().back().text.find("kaputt"), std::string::npos);
}

TEST_F(EventTest, EveryEnabledHandlerOnTheTargetGetsTheEventInComponentOrder) {
  auto* first = button->Owner().AddComponent<PressWatcher>();
  auto* second = button->Owner().AddComponent<PressWatcher>();
  auto* disabled = button->Owner().AddComponent<PressWatcher>();
  // Disabled before the events are sent, so its counters must stay at 0 although it sits on the
  // same object.
  disabled->SetEnabled(false);
  Tap(Centre(button->Owner()));
  // Submit has no position and goes to the selected object, so the button is selected first.
  events->SetSelected(&button->Owner());
  events->Submit();
  EXPECT_EQ(buttonClicks, 2) << "the tap and the submit both reach the button beside the watchers";
  for (PressWatcher* watcher : {first, second}) {
    EXPECT_EQ(watcher->downs, 1);
    EXPECT_EQ(watcher->ups, 1);
    EXPECT_EQ(watcher->submits, 1);
  }
  EXPECT_EQ(disabled->downs + disabled->ups + disabled->submits, 0);
}

// Feeds touches through the app's input script instead of calling the EventSystem, so they arrive
// while frames run.
TEST_F(EventTest, ScriptedTouchesReachTheEventSystemAsWellAsInput) {
  Vector2 at = Centre(button->Owner());
  double now = Time::RealTime();
  app->Script().Tap(7, at.x, at.y, now, 0.05);
  Frame(6);
  EXPECT_EQ(buttonClicks, 1);
  EXPECT_TRUE(app->Script().Done());
  // A scripted drag from the button scrolls the list and does not click.
  now = Time::RealTime();
  app->Script().Add({.kind = InputKind::TouchDown, .finger = 8, .x = at.x, .y = at.y, .timestamp = now});
  for (int i = 1; i <= 4; ++i) {
    app->Script().Add(
        {.kind = InputKind::TouchMove, .finger = 8, .x = at.x, .y = at.y + 15.0f * i, .timestamp = now + 0.016 * i});
  }
  // Lifts at the last move's position, 60 pixels up, so the release adds no movement of its own.
  app->Script().Add({.kind = InputKind::TouchUp, .finger = 8, .x = at.x, .y = at.y + 60, .timestamp = now + 0.1});
  Frame(10);
  EXPECT_EQ(buttonClicks, 1);
  EXPECT_GT(content->AnchoredPosition().y, 1);
}

}  // namespace
}  // namespace engine
