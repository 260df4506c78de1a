// The builders' looks and behaviours that other code relies on: the input field, the V badge, the
// flat sketch look, progress headings, the sheet reveal, the check mark and the point form of
// Anchor.
#include <gtest/gtest.h>

#include "engine/app/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/KitTestApp.h"
#include "game/ui/TikoGraphics.h"
#include "game/ui/TikoMenuDesign.h"
#include "game/ui/TikoMenuMotion.h"

namespace tiko {
namespace {

using engine::Color;
using engine::Object;
using engine::Rect;
using engine::RectTransform;
using engine::Vector2;
using test::KitTest;

// Gives the point at which the tests press, so a frame must have laid out the object before this
// is read.
Vector2 Centre(Object& object) {
  auto& r = *RectTransform::Of(object);
  engine::Vector3 w = r.LocalToWorld(r.GetRect().Center());
  return {w.x, w.y};
}

// Counts direct children, hidden ones too. Find returns a single match and would not reveal a
// second child of the same name.
int ChildrenNamed(Object& parent, const std::string& name) {
  int count = 0;
  for (Object* child : parent.Children()) count += child->Name() == name;
  return count;
}

TEST_F(KitTest, PlainInputShowsTheHintUntilTypedAndKeepsToItsLimit) {
  engine::InputField* field = game->PlainInput(*game->menu, "Suche", "", "Song suchen", 5, 0.1f, 0.5f, 0.8f, 0.05f);
  Object& panel = field->Owner();
  EXPECT_EQ(panel.Name(), "Suche");
  EXPECT_EQ(panel.GetComponent<engine::Image>()->GetColor(), TikoMenuDesign::Surface) << "dressed as a surface";
  EXPECT_EQ(ChildrenNamed(panel, "Surface edge"), 1);
  EXPECT_EQ(ChildrenNamed(panel, "Menu surface light"), 1);
  engine::Text& typed = *field->textComponent;
  EXPECT_EQ(typed.GetColor(), TikoMenuDesign::Ivory);
  EXPECT_EQ(typed.FontSize(), 27);
  EXPECT_FALSE(typed.RichText());
  // A cast to a reference throws if the placeholder is no text, so the test fails here and does
  // not go on with a null pointer.
  auto& hint = dynamic_cast<engine::Text&>(*field->placeholder);
  EXPECT_EQ(hint.GetText(), "Song suchen");
  EXPECT_EQ(hint.FontSize(), 25);
  EXPECT_EQ(hint.GetColor(), game->muted);
  Frame();
  EXPECT_TRUE(hint.IsActiveAndEnabled());
  // Press and release on the panel give the field the focus; the text that follows goes to
  // whichever field has it.
  events->PointerDown(0, Centre(panel));
  events->PointerUp(0, Centre(panel));
  // Nine letters arrive in one piece. The limit cuts the piece to the five that fit and does not
  // refuse it as a whole.
  events->TextInput("Nachtlied");
  EXPECT_EQ(field->GetText(), "Nacht") << "five characters at most";
  EXPECT_EQ(typed.GetText(), "Nacht");
  EXPECT_FALSE(hint.IsActiveAndEnabled());
  // A field that starts with text hides its hint at once, without waiting for a frame or for
  // typing.
  engine::InputField* filled = game->PlainInput(*game->menu, "Name", "Mira", "Dein Name", 12, 0.1f, 0.3f, 0.8f, 0.05f);
  EXPECT_EQ(filled->GetText(), "Mira");
  EXPECT_FALSE(filled->placeholder->Enabled());
}

// Presses the badge in each state of the game and looks at the page that follows. The badge looks
// the same in all three cases; just the button's interactable flag and the effect of the press
// differ.
TEST_F(KitTest, CurrencyBadgeOpensTheWalletOnlyOutsideARun) {
  struct Case {
    const char* name;
    bool playing, preparing, opens;
  } cases[] = {
      {"on a menu page", false, false, true},
      {"during a run", true, false, false},
      {"while a run is prepared", false, true, false},
  };
  profile->vBalance = 1234;
  for (const Case& c : cases) {
    // Set anew for each case, since the first one ends on the wallet page and would make the later
    // ones look as if they had opened it.
    game->shellPage = "home";
    game->playing = c.playing;
    game->preparing = c.preparing;
    engine::RectTransform* body = game->FixedPanel("Body", *game->menu, {0, 0, 0, 0}, 0, 0, 1, 1);
    engine::Text* balance = game->CurrencyBadge(*body, 0.6f, 0.9f, 0.3f);
    EXPECT_EQ(balance->GetText(), "V 1234") << c.name;
    EXPECT_EQ(balance->GetColor(), game->gold) << c.name;
    EXPECT_EQ(balance->FontSize(), 24) << c.name;
    EXPECT_EQ(balance->GetFont(), game->bold) << c.name;
    EXPECT_EQ(game->currencyHeader, balance) << c.name;
    Object& badge = *balance->Owner().Parent();
    EXPECT_EQ(badge.Name(), "V account") << c.name;
    ASSERT_NE(badge.Find("V seal"), nullptr) << c.name;
    EXPECT_TRUE(badge.Find("Surface edge")->GetComponent<TikoPanelFinish>()->primary) << c.name;
    auto* button = badge.GetComponent<engine::Button>();
    EXPECT_EQ(button->IsInteractable(), c.opens) << c.name << ": disabled, not hidden";
    // One frame lays out the new badge, so that its centre and the hit test agree.
    Frame();
    events->PointerDown(0, Centre(badge));
    events->PointerUp(0, Centre(badge));
    EXPECT_EQ(game->shellPage == "wallet", c.opens) << c.name;
    // Clears away the badge and whatever page the press has built, so that nothing left over lies
    // under the next case's press.
    for (Object* child : game->menu->Owner().Children()) Object::Destroy(child);
    Frame();
  }
}

// The flat look switches the two dressing children off and leaves them in place. A later dressing
// must find them by name although they are hidden: if it added new ones, they would show on top of
// the flat sketch. It may still change their settings, such as the primary flag.
TEST_F(KitTest, FlatSketchHidesTheDressingAndADressingLaterFindsItAgain) {
  engine::RectTransform* surface = game->FixedPanel("Surface", *game->menu, {0, 0, 0, 1}, 0, 0.5f, 0.5f, 0.2f);
  TikoGame::DressMenuSurface(*surface, false);
  Color fill{0.2f, 0.15f, 0.1f, 0.9f};
  game->FlatSketchSurface(*surface, fill);
  Object& object = surface->Owner();
  EXPECT_EQ(object.GetComponent<engine::Image>()->GetColor(), fill);
  for (const char* name : {"Surface edge", "Menu surface light"}) {
    ASSERT_EQ(ChildrenNamed(object, name), 1) << name;
    EXPECT_FALSE(object.Find(name)->ActiveSelf()) << name;
  }
  TikoGame::DressMenuSurface(*surface, true);
  for (const char* name : {"Surface edge", "Menu surface light"}) {
    EXPECT_EQ(ChildrenNamed(object, name), 1) << name << ": found again, not added";
    EXPECT_FALSE(object.Find(name)->ActiveSelf()) << name << " stays hidden";
  }
  EXPECT_TRUE(object.Find("Surface edge")->GetComponent<TikoPanelFinish>()->primary);
}

TEST_F(KitTest, ProgressHeadingIsATransparentRowThatStillFadesIn) {
  // Rows fade in only while the page counts as newly built, so the build time is set to now.
  TikoRowReveal::ShellBuiltAt = engine::Time::UnscaledTime();
  engine::RectTransform* list = game->FixedPanel("List", *game->menu, {0, 0, 0, 0}, 0, 0, 1, 1);
  // Takes the first place in the cascade, so the heading comes second and gets a delay of 1 ×
  // 0.045 s.
  game->Row(*list, "Before", 80);
  game->ProgressHeading(*list, "Kapitel 2", "Vessintor · 4 Songs");
  RectTransform* row = TikoGame::NamedRect(*list, "Kapitel 2");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->Owner().GetComponent<engine::Image>()->GetColor(), Color(0, 0, 0, 0));
  EXPECT_EQ(row->Owner().GetComponent<engine::LayoutElement>()->preferredHeight, 105);
  std::vector<engine::Text*> texts = row->Owner().GetComponentsInChildren<engine::Text>();
  // Stops the test here if the number is wrong, because the loop below reads both entries by
  // index.
  ASSERT_EQ(texts.size(), 2u);
  struct Expected {
    const char* text;
    int size;
    bool strong;
    Color color;
  } expected[] = {{"Kapitel 2", 31, true, game->gold}, {"Vessintor · 4 Songs", 23, false, game->muted}};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(texts[i]->GetText(), expected[i].text);
    EXPECT_EQ(texts[i]->FontSize(), expected[i].size) << expected[i].text;
    EXPECT_EQ(texts[i]->GetFont(), expected[i].strong ? game->bold : game->font) << expected[i].text;
    EXPECT_EQ(texts[i]->GetColor(), expected[i].color) << expected[i].text;
  }
  // The reveal is looked up after a frame has run. By then the heading is still in its delay or at
  // the start of its fade, so its alpha is below 1.
  Frame();
  auto* reveal = row->Owner().GetComponent<TikoRowReveal>();
  ASSERT_NE(reveal, nullptr);
  EXPECT_EQ(reveal->delay, 0.045f) << "second in the cascade";
  EXPECT_LT(row->Owner().GetComponent<engine::CanvasGroup>()->Alpha(), 1);
}

