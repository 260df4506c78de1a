#include <gtest/gtest.h>

#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TestFonts.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestApp.h"

namespace engine {
namespace {

using test::UiTest;

TEST_F(UiTest, ScalerMatchesHeight) {
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 0.5f);
  EXPECT_FLOAT_EQ(canvas->Size().y, 1920);
  EXPECT_FLOAT_EQ(canvas->Size().x, 1080);
}

TEST_F(UiTest, GalleryRendersPanelsTextMasksAndClips) {
  Object* root = canvasObject;
  Panel("Backdrop", root, Color(0.035f, 0.047f, 0.055f, 1), 0, 0, 1, 1)->raycastTarget = false;
  auto rounded = RoundedSprite();
  Image* card = Panel("Card", root, Color(0.11f, 0.17f, 0.19f, 1), 0.05f, 0.7f, 0.9f, 0.25f);
  card->SetSprite(rounded);
  card->SetType(ImageType::Sliced);
  Text* title = test::UiTest::Box("Text", &card->Owner(), 0.05f, 0.1f, 0.9f, 0.8f)->Owner().AddComponent<Text>();
  title->SetFont(test::Barlow() ? test::Barlow() : test::DejaVu());
  title->SetFontSize(64);
  title->SetColor(Color(0.96f, 0.93f, 0.86f, 1));
  title->SetAlignment(TextAnchor::MiddleCenter);
  title->SetText("Tiko ★ ♫ ✓ 🔥 🎲");

  // A masked rounded image clips its child: a red square overflowing its corner.
  Image* mount = Panel("Mount", root, Color(0.43f, 0.39f, 0.29f, 1), 0.1f, 0.35f, 0.35f, 0.2f);
  mount->SetSprite(rounded);
  mount->SetType(ImageType::Sliced);
  mount->Owner().AddComponent<Mask>()->SetShowMaskGraphic(true);
  Panel("Art", &mount->Owner(), Color(0.9f, 0.1f, 0.1f, 1), -0.2f, -0.2f, 1.4f, 1.4f);

  // A rect clip with soft edges over a tall column.
  RectTransform* area = Box("Scroll area", root, 0.55f, 0.3f, 0.4f, 0.3f);
  area->Owner().AddComponent<RectClip>()->SetSoftness({0, 28});
  Panel("Row", &area->Owner(), Color(0.91f, 0.73f, 0.46f, 1), 0, -0.5f, 1, 2);

  // A half-transparent group.
  RectTransform* faded = Box("Faded", root, 0.1f, 0.05f, 0.8f, 0.15f);
  faded->Owner().AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  Panel("White", &faded->Owner(), Color::White(), 0, 0, 1, 1);

  Frame(2);
  Screenshot("ui-gallery.png");

  // Screen is 540 × 960 at scale 0.5; y counts from the bottom.
  Color32 faint = Pixel(270, 960 * 0.125);
  EXPECT_NEAR(faint.r, (255 + 9) / 2, 3);  // white at half alpha over ink
  // The mask's corner cuts the red child off; inside the mask the child shows.
  int mx = static_cast<int>(540 * 0.1f), my = static_cast<int>(960 * 0.35f);
  EXPECT_LT(Pixel(mx + 1, my + 1).r, 40);     // outside the rounded corner: backdrop
  EXPECT_GT(Pixel(mx + 40, my + 40).r, 200);  // inside: the red child
  EXPECT_LT(Pixel(mx - 5, my + 40).r, 40);    // left of the mask: nothing of the child
  // The clip fades the column out towards its top edge and cuts it off beyond.
  int cx = static_cast<int>(540 * 0.75f);
  int top = static_cast<int>(960 * 0.6f);
  EXPECT_GT(Pixel(cx, top - 40).r, 200);
  EXPECT_LT(Pixel(cx, top - 3).r, Pixel(cx, top - 40).r);
  EXPECT_LT(Pixel(cx, top + 5).r, 40);
  // Fallback glyphs drew something in the card's middle line.
  int ink = 0;
  for (int x = 60; x < 480; ++x) ink += Pixel(x, static_cast<int>(960 * 0.825f)).r > 180 ? 1 : 0;
  EXPECT_GT(ink, 20);
}

TEST_F(UiTest, AnUnchangedFrameDoesNotRebuild) {
  Panel("Panel", canvasObject, Color::White(), 0, 0, 1, 1);
  Frame(2);
  auto before = canvas->RebuildCount();
  Frame(3);
  EXPECT_EQ(canvas->RebuildCount(), before);
  canvasObject->FindDeep("Panel")->GetComponent<Image>()->SetColor(Color::Red());
  Frame();
  EXPECT_EQ(canvas->RebuildCount(), before + 1);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST_F(UiTest, ControlsGallery) {
  auto font = test::Barlow() ? test::Barlow() : test::DejaVu();
  Panel("Backdrop", canvasObject, Color(0.035f, 0.047f, 0.055f, 1), 0, 0, 1, 1);
  auto rounded = RoundedSprite();
  auto label = [&](Object* parent, const std::string& value, int size, float x, float y, float w, float h,
                   TextAnchor align) {
    Text* t = Box("Text", parent, x, y, w, h)->Owner().AddComponent<Text>();
    t->SetFont(font);
    t->SetFontSize(size);
    t->SetAlignment(align);
    t->SetColor(Color(0.96f, 0.93f, 0.86f, 1));
    t->SetText(value);
    return t;
  };
  // A button tinted as pressed, a disabled one, and a slider half way.
  Image* face = Panel("Zurück", canvasObject, Color(0.91f, 0.73f, 0.46f, 1), 0.1f, 0.85f, 0.35f, 0.08f);
  face->SetSprite(rounded);
  face->SetType(ImageType::Sliced);
  label(&face->Owner(), "Zurück", 40, 0, 0, 1, 1, TextAnchor::MiddleCenter)->SetColor(Color(0.035f, 0.047f, 0.055f, 1));
  Image* off = Panel("Aus", canvasObject, Color(0.11f, 0.17f, 0.19f, 1), 0.55f, 0.85f, 0.35f, 0.08f);
  off->SetSprite(rounded);
  off->SetType(ImageType::Sliced);
  off->Owner().AddComponent<Button>()->SetInteractable(false);
  label(&off->Owner(), "Gesperrt 🔒", 36, 0, 0, 1, 1, TextAnchor::MiddleCenter);
  // Texts: wrapped and truncated, best fit, rich colour and size, markup shown as typed.
  label(canvasObject, "Ein langer Satz, der umbricht und unten abgeschnitten wird, weil sein Kasten zu niedrig ist.",
        40, 0.1f, 0.7f, 0.8f, 0.1f, TextAnchor::UpperLeft);
  Text* fit = label(canvasObject, "Bestmögliche Größe", 40, 0.1f, 0.62f, 0.4f, 0.06f, TextAnchor::MiddleLeft);
  fit->SetBestFit(true, 10, 120);
  Text* rich = label(canvasObject, "<color=#E8BA75>Gold</color> und <size=60>groß</size>", 40, 0.1f, 0.54f, 0.8f, 0.06f,
                     TextAnchor::MiddleLeft);
  rich->SetRichText(true);
  label(canvasObject, "<color=#FF0000>roh</color>", 40, 0.1f, 0.48f, 0.8f, 0.05f, TextAnchor::MiddleLeft);
  // A card tilted about x: foreshortened.
  Image* tilted = Panel("Tilted", canvasObject, Color(0.43f, 0.39f, 0.29f, 1), 0.2f, 0.25f, 0.6f, 0.18f);
  tilted->SetSprite(rounded);
  tilted->SetType(ImageType::Sliced);
  tilted->Owner().SetLocalEulerAngles({55, 0, 0});
  label(&tilted->Owner(), "Gekippt ★", 56, 0, 0, 1, 1, TextAnchor::MiddleCenter);
  // A slider.
  RectTransform* track = Box("Slider", canvasObject, 0.1f, 0.12f, 0.8f, 0.02f);
  track->Owner().AddComponent<Image>()->SetColor(Color(0.3f, 0.35f, 0.36f, 1));
  RectTransform* fill = Box("Fill", &track->Owner(), 0, 0, 0, 1);
  fill->Owner().AddComponent<Image>()->SetColor(Color(0.91f, 0.73f, 0.46f, 1));
  auto* slider = track->Owner().AddComponent<Slider>();
  slider->fillRect = fill;
  slider->SetValue(0.6f);
  // An input field being edited, its caret after the text.
  Image* inset = Panel("Name", canvasObject, Color(0.11f, 0.17f, 0.19f, 1), 0.1f, 0.02f, 0.8f, 0.06f);
  inset->SetSprite(rounded);
  inset->SetType(ImageType::Sliced);
  auto* field = inset->Owner().AddComponent<InputField>();
  field->textComponent = label(&inset->Owner(), "", 27, 0.035f, 0.08f, 0.93f, 0.84f, TextAnchor::MiddleLeft);
  field->SetTextWithoutNotify("Mirel");
  field->ActivateInputField();
  Frame(2);
  face->Owner().GetOrAddComponent<Button>();
  Screenshot("ui-controls.png");
  EXPECT_NEAR(fill->AnchorMax().x, 0.6f, 1e-6);
  // The tilted card covers less height on screen than its rectangle.
  RectTransform* card = RectTransform::Of(tilted->Owner());
  auto corners = card->WorldCorners();
  EXPECT_NEAR(corners[1].y - corners[0].y, card->Size().y * 0.5f * std::cos(55 * Mathf::kDeg2Rad), 0.5);
  EXPECT_GT(fit->Layout().fontSize, 40);
}

}  // namespace
}  // namespace engine
