// The HUD pieces the canvas builder attaches at start-up: the glass card, the count-down pop and
// the revive blend that the page shell clears.
#include <gtest/gtest.h>

#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/KitTestApp.h"
#include "game/run/TikoCountdownPop.h"
#include "game/run/TikoHudGlass.h"
#include "game/run/TikoReviveBlend.h"
#include "game/ui/TikoGraphics.h"
#include "game/ui/TikoMenuDesign.h"

namespace tiko {
namespace {

using engine::Color;
using engine::Object;
using engine::RectTransform;
using engine::Vector2;
using test::KitTest;

// Gives the HUD pieces a bare parent under the kit's canvas, so a test sees only the children that
// the piece itself attaches.
class HudTest : public KitTest {
 protected:
  void SetUp() override {
    // The base set-up has to run first, because the next line already reads the game's canvas.
    KitTest::SetUp();
    game->hud = RectTransform::Of(*Object::Create("HUD", &game->canvas->Owner()));
    TikoGame::Anchor(*game->hud, 0, 0, 1, 1);
  }
};

// The component sits on the HUD object itself, while everything it draws hangs below a separate
// card object. The card's children are checked by index, so adding or reordering one in Attach
// means changing the table here too.
TEST_F(HudTest, GlassCardHoldsItsRimRulesAndSlots) {
  Color glassColour{0.055f, 0.037f, 0.023f, 0.76f};
  TikoHudGlass* glass = TikoHudGlass::Attach(*game->hud, glassColour, game->RoundedPanel());
  EXPECT_EQ(game->hud->Owner().GetComponent<TikoHudGlass>(), glass);
  Object& card = glass->Card->Owner();
  EXPECT_EQ(card.Name(), "HUD glass card");
  EXPECT_EQ(card.Parent(), &game->hud->Owner());
  auto* face = card.GetComponent<engine::Image>();
  EXPECT_EQ(face->GetColor(), glassColour);
  EXPECT_EQ(face->GetSprite(), game->RoundedPanel());
  EXPECT_EQ(face->Type(), engine::ImageType::Sliced);
  struct Part {
    const char* name;
    RectTransform* rect;
    // The rim has no pointer to compare, so its null skips the identity check below and it is
    // known by name and place alone.
    bool rule;
  } parts[] = {{"HUD glass rim", nullptr, false},
               {"HUD column rule left", glass->LeftRule, true},
               {"HUD column rule right", glass->RightRule, true},
               {"HUD pace rule", glass->PaceRule, true},
               {"HUD lyric slot", glass->LyricSlot, false},
               {"HUD combo segments", glass->Segments, false}};
  // This has to be an assert: the loop reads children 0 to 5 and must not run past a shorter list.
  ASSERT_EQ(card.ChildCount(), 6);
  for (int i = 0; i < 6; ++i) {
    const Part& part = parts[i];
    Object& child = *card.Child(i);
    EXPECT_EQ(child.Name(), part.name) << "in this order";
    if (part.rect != nullptr) {
      EXPECT_EQ(&part.rect->Owner(), &child) << part.name;
    }
    auto* graphic = child.GetComponent<engine::Graphic>();
    if (part.rule) {
      // A rule without a graphic also ends in a null here, so the assert catches both a missing
      // image and one of another kind.
      auto* image = dynamic_cast<engine::Image*>(graphic);
      ASSERT_NE(image, nullptr) << part.name;
      EXPECT_EQ(image->GetColor(), TikoMenuDesign::Hairline) << part.name;
      EXPECT_EQ(image->GetSprite(), nullptr) << part.name;
    } else if (i == 0) {
      EXPECT_NE(child.GetComponent<TikoPanelFinish>(), nullptr);
      EXPECT_EQ(RectTransform::Of(child)->AnchorMax(), Vector2(1, 1)) << "stretched over the card";
    } else {
      EXPECT_EQ(graphic, nullptr) << part.name << " is an empty rectangle";
    }
    // The empty slots have no graphic to ask. The others must not take raycasts, or the card could
    // catch touches meant for what lies beneath it.
    if (graphic != nullptr) {
      EXPECT_FALSE(graphic->raycastTarget) << part.name;
    }
  }
  EXPECT_FALSE(face->raycastTarget);
  TikoHudGlass* plain = TikoHudGlass::Attach(*game->hud, glassColour, nullptr);
  EXPECT_EQ(plain->Card->Owner().GetComponent<engine::Image>()->GetSprite(), nullptr) << "no sprite given";
}

// Starts each countdown test from a dressed but empty text, with the pop already attached and one
// frame run.
class CountdownTest : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    text = game->Label("", *game->hud, 76);
    text->Owner().SetName("Resume countdown");
    // The anchors are set before the pop is attached; the halo is expected to carry these same
    // four numbers.
    TikoGame::Anchor(text->GetRectTransform(), 0.35f, 0.68f, 0.65f, 0.78f);
    pop = TikoCountdownPop::Attach(*text, game->bold);
    // This frame passes while the text is still empty, so the first digit that a test sets counts
    // as a change.
    Frame();
  }
  float DigitScale() const { return text->Owner().LocalScale().x; }
  float HaloScale() const { return pop->halo->Owner().LocalScale().x; }

  engine::Text* text = nullptr;
  TikoCountdownPop* pop = nullptr;
};