TEST_F(KitTest, SheetRevealRisesIntoPlaceOnceAndSwitchesItselfOff) {
  struct Case {
    const char* name;
    bool reduced;
    int frames;
    float alpha, drop, scale;
    bool running;
  } cases[] = {
      // 10 frames of 1/60 s: t = 0.4902, a = 1 - (1 - t)^3 = 0.8675.
      {"after 10 frames", false, 10, 0.8675f, 2.3850f, 0.998675f, true},
      {"after 0.34 s", false, 21, 1, 0, 1, false},
      {"reduced", true, 1, 1, 0, 1, false},
  };
  for (const Case& c : cases) {
    engine::RectTransform* sheet =
        game->FixedPanel("Sheet", *game->menu, TikoMenuDesign::Sheet, 0.1f, 0.3f, 0.8f, 0.4f);
    // The resting place is not zero, which shows that the sheet rises to its own position. It is
    // set before the reveal is added, so that the reveal can start from it.
    sheet->SetAnchoredPosition({0, 40});
    auto* reveal = sheet->Owner().AddComponent<TikoSheetReveal>();
    reveal->reduced = c.reduced;
    // Checked before any frame has run: a sheet that became transparent only in its first update
    // could show at full strength for a moment.
    EXPECT_EQ(reveal->group->Alpha(), 0) << c.name << ": hidden when created";
    // 21 frames are 0.35 s and so just past the end, where the component disables itself. With
    // reduced effects one frame is enough to get there.
    Frame(c.frames);
    EXPECT_NEAR(reveal->group->Alpha(), c.alpha, 1e-4) << c.name;
    EXPECT_NEAR(sheet->AnchoredPosition().y, 40 - c.drop, 1e-3) << c.name;
    EXPECT_NEAR(sheet->Owner().LocalScale().x, c.scale, 1e-5) << c.name;
    EXPECT_EQ(reveal->Enabled(), c.running) << c.name;
    Object::Destroy(&sheet->Owner());
  }
}

