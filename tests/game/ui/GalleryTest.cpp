/*
 * Puts the menu kit's builders together on one page, works it with scripted touches and saves a
 * picture of it. Build fills the page with buttons in their different states, the glyphs, a cover,
 * an outline and a scrolling list, then lets the entry animations run out. The test then feeds
 * timed touches into the app's input script and runs frames past their timestamps, so presses and
 * drags take the same way through the app as real input.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/app/Time.h"
#include "engine/render/Graphics.h"
#include "engine/ui/Selectable.h"
#include "game/KitTestApp.h"
#include "game/ui/TikoGraphics.h"
#include "game/ui/TikoMenuDesign.h"
#include "game/ui/TikoMenuMotion.h"
#include "game/ui/TikoMenuStudio.h"

namespace tiko {
namespace {

// The middle of the rect in world coordinates, which the touches below use directly as their
// screen position.
engine::Vector2 Centre(engine::Object& object) {
  auto& r = *engine::RectTransform::Of(object);
  engine::Vector3 w = r.LocalToWorld(r.GetRect().Center());
  return {w.x, w.y};
}

class GalleryTest : public test::KitTest {
 protected:
  void Build() {
    game->menuStudio = TikoMenuStudio::Attach(*game->canvas, *game->menu);
    game->catalog.songs.resize(1);
    game->catalog.songs[0].id = "mirel-dana";
    engine::RectTransform& page = *game->menu;
    game->PageCard(page, false);
    game->MenuKicker("INTERFACE-KIT", page, 0.06f, 0.95f, 0.6f, 0.03f);
    primary = game->ActionButton(
        "Spielen", page, [this] { ++runs; }, 0.06f, 0.86f, 0.42f, 0.06f, true);
    game->ActionButton(
        "Zurück", page, [] {}, 0.52f, 0.86f, 0.42f, 0.06f, false);
    auto* locked = game->ActionButton(
        "Gesperrt", page, [] {}, 0.06f, 0.79f, 0.27f, 0.05f, false);
    // The finish is set by hand to show a look: 2 is locked, 3 loading and 1 selected. The
    // button's own behaviour is not changed by this line.
    locked->Owner().Find("Surface edge")->GetComponent<TikoPanelFinish>()->SetState(2);
    auto* loading = game->ActionButton(
        "Lädt", page, [] {}, 0.365f, 0.79f, 0.27f, 0.05f, false);
    loading->Owner().Find("Surface edge")->GetComponent<TikoPanelFinish>()->SetState(3);
    auto* selected = game->ActionButton(
        "Gewählt", page, [] {}, 0.67f, 0.79f, 0.27f, 0.05f, false);
    selected->Owner().Find("Surface edge")->GetComponent<TikoPanelFinish>()->SetState(1);
    for (std::size_t i = 0; i < TikoGlyph::Symbols.size(); ++i) {
      // Ten glyphs to a row; the integer division picks the row. Glyph 23 stands in column 3 of
      // row 2, at x = 0.04 + 0.285 = 0.325 and y = 0.72 - 0.10 = 0.62.
      float x = 0.04f + 0.095f * static_cast<float>(i % 10), y = 0.72f - 0.05f * static_cast<float>(i / 10);
      game->Glyph(TikoGlyph::Symbols[i], page, game->cream, x, y, 0.07f, 0.04f);
    }
    game->CoverArt(page, game->catalog.songs[0], 0.06f, 0.42f, 0.4f, 0.2f);
    game->Outline(*game->FixedPanel("Sketch", page, {0, 0, 0, 0}, 0.55f, 0.45f, 0.38f, 0.14f), game->gold, 3, 14);
    list = game->Scroller(page, 0.04f, 0.38f);
    for (int i = 0; i < 12; ++i) {
      engine::RectTransform* row = game->Row(*list, "Row " + std::to_string(i), 110);
      game->Copy("Zeile " + std::to_string(i + 1), *row, 30, 0.04f, 0.1f, 0.5f, 0.8f, false,
                 engine::TextAnchor::MiddleLeft);
      game->ActionButton(
          "Los", *row, [this] { ++rowRuns; }, 0.7f, 0.15f, 0.26f, 0.7f, false);
    }
    // 40 frames of 1/60 s are about 0.67 s, enough for the rows to fade in before anything is
    // touched.
    Frame(40);
  }

  engine::Button* primary = nullptr;
  engine::RectTransform* list = nullptr;
  int runs = 0, rowRuns = 0;
};

TEST_F(GalleryTest, ScriptedTouchesPressScrollAndShowTheKit) {
  Build();
  engine::Vector2 at = Centre(primary->Owner());
  double now = engine::Time::RealTime();
  app->Script().Add({.kind = engine::InputKind::TouchDown, .finger = 3, .x = at.x, .y = at.y, .timestamp = now});
  app->Script().Add({.kind = engine::InputKind::TouchUp, .finger = 3, .x = at.x, .y = at.y, .timestamp = now + 0.2});
  // Six frames are 0.1 s, before the release at 0.2 s, so the button is still held. The ten frames
  // after the check reach 0.27 s and deliver the release.
  Frame(6);
  EXPECT_LT(primary->Owner().LocalScale().x, 1) << "a gold button shrinks while held";
  Frame(10);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(game->menuAudio->Last, "primary");
  // A drag from a row button scrolls the list and clicks nothing.
  engine::Object* rowButton = list->Owner().Find("Row 1/Los");
  ASSERT_NE(rowButton, nullptr);
  engine::Vector2 from = Centre(*rowButton);
  // Read again because the clock has moved on; timestamps counted from the old value would all lie
  // in the past.
  now = engine::Time::RealTime();
  app->Script().Add({.kind = engine::InputKind::TouchDown, .finger = 4, .x = from.x, .y = from.y, .timestamp = now});
  // Six moves of 12 pixels add up to 72 within about 0.1 s. The release follows at the same point,
  // so the touch has to be taken as a drag although it began on a button.
  for (int i = 1; i <= 6; ++i) {
    app->Script().Add({.kind = engine::InputKind::TouchMove,
                       .finger = 4,
                       .x = from.x,
                       .y = from.y + 12.0f * static_cast<float>(i),
                       .timestamp = now + 0.017 * i});
  }
  app->Script().Add(
      {.kind = engine::InputKind::TouchUp, .finger = 4, .x = from.x, .y = from.y + 72, .timestamp = now + 0.13});
  Frame(30);
  EXPECT_EQ(rowRuns, 0);
  EXPECT_GT(list->AnchoredPosition().y, 1);
  std::filesystem::create_directories("screenshots");
  engine::Graphics::SaveScreenshot("screenshots/kit-gallery.png");
  EXPECT_TRUE(std::filesystem::exists("screenshots/kit-gallery.png"));
}

}  // namespace
}  // namespace tiko