// The label is made at size 76 and in the game's default look, so size 150, the colour and the
// effects checked here come from Attach.
TEST_F(CountdownTest, AttachDressesTheTextAndPutsTheHaloBehindIt) {
  EXPECT_EQ(text->GetFont(), game->bold);
  EXPECT_EQ(text->FontSize(), 150);
  EXPECT_EQ(text->GetColor(), Color(1, 0.84f, 0.52f, 1));
  EXPECT_EQ(text->HorizontalOverflow(), engine::HorizontalWrapMode::Overflow);
  EXPECT_EQ(text->VerticalOverflow(), engine::VerticalWrapMode::Overflow);
  EXPECT_FALSE(text->raycastTarget);
  auto* outline = text->Owner().GetComponent<engine::Outline>();
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(outline->EffectColor(), Color(0.1f, 0.05f, 0.01f, 0.95f));
  EXPECT_EQ(outline->EffectDistance(), Vector2(3, -3));
  engine::Shadow* shadow = nullptr;
  // An Outline is also a Shadow, so this list can hold both; the cast leaves out the outline to
  // find the plain drop shadow.
  for (auto* effect : text->Owner().GetComponents<engine::Shadow>()) {
    if (dynamic_cast<engine::Outline*>(effect) == nullptr) shadow = effect;
  }
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->EffectColor(), Color(0.85f, 0.45f, 0.1f, 0.55f));
  EXPECT_EQ(shadow->EffectDistance(), Vector2(0, -6));
  Object& halo = pop->halo->Owner();
  EXPECT_EQ(halo.Name(), "Countdown halo");
  EXPECT_EQ(halo.Parent(), text->Owner().Parent());
  EXPECT_EQ(halo.SiblingIndex() + 1, text->Owner().SiblingIndex()) << "drawn just behind the digit";
  EXPECT_EQ(RectTransform::Of(halo)->AnchorMin(), Vector2(0.35f, 0.68f));
  EXPECT_EQ(RectTransform::Of(halo)->AnchorMax(), Vector2(0.65f, 0.78f));
  EXPECT_FALSE(pop->halo->raycastTarget);
  EXPECT_EQ(pop->digit, text);
}

TEST_F(CountdownTest, EachNewDigitPopsAndAnEmptyTextRests) {
  // One frame (1/60 s) into a pop: t = 0.0694, e = 1 - (1 - t)^3 = 0.1942.
  struct Pose {
    float digitScale, digitAlpha, haloAlpha, haloScale;
  };
  // The popping values fit a blend from a start pose to the settled one, with 1 - e = 0.8058 of
  // the start left after one frame. The digit's scale starts at 1.45: 1 + 0.45 * 0.8058 = 1.36261.
  // Its alpha starts at 0.35, the halo's alpha at 0.6 and the halo's scale at 1.15. A change to
  // the pop's length, easing or start values needs new numbers here.
  const Pose popping{1.36261f, 0.47623f, 0.52620f, 1.12087f}, settled{1, 1, 0.22f, 1};
  auto expect = [&](const Pose& pose, const char* when) {
    EXPECT_NEAR(DigitScale(), pose.digitScale, 1e-4) << when;
    EXPECT_EQ(text->Owner().LocalScale().z, 1) << when;
    EXPECT_NEAR(text->GetColor().a, pose.digitAlpha, 1e-4) << when;
    EXPECT_NEAR(pop->halo->GetColor().a, pose.haloAlpha, 1e-4) << when;
    EXPECT_NEAR(HaloScale(), pose.haloScale, 1e-4) << when;
    EXPECT_TRUE(pop->halo->Enabled()) << when;
  };
  for (const char* digit : {"3", "2", "1"}) {
    text->SetText(digit);
    Frame();
    expect(popping, digit);
    // With the frame before it this makes 15 / 60 = 0.25 s, just longer than the 0.24 s that t =
    // 0.0694 per frame implies.
    Frame(14);  // 0.25 s: past the pop
    expect(settled, digit);
  }
  text->SetText("");
  Frame();
  // Rest is compared exactly, without a tolerance: an empty text must set the pose outright
  // instead of easing towards it.
  EXPECT_EQ(DigitScale(), 1);
  EXPECT_EQ(text->GetColor().a, 1);
  EXPECT_FALSE(pop->halo->Enabled()) << "an empty text hides the halo";
  EXPECT_EQ(pop->halo->GetColor().a, 0);
}

// With reduced effects the first frame already shows the settled pose, halo alpha 0.22 included.
// Turning them off again lets the next digit pop, which leaves a pose in mid-motion for the
// disabling below.
TEST_F(CountdownTest, ReducedEffectsShowTheDigitStillAndDisablingRestsIt) {
  pop->Reduced = true;
  text->SetText("3");
  Frame();
  EXPECT_EQ(DigitScale(), 1);
  EXPECT_NEAR(pop->halo->GetColor().a, 0.22f, 1e-6);
  EXPECT_EQ(HaloScale(), 1);
  pop->Reduced = false;
  text->SetText("2");
  Frame();
  EXPECT_GT(DigitScale(), 1);
  // No frame runs after this, so the rest pose has to be set by the disabling itself and not by a
  // later update.
  pop->SetEnabled(false);
  EXPECT_EQ(DigitScale(), 1);
  EXPECT_FALSE(pop->halo->Enabled());
}

// Clear reports whether it removed something, so a caller can run it on a menu that has no blend.
TEST_F(KitTest, ReviveBlendClearRemovesOnlyWhatIsThere) {
  Object& menu = game->menu->Owner();
  EXPECT_FALSE(TikoReviveBlend::Clear(menu));
  menu.AddComponent<TikoReviveBlend>();
  EXPECT_TRUE(TikoReviveBlend::Clear(menu));
  EXPECT_EQ(menu.GetComponent<TikoReviveBlend>(), nullptr);
  // The component is already out of reach before this frame; the frame lets any delayed clean-up
  // finish, and a further Clear must still find nothing.
  Frame();
  EXPECT_FALSE(TikoReviveBlend::Clear(menu));
}

}  // namespace
}  // namespace tiko