TEST(CheckMark, TwoOverlappingStrokesMappedFromTheDesign) {
  // Design (778 × 112, y down) strokes (28, 56)-(40, 70) and (40, 70)-(64, 42); each bar is 2q wide
  // with q = h × 3/56 / 2 and reaches 0.6 q past both ends. The two rects scale the design
  // uniformly (1 and 0.5), so the bar ends move with it.
  struct Case {
    const char* name;
    Rect rect;
    float q;
    // For the first end, the stroke (12, 14) is 18.44 long and reaches 0.6 × 3 = 1.8 further back,
    // by (1.1714, 1.3667). That gives (26.8286, 54.6333) in the design, and 112 - 54.6333 =
    // 57.3667 once y points up. The second case halves this and adds the rect's corner: 100 +
    // 13.4143 = 113.4143.
    Vector2 ends[4];  // back and front end of stroke 1, then of stroke 2
  } cases[] = {
      {"design size",
       Rect(0, 0, 778, 112),
       3,
       {{26.8286f, 57.3667f}, {41.1714f, 40.6333f}, {38.8286f, 40.6333f}, {65.1714f, 71.3667f}}},
      {"half size, moved",
       Rect(100, 200, 389, 56),
       1.5f,
       {{113.4143f, 228.6833f}, {120.5857f, 220.3167f}, {119.4143f, 220.3167f}, {132.5857f, 235.6833f}}},
  };
  for (const Case& c : cases) {
    engine::VertexHelper vh;
    TikoCheckMark::Fill(vh, c.rect, Color::White());
    // Two separate bars of four vertices and two triangles each; they overlap at the bend and
    // share no vertices.
    ASSERT_EQ(vh.CurrentVertCount(), 8) << c.name;
    EXPECT_EQ(vh.Indices().size(), 12u) << c.name;
    for (int stroke = 0; stroke < 2; ++stroke) {
      auto at = [&](int i) {
        auto p = vh.Vertices()[static_cast<std::size_t>(stroke * 4 + i)].position;
        return Vector2{p.x, p.y};
      };
      // Vertices 0 and 1 form the back end of a bar, 2 and 3 the front end. Their midpoints lie on
      // the stroke's centre line, and their distance is the bar's width.
      Vector2 back = (at(0) + at(1)) * 0.5f, front = (at(2) + at(3)) * 0.5f;
      EXPECT_NEAR(Vector2::Distance(at(0), at(1)), 2 * c.q, 1e-3) << c.name << " stroke " << stroke;
      EXPECT_NEAR(Vector2::Distance(back, c.ends[stroke * 2]), 0, 1e-3) << c.name << " stroke " << stroke;
      EXPECT_NEAR(Vector2::Distance(front, c.ends[stroke * 2 + 1]), 0, 1e-3) << c.name << " stroke " << stroke;
    }
  }
  // A rect without width gives no scale to draw at, so nothing is added.
  engine::VertexHelper empty;
  TikoCheckMark::Fill(empty, Rect(0, 0, 0, 40), Color::White());
  EXPECT_EQ(empty.CurrentVertCount(), 0);
}

TEST_F(KitTest, AnchorByPointsTakesTheMenuBounds) {
  // Overlays follow the menu root's current bounds by copying its anchors.
  TikoGame::Anchor(*game->menu, {0.05f, 0.02f}, {0.95f, 0.97f});
  RectTransform* frame = RectTransform::Of(*Object::Create("Story safe frame", &game->canvas->Owner()));
  // Offsets other than zero are put in on purpose: Anchor has to clear them, or the frame would
  // sit 4 units inside the menu bounds.
  frame->SetOffsetMin({4, 4});
  TikoGame::Anchor(*frame, game->menu->AnchorMin(), game->menu->AnchorMax());
  EXPECT_EQ(frame->AnchorMin(), Vector2(0.05f, 0.02f));
  EXPECT_EQ(frame->AnchorMax(), Vector2(0.95f, 0.97f));
  EXPECT_EQ(frame->OffsetMin(), Vector2(0, 0));
  EXPECT_EQ(frame->OffsetMax(), Vector2(0, 0));
}

}  // namespace
}  // namespace tiko
