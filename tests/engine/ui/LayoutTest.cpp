/*
 * Compares laid-out rectangles with values worked out by hand, on a canvas of 1080 by 1920 units
 * shown on 540 by 960 pixels. The tests set anchors, layout groups or fitters, let a frame or an
 * immediate rebuild apply them, and read the result, often through CanvasRect, which puts nested
 * rectangles into one coordinate system. The last two tests look at generated vertices and colours
 * instead.
 */
#include <gtest/gtest.h>

#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TestFonts.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestApp.h"

namespace engine {
namespace {

using test::UiTest;

// The rectangle in canvas coordinates (lower-left corner and size), from its world corners.
Rect CanvasRect(RectTransform& rect, Canvas& canvas) {
  // Corner 0 is the lower left and corner 2 the upper right. Two corners describe the rectangle
  // only while it is not rotated against the canvas.
  auto corners = rect.WorldCorners();
  RectTransform& root = *RectTransform::Of(canvas.Owner());
  Vector2 lo = root.WorldToLocal(corners[0]), hi = root.WorldToLocal(corners[2]);
  Rect r = root.GetRect();
  // Local coordinates of the canvas are counted from its pivot. Subtracting its own lower-left
  // corner moves the origin there.
  return Rect(lo.x - r.x, lo.y - r.y, hi.x - lo.x, hi.y - lo.y);
}

void ExpectRect(Rect actual, Rect expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 0.05) << what;
  EXPECT_NEAR(actual.y, expected.y, 0.05) << what;
  EXPECT_NEAR(actual.width, expected.width, 0.05) << what;
  EXPECT_NEAR(actual.height, expected.height, 0.05) << what;
}

LayoutElement* Element(Object* parent, const char* name, float preferredHeight) {
  Object* o = Object::Create(name, parent);
  // Called for its effect: the plain object gets its RectTransform before it takes part in a
  // layout.
  RectTransform::Of(*o);
  auto* e = o->AddComponent<LayoutElement>();
  e->preferredHeight = preferredHeight;
  return e;
}

// Box takes left, bottom, width and height as shares of the parent: 0.1 × 1080 = 108, 0.2 × 1920 =
// 384, and so on.
TEST_F(UiTest, AnchorsOffsetsAndPivot) {
  RectTransform* box = Box("Box", canvasObject, 0.1f, 0.2f, 0.5f, 0.25f);
  Frame();
  ExpectRect(CanvasRect(*box, *canvas), Rect(108, 384, 540, 480), "box from anchors");
  // Offsets move the edges away from the anchors. The left edge goes in by 10 and the right by 30,
  // so 540 becomes 500; the bottom rises by 20 and the top by 40, so 480 becomes 500.
  box->SetOffsetMin({10, 20});
  box->SetOffsetMax({-30, 40});
  Frame();
  ExpectRect(CanvasRect(*box, *canvas), Rect(118, 404, 500, 500), "box with offsets");
  // Outside 0..1: partly beyond the parent.
  RectTransform* card = Box("Card", canvasObject, -0.03f, 0.083f, 1.06f, 0.925f);
  Frame();
  ExpectRect(CanvasRect(*card, *canvas), Rect(-32.4f, 159.36f, 1144.8f, 1776), "card");
  RectTransform* pinned = RectTransform::Of(*Object::Create("Pinned", canvasObject));
  pinned->SetAnchors({1, 1}, {1, 1});
  pinned->SetPivot({1, 1});
  pinned->SetSizeDelta({200, 100});
  // Anchor and pivot are both the top right corner, so this is the gap to it: the right edge is at
  // 1060 and the top at 1910, which puts the lower-left corner at 860 and 1810.
  pinned->SetAnchoredPosition({-20, -10});
  Frame();
  ExpectRect(CanvasRect(*pinned, *canvas), Rect(860, 1810, 200, 100), "pinned to the top right");
}

// Screen points have to be carried into the plane of a turned rectangle before they are compared
// with it.
TEST_F(UiTest, ScreenPointsOfARotatedRectangle) {
  RectTransform* box = Box("Tilted", canvasObject, 0.25f, 0.25f, 0.5f, 0.5f);
  Frame();
  // Screen is 540 × 960; the box covers 135..405 × 240..720.
  EXPECT_TRUE(box->ContainsScreenPoint({270, 700}));
  // The cosine of 60 degrees is 0.5, so the box now covers 360 to 600 instead of 240 to 720, and
  // 700 falls outside.
  box->Owner().SetLocalEulerAngles({60, 0, 0});  // tilted about x: seen foreshortened to half height
  Frame();
  EXPECT_FALSE(box->ContainsScreenPoint({270, 700}));
  EXPECT_TRUE(box->ContainsScreenPoint({270, 590}));
  auto local = box->ScreenToLocal({270, 480 + 60});
  ASSERT_TRUE(local);
  EXPECT_NEAR(local->y, 240, 0.5);  // 60 screen pixels = 120 canvas units = 240 tilted units
  // Replaces the tilt instead of adding to it. The point at y 250 was inside the upright box,
  // which began at 240, and is outside the turned one, which begins at 345.
  box->Owner().SetLocalEulerAngles({0, 0, 90});
  Frame();
  EXPECT_TRUE(box->ContainsScreenPoint({400, 480}));  // 540 units wide turned upright: 240..720
  EXPECT_FALSE(box->ContainsScreenPoint({270, 250}));
}

// A column with a row nested in it, sized by a fitter. Widths come down from the parents, while
// the column's height is added up from its children.
TEST_F(UiTest, NestedGroupsAndFittersMatchHandComputedRects) {
  // A scroll-content column: top-anchored, padding 0/0/32/48, spacing 18, controls sizes without
  // stretching heights, height from its preferred height.
  RectTransform* content = RectTransform::Of(*Object::Create("Scroll content", canvasObject));
  content->SetAnchors({0, 1}, {1, 1});
  content->SetPivot({0.5f, 1});
  content->SetSizeDelta({0, 0});
  auto* column = content->Owner().AddComponent<VerticalLayoutGroup>();
  column->padding = {0, 0, 32, 48};
  column->spacing = 18;
  column->childControlWidth = column->childControlHeight = true;
  column->childForceExpandHeight = false;
  // Takes the height the group asks for: 32 + 105 + 18 + 100 + 48 = 303. The size set above is
  // only a start.
  content->Owner().AddComponent<ContentSizeFitter>()->verticalFit = FitMode::PreferredSize;
  LayoutElement* first = Element(&content->Owner(), "First", 105);
  LayoutElement* second = Element(&content->Owner(), "Second", 100);
  // The second row holds a row of two buttons sharing the width, 20 apart, padded 10.
  auto* row = second->Owner().AddComponent<HorizontalLayoutGroup>();
  row->padding = {10, 10, 10, 10};
  row->spacing = 20;
  // With no preferred height of their own, both buttons take what the row leaves inside its
  // padding, 100 - 20 = 80.
  LayoutElement* left = Element(&second->Owner(), "Left", -1);
  LayoutElement* right = Element(&second->Owner(), "Right", -1);
  // The left button sets no flexible width and still counts as 1, which gives the 1 : 3 split.
  right->flexibleWidth = 3;
  LayoutElement* hidden = Element(&content->Owner(), "Hidden", 500);
  // An inactive child takes neither its height nor a spacing, so 500 and 18 are missing from the
  // 303.
  hidden->Owner().SetActive(false);
  Frame();
  float top = 1920;
  ExpectRect(CanvasRect(*content, *canvas), Rect(0, top - (32 + 105 + 18 + 100 + 48), 1080, 303), "content fits rows");
  ExpectRect(CanvasRect(*RectTransform::Of(first->Owner()), *canvas), Rect(0, top - 32 - 105, 1080, 105), "first row");
  ExpectRect(CanvasRect(*RectTransform::Of(second->Owner()), *canvas), Rect(0, top - 255, 1080, 100), "second row");
  // 1060 wide inside the padding, less 20 spacing: 1040 shared 1 : 3.
  ExpectRect(CanvasRect(*RectTransform::Of(left->Owner()), *canvas), Rect(10, top - 245, 260, 80), "left button");
  ExpectRect(CanvasRect(*RectTransform::Of(right->Owner()), *canvas), Rect(290, top - 245, 780, 80), "right button");
  // A row switched on at run time joins the column.
  hidden->Owner().SetActive(true);
  Frame();
  EXPECT_NEAR(content->Size().y, 303 + 18 + 500, 0.05);
  column->SetEnabled(false);
  Frame();
  EXPECT_NEAR(content->Size().y, 0, 0.05);  // no group, no preferred height
}

// Checks that a forced rebuild works without any frame and that a text's height follows from the
// width its column gives it, here half the canvas, 540 units.
TEST_F(UiTest, ImmediateRebuildAndTextPreferredHeight) {
  RectTransform* content = Box("Column", canvasObject, 0, 0, 0.5f, 1);
  auto* column = content->Owner().AddComponent<VerticalLayoutGroup>();
  // Otherwise the column could hand its spare height to the label, and the height would no longer
  // be that of the text.
  column->childForceExpandHeight = false;
  Text* label = RectTransform::Of(*Object::Create("Text", &content->Owner()))->Owner().AddComponent<Text>();
  label->SetFont(test::DejaVu());
  label->SetFontSize(40);
  label->SetText("Ein Satz, der in einer halben Breite sicher umbricht und noch weiter geht.");
  LayoutRebuilder::ForceRebuildLayoutImmediate(*content);
  float height = RectTransform::Of(label->Owner())->Size().y;
  TextSettings settings = label->Settings();
  EXPECT_NEAR(height, TextLayout::PreferredHeight(label->GetText(), settings, 540), 0.05);
  EXPECT_GT(height, 2 * test::DejaVu()->LineHeight(40));
}

// The ratio is width divided by height. The parent's is 540 / 384, about 1.41, and which side is
// kept depends on whether the wanted ratio is above or below that.
TEST_F(UiTest, AspectFittersFitInsideOrEnvelopeTheParent) {
  RectTransform* bounds = Box("Artwork bounds", canvasObject, 0.1f, 0.1f, 0.5f, 0.2f);  // 540 × 384
  struct Case {
    AspectMode mode;
    float ratio;
    Vector2 size;
  } cases[] = {
      {AspectMode::FitInParent, 1, {384, 384}},
      {AspectMode::EnvelopeParent, 1, {540, 540}},
      {AspectMode::EnvelopeParent, 1.5f, {576, 384}},
      {AspectMode::FitInParent, 2, {540, 270}},
  };
  for (const Case& c : cases) {
    RectTransform* art = Box("Art", &bounds->Owner(), 0, 0, 1, 1);
    auto* fitter = art->Owner().AddComponent<AspectRatioFitter>();
    fitter->SetAspectMode(c.mode);
    fitter->SetAspectRatio(c.ratio);
    Frame();
    EXPECT_NEAR(art->Size().x, c.size.x, 0.05) << c.ratio;
    EXPECT_NEAR(art->Size().y, c.size.y, 0.05) << c.ratio;
    Rect outer = CanvasRect(*bounds, *canvas), inner = CanvasRect(*art, *canvas);
    EXPECT_NEAR(inner.Center().x, outer.Center().x, 0.05);
    EXPECT_NEAR(inner.Center().y, outer.Center().y, 0.05);
    // Removed before the next case, so that each one starts with a single child.
    Object::Destroy(&art->Owner());
    Frame();
  }
}

// The corners keep a border of 16 units as long as two of them fit side by side. In smaller panels
// they share the space: 20 by 10 gives corners of 10 by 5.
TEST_F(UiTest, NineSliceCornersKeepTheirSize) {
  Image* panel = Panel("Panel", canvasObject, Color::White(), 0, 0, 0, 0);
  panel->SetSprite(RoundedSprite());
  panel->SetType(ImageType::Sliced);
  // The panel has no extent from its anchors, so the size delta set below is its full size.
  RectTransform& rect = *RectTransform::Of(panel->Owner());
  for (Vector2 size : {Vector2(200, 100), Vector2(640, 90), Vector2(40, 40), Vector2(20, 10)}) {
    rect.SetSizeDelta(size);
    const VertexHelper& mesh = panel->Mesh();
    // Nine quads, less the middle ones that shrink to nothing in a small panel.
    bool roomy = size.x > 32 && size.y > 32;
    if (roomy) {
      EXPECT_EQ(mesh.CurrentVertCount(), 36);
    }
    const auto& v = mesh.Vertices();
    // The lower-left quad spans the border in both directions, with the sprite's corner uvs.
    float w = v[2].position.x - v[0].position.x, h = v[1].position.y - v[0].position.y;
    EXPECT_NEAR(w, std::min(16.0f, size.x / 2), 1e-4) << size.x;
    EXPECT_NEAR(h, std::min(16.0f, size.y / 2), 1e-4) << size.y;
    EXPECT_NEAR(v[2].uv0.x, 0.25f, 1e-6);
    EXPECT_NEAR(v[1].uv0.y, 0.25f, 1e-6);
    // The upper-right quad likewise.
    const UIVertex& top = v[v.size() - 2];
    EXPECT_NEAR(top.position.x, size.x / 2, 1e-4);
    EXPECT_NEAR(top.position.y, size.y / 2, 1e-4);
  }
}

// Values are first held to 0 and 1, then scaled to 255. Exact halves go to the even neighbour:
// 127.5 gives 128, 2.5 gives 2 and 3.5 gives 4, where plain rounding up would turn 2.5 into 3.
TEST_F(UiTest, VertexColoursRoundHalfToEven) {
  EXPECT_EQ(VertexHelper::ToColor32(Color(0.5f, 1.5f, -1, 0.5f / 255 * 5)).r, 128);
  EXPECT_EQ(VertexHelper::ToColor32(Color(0, 1.5f, -1, 1)).g, 255);
  EXPECT_EQ(VertexHelper::ToColor32(Color(0, 1.5f, -1, 1)).b, 0);
  EXPECT_EQ(VertexHelper::ToColor32(Color(2.5f / 255, 0, 0, 1)).r, 2);
  EXPECT_EQ(VertexHelper::ToColor32(Color(3.5f / 255, 0, 0, 1)).r, 4);
}

}  // namespace
}  // namespace engine
