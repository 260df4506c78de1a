/*
 * Tests the menu kit from its drawing code up to its live behaviour. The Fill functions write into
 * a VertexHelper and need no app, so their shapes are checked by vertex counts and positions. The
 * fixture tests build real widgets on the game's menu and then step frames, because layout,
 * reveals and motion take effect as frames run. Some state is static and outlives a page, such as
 * the row reveal's build time and the tab indicator's last position, so tests that depend on it
 * set it first. The virtual list at the end replaces the automatic layout with positions of its
 * own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "base/Log.h"
#include "core/motion/CollectionWindow.h"
#include "engine/app/Time.h"
#include "engine/math/Mathf.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/KitTestApp.h"
#include "game/audio/TikoAudioClock.h"
#include "game/ui/TikoGraphics.h"
#include "game/ui/TikoMenuDesign.h"
#include "game/ui/TikoMenuMotion.h"
#include "game/ui/TikoMenuStudio.h"
#include "game/ui/TikoVirtualCollection.h"

namespace tiko {
namespace {

using engine::Color;
using engine::Rect;
using engine::Vector2;
using engine::VertexHelper;
using test::KitTest;

// The rect's middle in world coordinates, passed on as the pointer position. The object must have
// a RectTransform, since the result of Of is used without a check.
Vector2 Centre(engine::Object& object) {
  auto& r = *engine::RectTransform::Of(object);
  engine::Vector3 w = r.LocalToWorld(r.GetRect().Center());
  return {w.x, w.y};
}

TEST(PanelFinish, MetricsOfTheNamedExamples) {
  struct Case {
    const char* name;
    float w, h;
    bool primary, frame;
    float radius, edge, inner;
  } cases[] = {
      {"200 × 80 primary", 200, 80, true, false, 15, 1.2f, 13.8f},
      {"40 × 40 secondary", 40, 40, false, false, 8.8f, 2.2f, 6.6f},
      {"10 × 10 judgement frame", 10, 10, false, true, 2.2f, 2, 0.2f},
  };
  for (const Case& c : cases) {
    auto m = TikoPanelFinish::MetricsFor(c.w, c.h, c.primary, c.frame);
    EXPECT_NEAR(m.radius, c.radius, 1e-5) << c.name;
    EXPECT_NEAR(m.edge, c.edge, 1e-5) << c.name;
    EXPECT_NEAR(m.inner, c.inner, 1e-5) << c.name;
  }
}

// Each corner has eight points. For this one they run from 0° to 90° round the centre (90, 40)
// with radius 10, so point 0 is (100, 40) and point 7 is (90, 50). Four corners give the 32 points
// that the ring counts below rely on.
TEST(PanelFinish, EdgePointsStartAtTheTopEndOfTheRightEdge) {
  Vector2 p0 = TikoPanelFinish::Edge(0, 0, 0, 100, 50, 10);
  EXPECT_NEAR(p0.x, 100, 1e-4);
  EXPECT_NEAR(p0.y, 40, 1e-4);
  Vector2 p7 = TikoPanelFinish::Edge(7, 0, 0, 100, 50, 10);
  EXPECT_NEAR(p7.x, 90, 1e-4);
  EXPECT_NEAR(p7.y, 50, 1e-4);
}

TEST(PanelFinish, LockedDrawsOnlyTheRingAndConfirmationTakesTheFlashColour) {
  VertexHelper locked;
  TikoPanelFinish::Look look;
  look.isControl = true;
  look.state = 2;
  TikoPanelFinish::Fill(locked, Rect(0, 0, 200, 80), look);
  // One quad of four vertices for each of the 32 edge points, and nothing else in the locked
  // state.
  EXPECT_EQ(locked.CurrentVertCount(), 32 * 4);
  VertexHelper confirmed;
  look.state = 0;
  look.confirmation = 1;
  TikoPanelFinish::Fill(confirmed, Rect(0, 0, 200, 80), look);
  // The ring is written first, so vertex 0 shows its colour. At a confirmation of 1 the flash
  // colour has fully replaced the normal one.
  EXPECT_EQ(confirmed.Vertices()[0].color, VertexHelper::ToColor32({1, 0.92f, 0.71f, 0.85f}));
  EXPECT_EQ(confirmed.CurrentVertCount(), 32 * 4 + 8 * 4 + 4) << "ring, lines and sheen";
  VertexHelper tiny;
  // A rect only 1.5 wide has no room for a ring, so nothing is drawn.
  TikoPanelFinish::Fill(tiny, Rect(0, 0, 1.5f, 40), look);
  EXPECT_EQ(tiny.CurrentVertCount(), 0);
}

TEST_F(KitTest, FinishStateReadsFourWhileConfirmingAndSettersAreGated) {
  auto* finish = engine::Object::Create("Edge")->AddComponent<TikoPanelFinish>();
  finish->SetState(1);
  EXPECT_EQ(finish->State(), 1);
  finish->SetConfirmation(1);
  // The confirmation hides the stored state, which was set to 1 just before, and reports 4 as long
  // as it runs.
  EXPECT_EQ(finish->State(), 4);
  // Changes smaller than the gate are dropped: 0 to 0.01 is below 0.015 here, and 1 to 0.995 is a
  // step of 0.005 and so below 0.008. The old value then stays exactly as it was.
  finish->SetInteraction(0.01f);
  EXPECT_EQ(finish->Interaction(), 0) << "below the 0.015 gate";
  finish->SetConfirmation(0.995f);
  EXPECT_EQ(finish->Confirmation(), 1) << "below the 0.008 gate";
}

TEST(Glyph, CellsAndInsetUvs) {
  EXPECT_EQ(TikoGlyph::Cell("share"), 18);
  // An unknown name does not fail but falls back to cell 4, so a typing error shows up as a wrong
  // symbol.
  EXPECT_EQ(TikoGlyph::Cell("no such symbol"), 4);
  VertexHelper vh;
  TikoGlyph::Fill(vh, Rect(0, 0, 40, 20), 18, Color::White(), 0);
  ASSERT_EQ(vh.CurrentVertCount(), 4);
  // Cell 18: column 2, row 4 (the bottom row).
  EXPECT_NEAR(vh.Vertices()[0].uv0.x, 0.5f + 1.0f / 1024, 1e-6);
  // The atlas has four columns and five rows. Cell 18 covers u from 0.5 to 0.75 and v from 0 to
  // 0.2, and each side is drawn in by a small margin so that filtering does not pick up the
  // neighbouring cell.
  EXPECT_NEAR(vh.Vertices()[0].uv0.y, 1.0f / 1280, 1e-6);
  EXPECT_NEAR(vh.Vertices()[2].uv0.x, 0.75f - 1.0f / 1024, 1e-6);
  EXPECT_NEAR(vh.Vertices()[2].uv0.y, 0.2f - 1.0f / 1280, 1e-6);
  // In a rect of 40 × 20 the square is 20 wide, which leaves (40 - 20) / 2 = 10 on each side.
  EXPECT_NEAR(vh.Vertices()[0].position.x, 10, 1e-5) << "a square of the shorter side, centred";
}

TEST(MiniIcon, RestartIsOpenBetweenItsEnds) {
  VertexHelper vh;
  TikoMiniIcon::Fill(vh, Rect(-50, -50, 100, 100), Color::White(), "restart");
  // Ring vertices only (the last three are the arrowhead).
  for (int i = 0; i < vh.CurrentVertCount() - 3; ++i) {
    const auto& p = vh.Vertices()[static_cast<std::size_t>(i)].position;
    // With x and y swapped, atan2 gives the angle clockwise from the top, like a clock hand.
    // Negative results are moved up by 360, so the ring runs from 36° to 331.2° and leaves 64.8°
    // open across the top.
    float clock = std::atan2(p.x, p.y) * 180 / std::numbers::pi_v<float>;
    if (clock < 0) clock += 360;
    EXPECT_GE(clock, 36 - 0.01f);
    EXPECT_LE(clock, 331.2f + 0.01f);
  }
  VertexHelper loop;
  TikoMiniIcon::Fill(loop, Rect(-50, -50, 100, 100), Color::White(), "loop");
  // Ring and dot each have 49 pairs of vertices, which fits 48 segments with the first pair
  // repeated to close the shape.
  EXPECT_EQ(loop.CurrentVertCount(), 2 * 49 * 2) << "a closed ring and a dot, no arrow";
}

TEST(Outline, RadiiAreLimitedByTheRect) {
  VertexHelper vh;
  TikoOutline::Fill(vh, Rect(0, 0, 20, 20), Color::White(), 2, 12);
  // Four corners with nine points each, and every point as a pair of outer and inner vertex: 4 × 9
  // × 2 = 72. Even indices are therefore outer points and odd ones inner points.
  ASSERT_EQ(vh.CurrentVertCount(), 72);
  // Outer point 0 is angle 0 of the top-right corner, centre (20 - r, 20 - r).
  EXPECT_NEAR(vh.Vertices()[0].position.x, 20, 1e-4);
  // The radius of 12 is cut to half the side, 10. The inner rect runs from 2 to 18, so its radius
  // can be at most 8 and its point 0 is (18, 10).
  EXPECT_NEAR(vh.Vertices()[0].position.y, 10, 1e-4) << "outer radius 10";
  EXPECT_NEAR(vh.Vertices()[1].position.x, 18, 1e-4);
  EXPECT_NEAR(vh.Vertices()[1].position.y, 10, 1e-4) << "inner radius 8 on the 16 × 16 inner rect";
}

TEST(GlowDisc, CoinHasASolidCoreAndSoftEdge) {
  VertexHelper vh;
  TikoGlowDisc::Fill(vh, Rect(0, 0, 100, 100), Color::White(), 0.86f);
  // The solid core reaches 0.86 of the radius of 50, which is 43 from the centre. From there the
  // alpha falls to 0 at the rect's edge, so the soft rim lies inside the rect.
  EXPECT_NEAR(vh.Vertices()[1].position.x, 50 + 43, 1e-3);
  EXPECT_EQ(vh.Vertices()[1].color.a, 255);
  EXPECT_NEAR(vh.Vertices()[2].position.x, 100, 1e-3);
  EXPECT_EQ(vh.Vertices()[2].color.a, 0);
}

// Warming turns a bluish dark colour into one with red above green above blue and keeps its alpha.
// The result no longer passes the cool test, so recolouring the same graphic a second time leaves
// it alone.
TEST(MenuDesign, WarmGlassAndStudioTests) {
  Color warm = TikoMenuDesign::WarmGlass({0.1f, 0.12f, 0.14f, 0.9f});
  EXPECT_NEAR(warm.r, 0.157f, 0.001f);
  EXPECT_NEAR(warm.g, 0.116f, 0.001f);
  EXPECT_NEAR(warm.b, 0.081f, 0.001f);
  EXPECT_EQ(warm.a, 0.9f);
  EXPECT_TRUE(TikoMenuStudio::IsCoolDark({0.1f, 0.12f, 0.14f, 0.9f}));
  EXPECT_FALSE(TikoMenuStudio::IsCoolDark(warm)) << "recolouring is idempotent";
  EXPECT_TRUE(TikoMenuStudio::IsCoolGrey({0.6f, 0.62f, 0.65f, 1}));
  EXPECT_FALSE(TikoMenuStudio::IsCoolGrey(Color::White()));
  EXPECT_FALSE(TikoMenuStudio::IsCoolGrey(TikoMenuDesign::Ivory));
  // The picture depends on the shape of the screen: 1200 / 1920 = 0.625 counts as wide and 1080 /
  // 1920 = 0.5625 as tall.
  EXPECT_STREQ(TikoMenuStudio::PicturePath(1200, 1920), "Tiko/MenuStudio/studio-wide");
  EXPECT_STREQ(TikoMenuStudio::PicturePath(1080, 1920), "Tiko/MenuStudio/studio-tall");
}

TEST(MenuDesign, SurfaceLightSpan) {
  VertexHelper flat;
  // A surface 7 high is too low for the light. On one 40 high, the light stays 6.4 away from both
  // ends.
  TikoMenuSurfaceLight::Fill(flat, Rect(0, 0, 100, 7), false);
  EXPECT_EQ(flat.CurrentVertCount(), 0);
  VertexHelper vh;
  TikoMenuSurfaceLight::Fill(vh, Rect(0, 0, 100, 40), false);
  EXPECT_NEAR(vh.Vertices()[0].position.x, 6.4f, 1e-4);
  EXPECT_NEAR(vh.Vertices()[1].position.x, 93.6f, 1e-4);
}

// Seconds are cut and not rounded, and minutes run on past 59 without turning into hours.
// Negative, NaN and infinite lengths give 0:00; the last two must be caught before any conversion,
// as turning them into an integer is undefined in C++.
TEST(Builders, Duration) {
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {{59.9, "0:59"},
               {61, "1:01"},
               {3600, "60:00"},
               {0, "0:00"},
               {-3, "0:00"},
               {std::nan(""), "0:00"},
               {std::numeric_limits<double>::infinity(), "0:00"}};
  for (const Case& c : cases) EXPECT_EQ(TikoGame::Duration(c.seconds), c.text) << c.seconds;
}

TEST_F(KitTest, GameDefaultsAndStaticTable) {
  TikoGame fresh;
  EXPECT_EQ(fresh.shellPage, "home");
  EXPECT_EQ(fresh.songOrigin, "home");
  EXPECT_EQ(fresh.tourParent, "home");
  EXPECT_EQ(fresh.helpOrigin, "settings");
  EXPECT_EQ(fresh.songIndex, 0);
  EXPECT_EQ(fresh.difficulty, 0);
  EXPECT_FALSE(fresh.booted || fresh.playing || fresh.paused || fresh.preparing);
  EXPECT_EQ(fresh.customSetlistSlots, (std::array<std::int32_t, 3>{0, 1, 2}));
  EXPECT_EQ(fresh.muted, TikoMenuDesign::Muted);
  EXPECT_EQ(fresh.panelColor, TikoMenuDesign::Surface);
  EXPECT_EQ(fresh.practiceFrom, -1);
  EXPECT_EQ(fresh.radioActiveAccent, "#E8BA75");
  // -1 says that a kind has no statistic of its own, so callers must test for it before using the
  // result as an index.
  EXPECT_EQ(TikoGame::PlayStatIndex("small"), -1);
  EXPECT_EQ(TikoGame::PlayStatIndex("hold_swipe"), 3);
  EXPECT_STREQ(TikoGame::ChapterTitle(6), "Korrafen");
  // Numbers past the last chapter give the last title, so the lookup does not read beyond the
  // table.
  EXPECT_STREQ(TikoGame::ChapterTitle(9), "Korrafen");
  // The set compares titles without regard to case, so the same song in another spelling counts as
  // played.
  fresh.radioPlayedTitles.insert("Nachtlied");
  EXPECT_EQ(fresh.radioPlayedTitles.count("NACHTLIED"), 1u);
}

// Frames of 1/60 s step the clock across the 45 ms throttle: two are 33 ms and too short, three
// are 50 ms and long enough. The sound has three takes, which are played in turn.
TEST_F(KitTest, MenuAudioThrottlesAndRotatesTakes) {
  TikoMenuAudio& audio = *game->menuAudio;
  ASSERT_TRUE(audio.HasVoice());
  audio.Play("tap");
  Frame(2);  // 33 ms
  audio.Play("tap");
  EXPECT_EQ(audio.Plays, 1) << "a click within 45 ms is dropped";
  Frame(1);
  std::vector<int> takes;
  for (int i = 0; i < 4; ++i) {
    Frame(3);  // 50 ms
    audio.Play("tap");
    takes.push_back(audio.LastTake);
  }
  EXPECT_EQ(takes, (std::vector<int>{2, 3, 1, 2})) << "the first tap already played take 1";
  int plays = audio.Plays;
  audio.Gain = 0;
  Frame(3);
  // A silent call must leave no trace. The next one follows in the same frame and would be dropped
  // if this one had restarted the throttle.
  audio.Play("tap");
  EXPECT_EQ(audio.Plays, plays);
  audio.Gain = 1;
  audio.Play("tap");
  EXPECT_EQ(audio.LastTake, 3) << "Gain 0 advanced neither the takes nor the throttle";
}

TEST_F(KitTest, AMissingMenuSoundIsLoggedAndLeavesNoVoice) {
  namespace fs = std::filesystem;
  // Works on a full copy of the assets, so that the file can be removed without harm to the real
  // folder. The root has to be switched before the component is created, because that is when the
  // sounds are loaded.
  TempFolder copy;
  fs::copy(engine::Resources::Root(), copy.Path(), fs::copy_options::recursive);
  fs::remove(fs::path(copy.Path()) / "Tiko/MenuSounds/tap-2.ogg");
  engine::Resources::SetRoot(copy.Path());
  LogCapture capture;
  auto* audio = engine::Object::Create("Celebration audio")->AddComponent<TikoMenuAudio>();
  EXPECT_FALSE(audio->HasVoice());
  bool named = false;
  // Looks for the text anywhere in a line and goes through all lines, since other messages may be
  // logged as well.
  for (const auto& line : capture.Lines()) named |= line.text.find("Missing menu sound: tap-2") != std::string::npos;
  EXPECT_TRUE(named);
}

TEST_F(KitTest, RowsFadeInAsACascade) {
  // Marks the page as built just now; the rows compare their own start with this time to decide
  // whether to fade.
  TikoRowReveal::ShellBuiltAt = engine::Time::UnscaledTime();
  engine::RectTransform* list = game->FixedPanel("List", *game->menu, {0, 0, 0, 0}, 0, 0, 1, 1);
  std::vector<engine::RectTransform*> rows;
  for (int i = 0; i < 9; ++i) rows.push_back(game->Row(*list, "Row " + std::to_string(i), 80));
  Frame();
  auto* first = rows[0]->Owner().GetComponent<TikoRowReveal>();
  EXPECT_EQ(rows[3]->Owner().GetComponent<TikoRowReveal>()->delay, 3 * 0.045f);
  // The delay grows by 0.045 s a row but stops at seven steps: row 3 waits 0.135 s, and row 8
  // waits 0.315 s and not 0.36 s. A long list therefore does not keep the player waiting.
  EXPECT_EQ(rows[8]->Owner().GetComponent<TikoRowReveal>()->delay, 7 * 0.045f);
  EXPECT_FALSE(first->done);
  Frame(40);
  for (auto* row : rows) EXPECT_TRUE(row->Owner().GetComponent<TikoRowReveal>()->done);
  // Rows built long after the page appear at once.
  Frame(30);
  // By now 71 frames, about 1.2 s, have passed since the build time, so this row is done after a
  // single frame.
  engine::RectTransform* late = game->Row(*list, "Late", 80);
  Frame();
  EXPECT_TRUE(late->Owner().GetComponent<TikoRowReveal>()->done);
}

TEST_F(KitTest, NavIndicatorStaysStillOnItsFirstBuild) {
  // The last position is static and may be left over from another test. NaN stands for no earlier
  // position, so the first indicator has nowhere to slide from.
  TikoNavIndicator::lastX = std::numeric_limits<float>::quiet_NaN();
  auto* first = game->FixedPanel("Tab", *game->menu, game->gold, 0.1f, 0.02f, 0.2f, 0.01f)
                    ->Owner()
                    .AddComponent<TikoNavIndicator>();
  Frame();
  EXPECT_FALSE(first->moving);
  auto* second = game->FixedPanel("Tab 2", *game->menu, game->gold, 0.6f, 0.02f, 0.2f, 0.01f)
                     ->Owner()
                     .AddComponent<TikoNavIndicator>();
  Frame();
  // The second indicator is a new object but slides, because it starts from the position that the
  // first one left in lastX.
  EXPECT_TRUE(second->moving);
}

TEST_F(KitTest, PressFollowsTheSmoothingStepAndTheBumpNeedsTheSamePointer) {
  int runs = 0;
  engine::Button* button = game->ActionButton(
      "Spielen", *game->menu, [&] { ++runs; }, 0.2f, 0.4f, 0.6f, 0.08f, true);
  Frame(2);
  auto* motion = button->Owner().GetComponent<TikoMenuMotion>();
  Vector2 at = Centre(button->Owner());
  events->PointerDown(0, at);
  float press = 0, velocity = 0;
  for (int i = 0; i < 3; ++i) {
    Frame();
    // Runs the same smoothing next to the real one, from the same zero start and with the frame's
    // own time step. The two must agree after each frame, which ties down the smoothing time of
    // 0.045 and the top speed of 20.
    press = engine::Mathf::SmoothDamp(press, 1, velocity, 0.045f, 20, engine::Time::UnscaledDelta());
    EXPECT_NEAR(motion->press, press, 1e-6) << "frame " << i;
  }
  EXPECT_LT(button->Owner().LocalScale().x, 1) << "a held button shrinks";
  // The button remembers which pointer pressed it. A second finger lifted over it must not end the
  // press or cause a click.
  events->PointerUp(1, at);
  EXPECT_TRUE(motion->held) << "another pointer's release is ignored";
  events->PointerUp(0, at);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(motion->releaseAt, engine::Time::UnscaledTime());
  // A drag that starts on the button gives no bump.
  motion->releaseAt = -100;
  events->PointerDown(0, at);
  Frame();
  // Four moves of 15 add up to 60, far enough for the press to turn into a drag. The release then
  // causes neither a bump nor another click.
  for (int i = 1; i <= 4; ++i) events->PointerMove(0, {at.x, at.y + 15.0f * static_cast<float>(i)});
  events->PointerUp(0, {at.x, at.y + 60});
  EXPECT_EQ(motion->releaseAt, -100);
  EXPECT_EQ(runs, 1);
}

// Compares with exactly 1 and 0 while the button is still held: reduced motion skips the shrinking
// altogether and does not merely make it smaller.
TEST_F(KitTest, ReducedMotionJumpsToRest) {
  profile->reducedEffects = true;
  engine::Button* button = game->ActionButton(
      "Weiter", *game->menu, [] {}, 0.2f, 0.4f, 0.6f, 0.08f, false);
  Frame(2);
  events->PointerDown(0, Centre(button->Owner()));
  Frame(5);
  EXPECT_EQ(button->Owner().LocalScale().x, 1);
  EXPECT_EQ(button->Owner().GetComponentInChildren<TikoPanelFinish>()->Interaction(), 0);
  events->PointerUp(0, Centre(button->Owner()));
}

TEST_F(KitTest, StudioGrowsTextsExceptOnTheResultPage) {
  game->menuStudio = TikoMenuStudio::Attach(*game->canvas, *game->menu);
  std::string page = "home";
  // Captures the page name by reference, so changing the string below changes the answer without
  // setting the function again.
  game->menuStudio->AllowGrowth = [&] { return page != "result"; };
  engine::Text* text = game->Copy("Gross", *game->menu, 30, 0, 0, 1, 0.1f, false, engine::TextAnchor::MiddleLeft);
  TikoRowReveal::ShellBuiltAt = engine::Time::UnscaledTime();
  Frame();
  EXPECT_TRUE(text->BestFit());
  // The written size becomes the lower bound and 37 the upper one, so best fit can enlarge the
  // text but not shrink it.
  EXPECT_EQ(text->Settings().minSize, 30);
  EXPECT_EQ(text->Settings().maxSize, 37);
  page = "result";
  engine::Text* other =
      game->Copy("Ergebnis", *game->menu, 30, 0, 0.2f, 1, 0.1f, false, engine::TextAnchor::MiddleLeft);
  // The build time is renewed so that the second text also belongs to a fresh page; it then stays
  // small because of the page and not because it came late.
  TikoRowReveal::ShellBuiltAt = engine::Time::UnscaledTime();
  Frame();
  EXPECT_FALSE(other->BestFit());
  EXPECT_FALSE(game->menuStudio->Wide()) << "540 × 960 is tall";
  EXPECT_TRUE(game->menuStudio->HaveTexture());
}

TEST_F(KitTest, BuildersNamesEdgesAndBackdrop) {
  engine::RectTransform* body = game->FixedPanel("Body", *game->menu, {0, 0, 0, 0}, 0, 0, 1, 1);
  engine::RectTransform* row = game->Row(*body, "Hidden row", 80);
  row->Owner().SetActive(false);
  // The search includes hidden objects and the starting object itself, and gives null when no name
  // matches.
  EXPECT_EQ(TikoGame::NamedRect(*body, "Hidden row"), row);
  EXPECT_EQ(TikoGame::NamedRect(*body, "Body"), body);
  EXPECT_EQ(TikoGame::NamedRect(*body, "Nothing"), nullptr);
  engine::Button* blank = game->ActionButton(
      "", *body, [] {}, 0, 0, 0.2f, 0.1f, false);
  EXPECT_EQ(blank->Owner().Find("Surface edge"), nullptr);
  engine::Button* gold = game->ActionButton(
      "Los", *body, [] {}, 0, 0.2f, 0.2f, 0.1f, true);
  // The sound follows from the button's look and label: a gold button gets the primary sound,
  // while a label that says back or begins with the small arrow gets the back sound.
  EXPECT_EQ(game->ClickSound(*gold), "primary");
  EXPECT_EQ(game->ClickSound(*game->Button("Zurück", *body, [] {})), "back");
  EXPECT_EQ(game->ClickSound(*game->Button("‹ Start", *body, [] {})), "back");
  // Dressing twice keeps one edge and one light, both focal.
  engine::RectTransform* surface = game->FixedPanel("Surface", *body, {0, 0, 0, 1}, 0, 0.5f, 0.5f, 0.2f);
  TikoGame::DressMenuSurface(*surface, false);
  TikoGame::DressMenuSurface(*surface, true);
  int edges = 0, lights = 0;
  for (engine::Object* child : surface->Owner().Children()) {
    edges += child->Name() == "Surface edge";
    lights += child->Name() == "Menu surface light";
  }
  EXPECT_EQ(edges, 1);
  EXPECT_EQ(lights, 1);
  // The second dressing wins: it turns the edge and the fill to the focal look although the first
  // call asked for the plain one.
  EXPECT_TRUE(surface->Owner().Find("Surface edge")->GetComponent<TikoPanelFinish>()->primary);
  EXPECT_EQ(surface->Owner().GetComponent<engine::Image>()->GetColor(), TikoMenuDesign::Focal);
  game->AddBackdrop(*body, nullptr, 0.115f);
  EXPECT_EQ(body->Owner().Find("Menu stage backdrop/Backdrop artwork")->GetComponent<engine::RawImage>()->GetColor().a,
            0.055f);
}

TEST_F(KitTest, AShortScrollerHidesItsThumb) {
  engine::RectTransform* content = game->Scroller(*game->menu, 0.1f, 0.9f);
  game->Row(*content, "Only row", 120);
  // The thumb depends on the sizes of content and viewport, which are known only after layout has
  // run. One row of 120 fits into the view, so there is nothing to scroll.
  Frame(3);
  engine::Object* track = game->menu->Owner().Find("List position");
  ASSERT_NE(track, nullptr);
  EXPECT_FALSE(track->ActiveSelf());
}

class VirtualListTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    content = game->Scroller(*game->menu, 0, 1);
    // The list places its cards and sets the content's height itself. A running layout group or
    // size fitter would overwrite both in the next layout pass.
    content->Owner().GetComponent<engine::LayoutGroup>()->SetEnabled(false);
    content->Owner().GetComponent<engine::ContentSizeFitter>()->SetEnabled(false);
    list = content->Owner().AddComponent<TikoVirtualCollection>();
    list->Scroll = game->shellScroll;
    list->Empty = game->Panel("Empty", *content, {0, 0, 0, 0});
    list->Footer = game->Panel("Footer", *content, {0, 0, 0, 0});
    list->Create = [this] { return game->Panel("Card", *content, game->panelColor); };
    // Records which card got which item, so the tests can count how often a card is filled.
    list->Bind = [this](engine::RectTransform& card, int item) { binds.push_back({&card, item}); };
    // Gives the viewport its size before any items are set, since the number of pooled cards is
    // worked out from its height.
    Frame();
  }
  // Positions below the content's top edge are negative; the sign is turned so that the checks
  // read as distances from the top.
  float Top(engine::RectTransform& r) { return -r.AnchoredPosition().y; }

  engine::RectTransform* content = nullptr;
  TikoVirtualCollection* list = nullptr;
  std::vector<std::pair<engine::RectTransform*, int>> binds;
};

TEST_F(VirtualListTest, GeometryOfEmptyAndTenItems) {
  list->SetItems({0, 1, 2});
  EXPECT_EQ(list->PoolCount(), 3) << "fewer items than the capacity";
  list->SetItems({});
  // With no items the footer starts at 227 and ends at 227 + 268 = 495.
  EXPECT_EQ(content->GetRect().height, 495);
  EXPECT_EQ(Top(*list->Footer), 227);
  EXPECT_TRUE(list->Empty->Owner().ActiveSelf());
  std::vector<int> ten{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  list->SetItems(ten);
  // Cards begin at 32 and follow every 270, so card 9 stands at 32 + 9 × 270 = 2462 and the footer
  // at 32 + 2700 = 2732. Its 268 make the content 3000 high.
  EXPECT_EQ(content->GetRect().height, 3000);
  EXPECT_EQ(Top(*list->Footer), 2732);
  EXPECT_FALSE(list->Empty->Owner().ActiveSelf());
  EXPECT_EQ(Top(*list->Pool()[9]), 2462);
  EXPECT_EQ(list->PoolCount(), 10);
  int active = 0;
  for (auto* card : list->Pool()) active += card->Owner().ActiveSelf();
  EXPECT_EQ(active, 10);
}

TEST_F(VirtualListTest, OneStrideRebindsEachCardOnceAndHiddenRestoreIsFalse) {
  std::vector<int> items;
  for (int i = 0; i < 40; ++i) items.push_back(i);
  list->SetItems(items);
  int pool = list->PoolCount();
  EXPECT_EQ(pool, CollectionWindow::Capacity(game->shellScroll->viewport->GetRect().height));
  // Scrolls to the top of item 3 and lets the list settle; the records are then cleared, so that
  // only the next step of one item is counted.
  content->SetAnchoredPosition({0, 32 + 270 * 3});
  list->Refresh();
  binds.clear();
  content->SetAnchoredPosition({0, 32 + 270 * 4});
  list->Refresh();
  // Moving by one stride of 270 shifts the whole window by one item, which costs as many fillings
  // as there are cards and no more.
  EXPECT_EQ(static_cast<int>(binds.size()), pool);
  binds.clear();
  // Refreshing at an unchanged position must not fill any card again, as this may run in each
  // frame.
  list->Refresh();
  EXPECT_TRUE(binds.empty());
  std::vector<Song> songs(40);
  for (int i = 0; i < 40; ++i) songs[static_cast<std::size_t>(i)].id = "song-" + std::to_string(i);
  // The item is found by the song id at the end of the name. An id that is not in the list gives
  // false, which tells the caller that no position was restored.
  EXPECT_FALSE(list->Restore("Collection song gone", 0, songs));
  EXPECT_TRUE(list->Restore("Collection song song-5", 0, songs));
}

}  // namespace
}  // namespace tiko
